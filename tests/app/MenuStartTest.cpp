// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A start from the desktop menu: the options that ask for it, where its
// settings file lives (the per-user configuration folder), and that the
// windows then read and write that file and leave the working folder alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QInputDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AppTestKit.h"
#include "CommandLine.h"
#include "Main.h"
#include "PrepareGame.h"
#include "Settings.h"

namespace {

using apptest::ReadFile;
using apptest::W;
using apptest::WriteFile;
namespace fs = std::filesystem;

// Sets (or, with nothing, removes) an environment variable for one scope.
class TEnvironment {
 public:
  // The old value is copied into a std::string before anything changes, because the pointer from
  // getenv may stop being valid once setenv or unsetenv runs.
  TEnvironment(const char* name, std::optional<std::string> value) : Name_(name) {
    if (const char* old = std::getenv(name)) Old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // Puts back what the constructor found. Two guards in one scope unwind in reverse order, so a
  // nested guard for the same name would restore correctly too.
  ~TEnvironment() {
    if (Old_) {
      setenv(Name_, Old_->c_str(), 1);
    } else {
      unsetenv(Name_);
    }
  }
  // A copy would restore the variable a second time, at the end of its own scope.
  TEnvironment(const TEnvironment&) = delete;
  TEnvironment& operator=(const TEnvironment&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the guard; the tests here pass string
  // literals.
  const char* Name_;
  // Empty means the variable was not set at all, which differs from being set to an empty string.
  std::optional<std::string> Old_;
};

// Each test runs with a fresh temporary folder as its working folder, so a settings file written
// to a relative path would show up as ini.txt under Root_.
class MenuSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir_.isValid());
    Root_ = Dir_.path().toStdString();
    OldDir_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Dir_.path()));
    Port = 0;
  }
  void TearDown() override {
    // Leaves the temporary folder before Dir_ is destroyed and deletes it.
    QDir::setCurrent(OldDir_);
    Port = 0;
  }

  QTemporaryDir Dir_;
  fs::path Root_;
  QString OldDir_;
  // Passed to LoadSettings, which fills it from the file, and to SaveSettings as the value to
  // write.
  std::uint32_t Port = 0;
};

TEST(CommandLineTest, ReadsTheOptions) {
  struct TCase {
    std::vector<std::string> Arguments;
    bool Menu;
    bool Help;
    // The first argument not recognised, or an empty string if there is none; an empty argument is
    // reported as two single quotes.
    const char* Unknown;
  };
  // Parsing goes on past an unknown argument: "--bogus --help" still sets Help, and of "-x
  // --other" only "-x" is kept. Options match whole and by case.
  const TCase cases[] = {
      {{}, false, false, ""},
      {{"--menu"}, true, false, ""},
      {{"--menu", "--menu"}, true, false, ""},
      {{"-h"}, false, true, ""},
      {{"--help"}, false, true, ""},
      {{"--bogus", "--help"}, false, true, "--bogus"},
      {{"--menu", "-x", "--other"}, true, false, "-x"},
      {{"-menu"}, false, false, "-menu"},
      {{"--MENU"}, false, false, "--MENU"},
      {{"--menu=1"}, false, false, "--menu=1"},
      {{"ini.txt"}, false, false, "ini.txt"},
      {{""}, false, false, "''"},
  };
  for (const TCase& c : cases) {
    std::string shown;
    // The brackets make an empty argument visible as [], distinct from no arguments.
    for (const std::string& a : c.Arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const TCommandLine line = ParseCommandLine(c.Arguments);
    EXPECT_EQ(line.Menu, c.Menu);
    EXPECT_EQ(line.Help, c.Help);
    EXPECT_EQ(line.Unknown, c.Unknown);
  }
  const std::string usage = UsageText("velmora");
  EXPECT_EQ(usage.rfind("usage: velmora [--menu]\n", 0), 0u) << usage;
  EXPECT_NE(usage.find("~/.config/velmora/ini.txt"), std::string::npos) << usage;
}

TEST_F(MenuSettingsTest, FileIsInTheUserConfigurationFolder) {
  struct TCase {
    const char* What;
    std::optional<std::string> Xdg;
    std::optional<std::string> Home;
    fs::path Expected;
  };
  // An empty or relative XDG_CONFIG_HOME counts as unset, so the path falls back to .config under
  // HOME.
  const TCase cases[] = {
      {"XDG_CONFIG_HOME set", "/srv/cfg", "/home/vasya", "/srv/cfg/velmora/ini.txt"},
      {"XDG_CONFIG_HOME with a slash at the end", "/srv/cfg/", "/home/vasya", "/srv/cfg/velmora/ini.txt"},
      {"XDG_CONFIG_HOME unset", std::nullopt, "/home/vasya", "/home/vasya/.config/velmora/ini.txt"},
      {"XDG_CONFIG_HOME empty", "", "/home/vasya", "/home/vasya/.config/velmora/ini.txt"},
      {"XDG_CONFIG_HOME relative", "cfg", "/home/vasya", "/home/vasya/.config/velmora/ini.txt"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Both guards end with the iteration, so no case sees the variables of the one before.
    TEnvironment xdg("XDG_CONFIG_HOME", c.Xdg);
    TEnvironment home("HOME", c.Home);
    EXPECT_EQ(UserSettingsFile().lexically_normal(), c.Expected.lexically_normal());
  }

  // Without HOME the user database still knows the home folder.
  TEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
  // The home folder now depends on the account running the test, so only the shape of the path is
  // checked.
  TEnvironment home("HOME", std::nullopt);
  const fs::path file = UserSettingsFile();
  EXPECT_TRUE(file.is_absolute()) << file;
  EXPECT_EQ(file.filename(), "ini.txt");
  EXPECT_EQ(file.parent_path().filename(), "velmora");
}

TEST_F(MenuSettingsTest, WritingMakesTheFolderAndKeepsTheFormat) {
  TEnvironment xdg("XDG_CONFIG_HOME", (Root_ / "cfg").string());
  const fs::path file = Root_ / "cfg" / "velmora" / "ini.txt";
  EXPECT_EQ(UserSettingsFile(), file);

  // Reading before the first game makes nothing.
  std::string name = "old", address = "old";
  Port = 5;
  // A missing file is reported by false, not by an exception, and the read must not create the
  // folder.
  EXPECT_FALSE(LoadSettings(name, address, Port, file));
  EXPECT_FALSE(fs::exists(Root_ / "cfg"));

  const std::string vasya = W("Вася");
  Port = 38517;
  SaveSettings(vasya, "192.168.0.5", Port, file);
  // Four lines, each ended by CR LF: a heading, the name in its CP1251 bytes, the address and the
  // port.
  const std::string bytes = "//Configures (gamer name;ip;port)\r\n" + vasya + "\r\n192.168.0.5\r\n38517\r\n";
  EXPECT_EQ(ReadFile(file.c_str()), bytes);
  for (const fs::path& folder : {Root_ / "cfg", Root_ / "cfg" / "velmora"}) {
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
    // The mask drops the file type bits; both new folders must be open to their owner alone, hence
    // 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_FALSE(fs::exists(Root_ / "ini.txt"));

  // Cleared so that 38517 below can only have come from the file.
  Port = 0;
  ASSERT_TRUE(LoadSettings(name, address, Port, file));
  EXPECT_EQ(name, vasya);
  EXPECT_EQ(address, "192.168.0.5");
  EXPECT_EQ(Port, 38517u);

  // Rewriting an existing folder and file.
  Port = 1;
  // An empty address still takes up its line, which keeps the port on the fourth.
  SaveSettings("n", "", Port, file);
  EXPECT_EQ(ReadFile(file.c_str()), "//Configures (gamer name;ip;port)\r\nn\r\n\r\n1\r\n");
}

TEST_F(MenuSettingsTest, ErrorsNameTheWholePath) {
  // A plain file stands where the folder should be.
  WriteFile("cfg", "x");
  TEnvironment xdg("XDG_CONFIG_HOME", (Root_ / "cfg").string());
  const fs::path file = UserSettingsFile();
  const std::string path = (Root_ / "cfg" / "velmora" / "ini.txt").string();
  try {
    SaveSettings("n", "a", Port, file);
    ADD_FAILURE() << "no error";
  } catch (const TSettingsError& e) {
    // The path must appear whole between the quotation marks. An exception of another type is not
    // caught here and fails the test.
    EXPECT_NE(std::string(e.what()).find("«" + path + "»"), std::string::npos) << e.what();
  }

  // A bad port in the file.
  fs::remove(Root_ / "cfg");
  // The plain file has to go first, since create_directories cannot make a folder in its place.
  fs::create_directories(Root_ / "cfg" / "velmora");
  // The fourth line holds a word where a number is expected.
  WriteFile(path.c_str(), "c\r\nn\r\na\r\nport\r\n");
  std::string name, address;
  try {
    LoadSettings(name, address, Port, file);
    ADD_FAILURE() << "no error";
  } catch (const TSettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("«" + path + "»"), std::string::npos) << e.what();
  }
}

using MenuStartFlowTest = apptest::AppTest;

// The host flow of a menu start reads the player's file in the configuration
// folder and writes it back there; the working folder gets nothing.
TEST_F(MenuStartFlowTest, HostReadsAndWritesTheConfigurationFolder) {
  const fs::path root = Dir_.path().toStdString();
  TEnvironment xdg("XDG_CONFIG_HOME", (root / "cfg").string());
  // Must come after the guard above, because UserSettingsFile reads the environment when called.
  FormMain->SettingsFile = UserSettingsFile();  // as main() does for --menu
  const fs::path file = root / "cfg" / "velmora" / "ini.txt";
  fs::create_directories(file.parent_path());
  const std::string port = std::to_string(apptest::FreePort());
  WriteFile(file.c_str(), "//Configures (gamer name;ip;port)\r\n" + W("Вася") + "\r\n10.0.0.7\r\n" + port + "\r\n");
  {
    // The answer to the dialog is prepared before the click, as the script must already be done
    // when mouseClick returns.
    apptest::TDialogScript script;
    script.Then([](QWidget* dialog) {
      auto* input = qobject_cast<QInputDialog*>(dialog);
      ASSERT_NE(input, nullptr);
      EXPECT_EQ(input->textValue(), apptest::U("Вася"));  // read from the file
      input->setTextValue(apptest::U("Петя"));
      input->accept();
    });
    QTest::mouseClick(FormMain->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(script.Done());
  }
  ASSERT_TRUE(FormPrepareGame->isVisible());
  // Only the name differs from the file written above; the address and port come back unchanged.
  EXPECT_EQ(ReadFile(file.c_str()), "//Configures (gamer name;ip;port)\r\n" + W("Петя") + "\r\n10.0.0.7\r\n" + port + "\r\n");
  EXPECT_FALSE(fs::exists(root / "ini.txt"));
}

}  // namespace
