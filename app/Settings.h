// The player settings file "ini.txt" in the current directory: a comment
// line, the player's name, the last address and the port, each ended by
// CR LF. Texts are stored as they are held (Windows-1251 bytes).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

inline constexpr const char* SettingsFileName = "ini.txt";

// The port used when there is no settings file yet; it is then written into
// the new file. No well-known service uses it.
inline constexpr std::uint32_t DefaultPort = 38517;

// An input/output error of the settings file. The handler that started the
// action catches it, shows its text and ends the action.
class TSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the name, the address and the port. False, with name and address
// empty and Port untouched, when no file "ini.txt" exists (a directory of that
// name counts as no file). Throws TSettingsError when the file cannot be read
// or its port is not an unsigned 32-bit number; name and address keep what
// was read before the error, and Port is 0.
bool LoadSettings(std::string& name, std::string& address, std::uint32_t& Port);

// Creates or empties "ini.txt" and writes the comment line, the name, the
// address and Port. Throws TSettingsError when the file cannot be written.
void SaveSettings(const std::string& name, const std::string& address, std::uint32_t Port);
