// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The player settings file "ini.txt": a comment line, the player's name, the
// last address and the port, each ended by CR LF. Texts are stored as they
// are held (Windows-1251 bytes). It lives in the current directory, or, for a
// start from the desktop menu, in the per-user configuration folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

inline constexpr const char* SettingsFileName = "ini.txt";

// The settings file of a start from the desktop menu, whose working folder is
// not the player's business: $XDG_CONFIG_HOME/velmora/ini.txt, or
// $HOME/.config/velmora/ini.txt when XDG_CONFIG_HOME is unset, empty or not
// an absolute path. Only works out the path; SaveSettings creates the folder.
std::filesystem::path UserSettingsFile();

// The program's own folder under an XDG base folder: $<xdgVariable>/velmora,
// or $HOME/<underHome>/velmora when the variable is unset, empty or not an
// absolute path; empty when there is no home folder either.
std::filesystem::path UserFolder(const char* xdgVariable, const char* underHome);

// Creates the missing folders on the way to `file`, each private to the user
// (mode 0700), as the configuration folders are meant to be. Empty when all
// are there; otherwise the first folder that could not be made (errno says
// why).
std::filesystem::path MakePrivateFolders(const std::filesystem::path& file);

// The port used when there is no settings file yet; it is then written into
// the new file. No well-known service uses it.
inline constexpr std::uint32_t DefaultPort = 38517;

// An input/output error of the settings file. The handler that started the
// action catches it, shows its text and ends the action.
class TSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Both read and write `file`: "ini.txt" in the current directory unless the
// caller names another (the main window keeps the one of this run).

// Reads the name, the address and Port. False, with name and address empty
// and Port untouched, when the settings file does not exist (a directory of
// that name counts as no file). Throws TSettingsError when the file cannot be
// read or its port is not an unsigned 32-bit number; name and address keep
// what was read before the error, and Port is 0.
bool LoadSettings(std::string& name, std::string& address, std::uint32_t& Port,
                  const std::filesystem::path& file = SettingsFileName);

// Creates or empties the settings file and writes the comment line, the
// name, the address and Port. A missing folder on the way to it is created
// (mode 0700). Throws TSettingsError when the file cannot be written.
void SaveSettings(const std::string& name, const std::string& address, std::uint32_t Port,
                  const std::filesystem::path& file = SettingsFileName);
