// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and end of the program: TProgram, the one owner of the program's
// objects — the game session, the board bitmap, the three windows (created
// in the order main window, game window, victory dialog) and the hooks
// through which the session beeps, shows the victory dialog and wakes the
// game window.
#pragma once

#include <memory>

#include "BoardRender.h"
#include "Session.h"

class TFormMain;
class TFormPrepareGame;
class TFormWin;
class TSignalLeave;
class TSounds;

// Application-wide settings the window layouts were made for: a font of
// 11 pixels (8 points at 96 dots per inch), so that every caption fits its
// control; and Qt's Russian texts of its standard dialogs. Needs the
// application object.
void SetUpApplication();

// Loads Qt's own Russian translation of its standard dialogs and buttons
// ("ОК", "Отмена") from the system's Qt translations. False when the file is
// not there: the buttons then keep their English texts.
bool LoadQtTranslations();

// The system's default beep, from any thread (a network thread's beep is
// handed to the user-interface thread).

// Made once in main() (and by the window tests, the benchmarks and the
// screenshot tool), after the application object and before the event loop.
// While it lives, the named pointers FormMain, FormPrepareGame and FormWin
// point at its windows and BoardBitmap at its bitmap.
//
// The session is made first and goes last. At the end the main window goes
// first: it closes the connection, which ends the network thread, the only
// caller of the hooks from another thread; then the hooks are dropped, and
// only then do the other windows go.
class TProgram {
 public:
  TProgram();
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  TSession& Session() { return Session_; }
  TFormMain& Main() { return *FormMain_; }
  TFormPrepareGame& PrepareGame() { return *FormPrepareGame_; }
  TFormWin& Win() { return *FormWin_; }
  TSounds& Sounds() { return *Sounds_; }

  // The hooks of the running program, installed by the constructor: the
  // system's beep, the victory dialog, and the wake of the game window. A
  // test may install others through Session().SetHooks.
  TSessionHooks Hooks();

  // Draws the opponent's board as the winning shot left it, then shows the
  // victory dialog modally; returns when it is closed.
  void ShowVictoryDialog();

  // From now on SIGTERM, SIGHUP and SIGINT leave the game and end the event
  // loop; EndingSignal then tells which one did (0: none).
  void LeaveOnSignals();
  int EndingSignal() const;

 private:
  TSession Session_;  // first made, last gone
  // The game's sounds and the beep; gone after the windows that play them.
  std::unique_ptr<TSounds> Sounds_;
  TBoardBitmapOwner BoardBitmap_;  // made and freed by the main window
  std::unique_ptr<TFormMain> FormMain_;
  std::unique_ptr<TFormPrepareGame> FormPrepareGame_;
  std::unique_ptr<TFormWin> FormWin_;
  std::unique_ptr<TSignalLeave> SignalLeave_;
};
