// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the settings file "ini.txt", and where it lives.
#include "Settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Cp1251.h"
#include "FileDescriptor.h"

namespace {

constexpr const char* CommentLine = "//Configures (gamer name;ip;port)";
constexpr const char* LineEnd = "\r\n";

// The file as the player knows it: «ini.txt», or the whole path of another.
std::string Quoted(const std::filesystem::path& file) { return "«" + file.string() + "»"; }

// The words of the error reports.
constexpr const char* CannotOpen = "Не могу открыть файл настроек";
constexpr const char* CannotWrite = "Не могу записать файл настроек";
std::string TheFile() { return "Файл настроек "; }

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& file, int error) {
  std::string text = what + " " + Quoted(file);
  if (error != 0) text += ": " + std::string(std::strerror(error));
  throw TSettingsError(text);
}

// Reads the file one character at a time through a small buffer. A line
// ends at CR LF, at a lone LF or at a lone CR; the last line may end without
// either. A read error is thrown, the end of the file is EOF.
class TLineReader {
 public:
  TLineReader(int fd, const std::filesystem::path& file) : Fd_(fd), File_(file) {}

  int Peek() {
    if (Next_ == Size_) Refill();
    return Next_ == Size_ ? EOF : static_cast<unsigned char>(Buffer_[Next_]);
  }
  int Take() {
    const int c = Peek();
    if (c != EOF) ++Next_;
    return c;
  }

  // Takes the rest of the line (into `line` when given) and its line end.
  void ReadLine(std::string* line) {
    for (int c = Take(); c != EOF; c = Take()) {
      if (c == '\n') return;
      if (c == '\r') {
        if (Peek() == '\n') Take();
        return;
      }
      if (line != nullptr) line->push_back(static_cast<char>(c));
    }
  }

 private:
  void Refill() {
    Next_ = Size_ = 0;
    for (;;) {
      const ssize_t n = ::read(Fd_, Buffer_, sizeof Buffer_);
      if (n >= 0) {
        Size_ = static_cast<std::size_t>(n);
        return;
      }
      if (errno != EINTR) Fail("Ошибка чтения файла настроек", File_, errno);
    }
  }

  int Fd_;
  const std::filesystem::path& File_;
  char Buffer_[4096];
  std::size_t Next_ = 0;
  std::size_t Size_ = 0;
};

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Creates the missing folders on the way to the file; reports the one that
// could not be made.
void MakeParentFolders(const std::filesystem::path& file) {
  const std::filesystem::path failed = MakePrivateFolders(file);
  if (!failed.empty()) Fail("Не могу создать папку «" + failed.string() + "» для файла настроек", file, errno);
}

std::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = ::getpwuid(::getuid());
  if (entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0') return entry->pw_dir;
  return {};
}

}  // namespace

std::filesystem::path MakePrivateFolders(const std::filesystem::path& file) {
  const std::filesystem::path parent = file.parent_path();
  std::filesystem::path made;
  for (const std::filesystem::path& part : parent) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return made;
  }
  return {};
}

std::filesystem::path UserFolder(const char* xdgVariable, const char* underHome) {
  const char* xdg = std::getenv(xdgVariable);
  // Relative values are to be ignored, like unset ones.
  if (xdg != nullptr && *xdg == '/') return std::filesystem::path(xdg) / "velmora";
  const std::filesystem::path home = HomeFolder();
  if (home.empty()) return {};
  return home / underHome / "velmora";
}

std::filesystem::path UserSettingsFile() {
  const std::filesystem::path folder = UserFolder("XDG_CONFIG_HOME", ".config");
  // No home folder at all: the working folder is the only place left.
  if (folder.empty()) return SettingsFileName;
  return folder / SettingsFileName;
}

bool LoadSettings(std::string& name, std::string& address, std::uint32_t& Port,
                  const std::filesystem::path& file) {
  name.clear();
  address.clear();

  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) return false;
  if (status.type() == std::filesystem::file_type::directory) return false;  // not a file
  if (ec) Fail(CannotOpen, file, ec.value());
  if (status.type() != std::filesystem::file_type::regular) {
    // A pipe or a device could block the program or never end.
    throw TSettingsError(TheFile() + Quoted(file) + " — не обычный файл");
  }

  // Closed on every way out, the thrown errors included.
  const TFileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!descriptor) Fail(CannotOpen, file, errno);
  TLineReader reader(descriptor.Handle(), file);
  reader.ReadLine(nullptr);   // the comment line, whatever it holds
  reader.ReadLine(&name);
  reader.ReadLine(&address);

  Port = 0;  // stays 0 when the port cannot be read
  if (reader.Peek() == EOF) {
    throw TSettingsError(TheFile() + Quoted(file) + " кончается до номера порта");
  }
  while (IsBlank(reader.Peek())) reader.Take();
  if (reader.Peek() == EOF) return true;  // only blanks and line ends: port 0

  // The port runs up to the next blank, tab or line end: digits only, and
  // no more than fits in 32 bits.
  std::string shown;  // the start of it, for the error text
  std::uint64_t value = 0;
  bool valid = true;
  for (int c = reader.Peek(); c != EOF && !IsBlank(c); c = reader.Peek()) {
    reader.Take();
    if (shown.size() < 24) shown.push_back(static_cast<char>(c));
    if (c < '0' || c > '9') {
      valid = false;
    } else if (valid) {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      if (value > 0xFFFFFFFFull) valid = false;
    }
  }
  if (!valid) {
    throw TSettingsError(TheFile() + Quoted(file) + ": порт «" + Cp1251ToUtf8(shown) +
                         "» — не целое число от 0 до 4294967295");
  }
  Port = static_cast<std::uint32_t>(value);
  return true;
}

void SaveSettings(const std::string& name, const std::string& address, std::uint32_t Port,
                  const std::filesystem::path& file) {
  MakeParentFolders(file);
  errno = 0;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) Fail(CannotWrite, file, errno);
  out << CommentLine << LineEnd << name << LineEnd << address << LineEnd << std::to_string(Port)
      << LineEnd;
  out.flush();
  if (!out) Fail(CannotWrite, file, errno);
  out.close();
  if (!out) Fail(CannotWrite, file, errno);
}
