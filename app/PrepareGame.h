// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TFormPrepareGame, the game window: the own board, the opponent's board,
// the game chat and the buttons Generate, Start and Cancel. Shown once per
// game; its timer step takes the network thread's chat lines, widens the
// window when the opponent's fleet has arrived (keeping it on the screen),
// redraws the own board after the opponent's shots, puts the turn cursor
// back, and shows the opponent's whole fleet once the game is over. After a
// game with a winner it offers another round on the same connection
// ("Ещё раз") and shows the new round once the session has begun it. What
// happened comes from the session's events, posted to this window's thread
// (and dropped once the window is gone); the step shows what they told. It
// runs when there is something to do, never on its own: at once when an
// event or a chat-log line comes, and one tick after the window's own
// events (it is shown, Start, a shot).
#pragma once

#include <QWidget>

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BoardBox.h"
#include "BoardRender.h"
#include "FleetEditor.h"
#include "GameEvents.h"
#include "GameReport.h"
#include "HandOff.h"
#include "Sounds.h"
#include "StatusLine.h"

class TSession;
class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QPainter;
class QPushButton;
class QTimer;
class TMemo;

class TFormPrepareGame : public QWidget {
  Q_OBJECT

 public:
  explicit TFormPrepareGame(TSession& session, QWidget* parent = nullptr);
  ~TFormPrepareGame() override;

  // The client width while the opponent's fleet is awaited, and afterwards.
  static constexpr int NarrowWidth = 574;
  static constexpr int FullWidth = 850;
  // The boards, the chat and the buttons take the top 330 pixels; under
  // them, the players' names and counts, then the status line.
  static constexpr int ControlsHeight = 330;
  static constexpr int ClientHeight = 400;
  // The chat log keeps this many of the newest lines, so a flood of lines
  // from a peer cannot grow the program without bound.
  static constexpr int ChatLogLines = 5000;

  // Controls, in tab order, then the rest.
  QPushButton* BitBtn1;  // "Отмена"
  QFrame* Panel1;
  TBoardBox* PaintBox1;  // the own board
  QPushButton* BitBtn2;  // "Начать"
  QPushButton* BitBtn3;  // "Сгенерировать"
  TMemo* Memo2 = nullptr;  // the chat input
  QPushButton* BitBtn4;  // send the chat input
  TMemo* Memo1 = nullptr;  // the chat log
  QFrame* Panel2;
  TBoardBox* PaintBox2;  // the opponent's board
  // "Ещё раз": another round on this connection. Shown only after a game
  // with a winner while the connection is up and no offer of ours is out;
  // under the opponent's board, last in the tab order.
  QPushButton* BitBtn5;
  QLabel* Label1;
  // Under the own board: the player's name, shots and hits, and the own
  // fleet with the ships sunk struck out. Under the opponent's board, the
  // same of the opponent.
  QLabel* OwnInfo;
  QLabel* EnemyInfo;
  // What just happened and what to do now; a status bar for screen
  // readers, which speak its every change.
  TStatusLine* StatusLine;
  // «Звук»: the game's sounds on or off, remembered in the settings.
  QCheckBox* SoundBox;
  // How this game is played: «Честная игра», or the original protocol, in
  // which the opponent's program sees the fleet (empty while nobody is there).
  QLabel* FairMark;
  TImageList ImageList1;
  // Single-shot, 100 ms: one run of Timer1Timer a tick after the window's
  // own events asked for it. Idle otherwise.
  QTimer* Timer1;
  // While a broken connection is waited for, a run every second, so the
  // status line counts down.
  QTimer* WaitClock_ = nullptr;

  void setVisible(bool visible) override;

  // Where a window whose frame is `frame` goes so that the frame does not
  // cross the right edge of `area`: moved left just enough, but never past
  // the area's left edge. Unchanged when it already fits.
  static QPoint PlaceOnScreen(const QRect& frame, const QRect& area);

  // Where the game's sounds go; none in a window of a test that wants silence.
  void SetSounds(TSounds* sounds);
  // A game against the computer at this level (0..2) is shown next, its
  // results counted; -1: a game against a person.
  void SetComputerLevel(int level) { ComputerLevel_ = level; }

  // What the status line and the counts say.
  const TGameReport& Report() const { return Report_; }

  // The game has a winner, as the session tells.
  bool GameOver() const;
  // Cancel asks first: a connection is up and the game on it is not over.
  bool GameInProgress() const;

  // Any thread (the session's wake hook): runs Timer1Timer on the
  // user-interface thread as soon as it is free, through a queued call bound
  // to this window, so a call still queued when the window goes is dropped.
  // Wakes that come while a run is queued and not yet started are taken by
  // that run. The caller keeps the window alive while it may call this (the
  // session's network thread ends before the window goes).
  void Wake();

  // Window and control events.
  void FormShow();
  void FormCloseQuery(bool& CanClose);
  void PaintBox1Paint(QPainter& canvas);
  void PaintBox2Paint(QPainter& canvas);
  void PaintBox2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);

  // The own fleet placed by hand until Start: a ship dragged with the left
  // button, turned with the right one (about the cell clicked), or picked up
  // and put down with Enter or Space, moved with the arrows, turned with R
  // and put back with Escape. A place that breaks the rules is shown refused
  // and never taken.
  void PaintBox1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);
  void PaintBox1MouseMove(Qt::MouseButtons buttons, int X, int Y);
  void PaintBox1MouseUp(Qt::MouseButton button, int X, int Y);
  bool PaintBox1KeyDown(QKeyEvent* event);
  // Enter or Space fires at the cursor's cell, as a click there does.
  bool PaintBox2KeyDown(QKeyEvent* event);
  // A ship of the own fleet is being moved by hand.
  bool ShipHeld() const { return Hold_ != THold::None; }
  // What is known of each cell of the two boards, as screen readers hear
  // it; and one cell's text ("Д5: ранен").
  TCellStates OwnCellStates() const;
  TCellStates EnemyCellStates() const;
  QString DescribeOwnCell(int x, int y) const { return PaintBox1->CellText(x, y); }
  QString DescribeEnemyCell(int x, int y) const { return PaintBox2->CellText(x, y); }

 signals:
  // Cancel: the player left the game and is back where games begin.
  void Left();

 public slots:
  void BitBtn1Click();  // Cancel
  void BitBtn2Click();  // Start
  void BitBtn3Click();  // Generate
  void BitBtn4Click();  // send the chat line
  void BitBtn5Click();  // another round
  void Timer1Timer();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void AppendLog(const QString& text);
  void AppendLines(const std::vector<std::string>& lines);
  void SetClientWidth(int width);
  void Widen();
  void ColourChatFields();
  bool ConfirmLeaving();
  // The session has begun a new round: the window as when it is shown,
  // the chat log kept.
  void ShowNewRound();
  // One event of the session's, on this window's thread.
  void OnGameEvent(const TGameEvent& event);
  // The opponent's board's cursor: a crosshair on the player's turn, busy
  // on the opponent's and while the player's shot is on its way. The one
  // place that sets it.
  void ShowTurnCursor(bool shotOnItsWay = false);
  // The status line and the counts as the report has them.
  void ShowReport();
  // The mark of how the game is played, as the session says.
  void ShowPlayMode();

  void PlaySound(TSound sound);

  TGameReport Report_;
  TSounds* Sounds_ = nullptr;
  // The fleet the player sent last in this game: "Ещё раз" offers it again.
  std::optional<TGameMap> LastFleet_;
  int ComputerLevel_ = -1;

  enum class THold { None, Mouse, Keys };
  enum class TEdit { Nothing, Refused, Done };
  bool LiftShip(int x, int y, THold by);
  bool PutShipDown();
  void PutShipBack();
  TEdit TurnShipAt(int x, int y);
  bool PlaceFleet(const TGameMap& fleet);
  void MoveHeldShip(int x, int y);
  // The status line says why a ship may not stand as `ship`.
  void TellRefused(const TShip& ship);

  TSession& Session_;
  TFleetEditor Editor_;
  THold Hold_ = THold::None;
  // The opponent's board has been drawn with the fleet revealed this game.
  bool FleetRevealed_ = false;
  // A win the opponent's answer brought: its dialog is shown at the next step.
  bool VictoryDue_ = false;
  // What the session's events told since the window last showed it.
  bool OwnBoardStale_ = false;   // the opponent fired at the own board
  bool EnemyBoardStale_ = false; // the player's shot was resolved on the opponent's board
  // The session's events not yet taken by a step.
  std::mutex InboxLock_;
  std::deque<TGameEvent> Inbox_;
  void TakeEvents();
  // Runs Timer1Timer on this window's thread (Wake); a child of the window.
  THandOff* WakeUp_;
};

// The program's one game window, created at start-up. Owned by the program
// (TProgram); this only points at it.
extern TFormPrepareGame* FormPrepareGame;
