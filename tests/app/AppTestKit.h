// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the window tests: waits that keep the event loop running, a
// raw-socket peer that speaks the wire protocol byte by byte, a script that
// answers the modal dialogs, and a fixture that puts the program back
// between tests.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GameFlow.h"  // TFlowStatus
#include "GameTypes.h"
#include "RawPeer.h"

class QWidget;
class TProgram;
class TSession;

namespace apptest {

using namespace std::chrono_literals;

// A hang fails fast, a loaded sanitizer build still passes.
using testsupport::kDeadline;

// Counted through the hooks (installed by the test program's main).
extern std::atomic<int> Beeps;
extern std::atomic<int> VictoryShows;

// The program the test program's main made, and its session.
TProgram& Program();
TSession& GameSession();
// What the game window's session says the game is at.
TFlowStatus Status();

// Processes events until `condition` holds; false when the deadline passed.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = kDeadline);

// Program texts: UTF-8 for the widgets, Windows-1251 for the wire and the file.
QString U(const char* utf8);
std::string W(const char* utf8);

// Types `text` into `widget` key by key, as a keyboard with any letters
// would (QTest's own typing knows Latin-1 only).
void TypeText(QWidget* widget, const QString& text);

// The chat log as lines.
QStringList LogLines();

// A loopback port that was free a moment ago, for a settings file.
std::uint16_t FreePort();
// The host's own first line of the log in the loopback-only test network.
QString HostAddressText(std::uint16_t port);

// The contents of a file, byte for byte ("" when missing).
std::string ReadFile(const char* path);
void WriteFile(const char* path, std::string_view bytes);

// A legal fleet of 20 cells, for the opponent:
//   4: (1,1)-(4,1)   3: (6,1)-(8,1), (1,3)-(3,3)
//   2: (5,3)-(6,3), (8,3)-(9,3), (1,5)-(2,5)   1: (4,5), (6,5), (8,5), (10,5)
using testsupport::TCells;
TCells OpponentFleet();
// Its ship cells, ship by ship, as (x, y).
std::vector<std::pair<int, int>> OpponentShipCells();
// The own fleet's cells as they are now, and its ship cells.
TCells OwnCells();
std::vector<std::pair<int, int>> OwnShipCells();

// The shared raw-socket peer, keeping the windows' event loop running while
// it waits.
class TPeer : public testsupport::TRawPeer {
 public:
  TPeer();
  // Joiner side: connects to the game's listening socket.
  bool ConnectToGame();
  bool SendBlock(const TBlock& block) { return Send(block); }
};

// One modal dialog as the script saw it.
struct TSeenDialog {
  QString Kind;   // "input" (the name or the address dialog), "message", "victory" or "other"
  QString Title;
  QString Label;  // the prompt or the message text
  QString Text;   // the input field's text as offered
};

// Answers the modal dialogs that open while the test drives the windows,
// one step per dialog, in order. A dialog beyond the script is closed and
// counted as unexpected, so a test never hangs on it.
class TDialogScript {
 public:
  using TStep = std::function<void(QWidget* dialog)>;
  TDialogScript();
  ~TDialogScript();

  TDialogScript& Then(TStep step);
  // Common steps. The input steps answer the name dialog (QInputDialog) and
  // the address dialog (TJoinDialog) alike.
  static TStep AcceptInput(std::optional<QString> text = std::nullopt);
  static TStep RejectInput();
  static TStep AcceptMessage();
  static TStep CloseVictory();
  // Clicks the message box's button captioned `button` ("Да", "Нет").
  static TStep Answer(const QString& button);

  const std::vector<TSeenDialog>& Seen() const { return Seen_; }
  int Unexpected() const { return Unexpected_; }
  bool Done() const { return Steps_.empty(); }

 private:
  void Poll();

  QTimer Timer_;
  std::deque<TStep> Steps_;
  std::vector<TSeenDialog> Seen_;
  int Unexpected_ = 0;
};

// Each test runs in its own temporary working directory, with the game state
// and the windows as at program start (apart from the chat input's text).
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host flow with a settings file holding `name` and port 0, answered
  // with `name`, and a peer that joins and greets as `peerName`. Waits for
  // the two greeting lines, which follow the host's address line.
  void HostAndJoin(TPeer& peer, const char* name = "Петя", const char* peerName = "Игрок");
  // The join flow against a listening peer; waits for the greeting.
  void JoinAndAccept(TPeer& peer, const char* name = "Коля");
  // Generate, then Start, and the opponent's fleet arrives, in either order;
  // ends with the game started.
  void StartGame(TPeer& peer, bool localStartFirst);
  // Clicks the opponent's board at (x, y) pixels.
  void ClickEnemy(int x, int y);
  void ClickEnemyCell(int x, int y) { ClickEnemy((x - 1) * 25 + 12, (y - 1) * 25 + 12); }

  QTemporaryDir Dir_;
  QString OldDir_;
};

}  // namespace apptest
