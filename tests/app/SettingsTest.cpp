// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file "ini.txt": what is read from every shape of file, the
// bytes written, and the errors.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <optional>
#include <string>

#include "AppTestKit.h"
#include "Settings.h"

namespace {

using apptest::ReadFile;
using apptest::W;
using apptest::WriteFile;

// LoadSettings and SaveSettings take no path, and the tests name "ini.txt" without a directory, so
// each test gets a temporary directory of its own as the current one.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here keeps the test body from running, so no test writes an "ini.txt"
    // into the directory the program was started from.
    ASSERT_TRUE(Dir_.isValid());
    OldDir_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Dir_.path()));
    Port = 0;
  }
  void TearDown() override {
    // Must come before Dir_ is destroyed, which deletes the directory; otherwise the next test
    // would save a current directory that no longer exists.
    QDir::setCurrent(OldDir_);
    Port = 0;
  }

  QTemporaryDir Dir_;
  QString OldDir_;
  std::uint32_t Port = 0;
};

struct TCase {
  const char* What;
  const char* Content;  // UTF-8; written as Windows-1251
  // True when a TSettingsError is expected. Name, Address and Port are compared in that case too:
  // they are what the caller is left with after the error.
  bool Fails;
  const char* Name;
  const char* Address;
  std::uint32_t Port;
};

TEST_F(SettingsTest, ReadsEveryShapeOfFile) {
  // The digits must end at a blank, a tab, a line end or the end of the file: "80 and more" gives
  // 80, "80x" fails. An empty fourth line counts as port 0, but a file that stops before that line
  // is an error. The largest port is the 32-bit maximum, one less than the 4294967296 that fails.
  const TCase cases[] = {
      {"CR LF", "//Configures (gamer name;ip;port)\r\nВася\r\n192.168.0.5\r\n38517\r\n", false, "Вася",
       "192.168.0.5", 38517},
      {"LF", "//Configures (gamer name;ip;port)\nВася\n192.168.0.5\n38517\n", false, "Вася", "192.168.0.5", 38517},
      {"CR", "//Configures (gamer name;ip;port)\rВася\r192.168.0.5\r38517\r", false, "Вася", "192.168.0.5", 38517},
      {"mixed line ends", "x\rВася\n1.2.3.4\r\n5", false, "Вася", "1.2.3.4", 5},
      {"any first line", "\r\nn\r\na\r\n1\r\n", false, "n", "a", 1},
      {"blanks around the name", "c\r\n  Вася Пупкин \t\r\n 1.2.3.4 \r\n80\r\n", false, "  Вася Пупкин \t",
       " 1.2.3.4 ", 80},
      {"empty name and address", "c\r\n\r\n\r\n0\r\n", false, "", "", 0},
      {"blanks and tabs before the port", "c\r\nn\r\na\r\n  \t 80\r\n", false, "n", "a", 80},
      {"text after the port", "c\r\nn\r\na\r\n80 and more\r\nmore lines\r\n", false, "n", "a", 80},
      {"tab after the port", "c\r\nn\r\na\r\n80\tx", false, "n", "a", 80},
      {"port after empty lines", "c\r\nn\r\na\r\n\r\n\n\r  80", false, "n", "a", 80},
      {"leading zeros", "c\r\nn\r\na\r\n00080\r\n", false, "n", "a", 80},
      {"largest port", "c\r\nn\r\na\r\n4294967295\r\n", false, "n", "a", 4294967295u},
      {"empty fourth line", "c\r\nn\r\na\r\n\r\n", false, "n", "a", 0},
      {"only blanks for the port", "c\r\nn\r\na\r\n   ", false, "n", "a", 0},
      {"a letter before the digits", "c\r\nn\r\na\r\nx80\r\n", true, "n", "a", 0},
      {"a letter after the digits", "c\r\nn\r\na\r\n80x\r\n", true, "n", "a", 0},
      {"a minus sign", "c\r\nn\r\na\r\n-1\r\n", true, "n", "a", 0},
      {"a plus sign", "c\r\nn\r\na\r\n+1\r\n", true, "n", "a", 0},
      {"above 4294967295", "c\r\nn\r\na\r\n4294967296\r\n", true, "n", "a", 0},
      {"far above 4294967295", "c\r\nn\r\na\r\n123456789012345678901234567890\r\n", true, "n", "a", 0},
      {"ends after the address", "c\r\nВася\r\n1.2.3.4\r\n", true, "Вася", "1.2.3.4", 0},
      {"ends inside the address", "c\r\nВася\r\n1.2.3.4", true, "Вася", "1.2.3.4", 0},
      {"ends after the name", "c\r\nВася\r\n", true, "Вася", "", 0},
      {"empty file", "", true, "", "", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    WriteFile("ini.txt", W(c.Content));
    // No case expects 777 or "old", so an output that LoadSettings leaves untouched shows up, on
    // the failing rows as well.
    Port = 777;
    std::string name = "old", address = "old";
    std::optional<std::string> error;
    bool loaded = false;
    try {
      loaded = LoadSettings(name, address, Port);
    } catch (const TSettingsError& e) {
      error = e.what();
    }
    EXPECT_EQ(error.has_value(), c.Fails) << error.value_or("");
    if (error) {
      EXPECT_NE(error->find("ini.txt"), std::string::npos) << *error;
    } else {
      EXPECT_TRUE(loaded);
    }
    // Lines read before an error are kept: "ends after the name" leaves the name set, the address
    // empty and the port 0.
    EXPECT_EQ(name, W(c.Name));
    EXPECT_EQ(address, W(c.Address));
    EXPECT_EQ(Port, c.Port);
  }
}

TEST_F(SettingsTest, NoFileIsNoError) {
  // Without a file the two strings are cleared but the port keeps its value, unlike after a bad
  // port, which leaves 0.
  Port = 1234;
  std::string name = "old", address = "old";
  EXPECT_FALSE(LoadSettings(name, address, Port));
  EXPECT_EQ(name, "");
  EXPECT_EQ(address, "");
  EXPECT_EQ(Port, 1234u);

  // A directory of that name is no file either.
  ASSERT_EQ(mkdir("ini.txt", 0755), 0);
  EXPECT_FALSE(LoadSettings(name, address, Port));
}

TEST_F(SettingsTest, WritesExactBytesAndReadsThemBack) {
  const std::string name = W("  Вася «Шторм» ");
  Port = 4294967295u;
  SaveSettings(name, "10.0.0.1", Port);
  EXPECT_EQ(ReadFile("ini.txt"),
            "//Configures (gamer name;ip;port)\r\n" + name + "\r\n10.0.0.1\r\n4294967295\r\n");
  // Cleared so that the value compared below can only have come from the file.
  Port = 0;
  std::string readName, readAddress;
  ASSERT_TRUE(LoadSettings(readName, readAddress, Port));
  EXPECT_EQ(readName, name);
  EXPECT_EQ(readAddress, "10.0.0.1");
  EXPECT_EQ(Port, 4294967295u);

  // Rewriting empties the file first; zero is the single digit 0.
  Port = 0;
  // Shorter than the first save: 17 bytes after the heading line instead of 39, so without
  // emptying, 22 old bytes would remain at the end. The empty address still takes its line, which
  // keeps the port on the fourth.
  SaveSettings("Mr.Unknown", "", Port);
  EXPECT_EQ(ReadFile("ini.txt"), "//Configures (gamer name;ip;port)\r\nMr.Unknown\r\n\r\n0\r\n");
}

TEST_F(SettingsTest, UnusableFilesAreErrorsNotHangs) {
  // Cannot be created: a directory stands in the way (the tests run as root,
  // to whom a read-only mode is no obstacle).
  ASSERT_EQ(mkdir("ini.txt", 0755), 0);
  try {
    SaveSettings("n", "a", Port);
    ADD_FAILURE() << "no error";
  } catch (const TSettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("ini.txt"), std::string::npos) << e.what();
  }
  // Needed before mkfifo, which fails on a name that exists. As rmdir removes only empty
  // directories, it also shows that the failed save left nothing inside.
  ASSERT_EQ(rmdir("ini.txt"), 0);

  // A pipe would block a plain open and read for ever.
  ASSERT_EQ(mkfifo("ini.txt", 0644), 0);
  std::string name, address;
  // Loading from a pipe throws, whereas a directory of the same name merely counts as no file.
  EXPECT_THROW(LoadSettings(name, address, Port), TSettingsError);
}

}  // namespace
