// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TFormMain, the main window: the splash picture and the buttons to offer a
// game (host), to join one and to leave the program. Hosting and joining read
// the settings file, ask for the name (and the address, in a dialog that
// lists the games on the LAN), open the connection and hand over to the game
// window.
#pragma once

#include <QWidget>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "BoardRender.h"
#include "Settings.h"

class QLabel;
class QCheckBox;
class QPushButton;
class TSession;
namespace players {
class TComputerPlayer;
}

class TFormMain : public QWidget {
  Q_OBJECT

 public:
  // The window plays through `session`. Its creation creates the board
  // bitmap into `boardBitmap` and its destruction frees it: the program owns
  // the bitmap, and it lives as long as this window.
  TFormMain(TSession& session, TBoardBitmapOwner& boardBitmap, QWidget* parent = nullptr);
  ~TFormMain() override;

  QLabel* Image1;
  QPushButton* BitBtn1;  // "Предложить поиграть"
  QPushButton* BitBtn2;  // "Войти в игру"
  QPushButton* BitBtn3;  // "Выйти"
  QPushButton* BitBtn4;  // "Играть с компьютером"
  // "Рекорды": the results against the computer, in the free place at the
  // right of the computer game's row.
  QPushButton* BitBtn5;
  // «Только честная игра»: only a fair game may start.
  QCheckBox* FairOnlyBox;

  // The window's client size: the splash, the row of the three buttons and
  // the row of the computer game's button below them.
  static constexpr int ClientWidth = 499;
  static constexpr int ClientHeight = 376;

  // The computer's pause before each shot, a random length in this range
  // (tests set it to zero).
  std::chrono::milliseconds ComputerPaceMin{500};
  std::chrono::milliseconds ComputerPaceMax{1000};

  // The settings file that hosting and joining read and write: "ini.txt" in
  // the working folder, or the player's own for a start from the menu.
  std::filesystem::path SettingsFile{SettingsFileName};

  void setVisible(bool visible) override;

  void FormCreate();
  void FormDestroy();

 public slots:
  void BitBtn1Click();  // host
  void BitBtn2Click();  // join
  void BitBtn4Click();  // a game against the computer
  void BitBtn5Click();  // the records window

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The settings file read for a set-up: the player's name into the
  // session's state, the address and the port here; where there is no file,
  // the defaults of that set-up. False (reported) when it cannot be read.
  enum class TSetUp { Host, Join, Computer };
  bool LoadGameSettings(TSetUp setUp, std::string& address, std::uint32_t& port);
  bool AskPlayerName();
  bool AwaitConnect(const std::string& address, bool& started);

  TSession& Session_;
  TBoardBitmapOwner& BoardBitmap_;
  // The computer of the last game against it; it leaves when the player does.
  std::unique_ptr<players::TComputerPlayer> Computer_;
  int ComputerLevel_ = 1;  // the level chosen last in this run: 0, 1 or 2
};

// The program's main window, created first at start-up; closing it ends the
// program. Owned by the program (TProgram); this only points at it.
extern TFormMain* FormMain;
