// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-shots: screenshots of the program's windows as the X server shows
// them: the main window, the game window at both widths, a ship dragged on
// the own board (to a place it may take, and to one it may not), the
// keyboard's cursor on the opponent's board, the end of a game with
// "Ещё раз" and the start of a second round, the victory dialog, a message
// box and the name dialog; the status line as a game goes on (status-*.png:
// joined, a refused drag, the player's turn, a hit, the opponent's shot, the
// opponent's offer, the opponent gone), the counts mid-game (in
// game-window-850.png), the records window, and a new game after a game
// left. Run it on a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tools/velmora-shots <folder>
// and at twice the scale on a screen twice as large:
//   QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x2048x24" build/tools/velmora-shots <folder>
// The windows are the real ones, and so is the game they show: the program
// hosts on the loopback address and a second session in this process joins
// it as the opponent; both press Start and fire through their sessions.
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Cp1251.h"
#include "FleetEdit.h"
#include "FormTools.h"
#include "Main.h"
#include "Memo.h"
#include "PaintBox.h"
#include "Preferences.h"
#include "PrepareGame.h"
#include "Program.h"
#include "RecordsDialog.h"
#include "Session.h"
#include "UiText.h"
#include "WinFormUnit.h"

namespace {

// The program of this run, and its session.
TProgram* TheProgram = nullptr;
TSession& GameSession() { return TheProgram->Session(); }

QString Folder;

// The window as it is on the screen, its frame included where there is one.
bool Shoot(QWidget* window, const char* name) {
  if (!QTest::qWaitForWindowExposed(window)) return false;
  window->repaint();
  QCoreApplication::processEvents();
  QTest::qWait(200);  // let the X server draw what it was sent
  const QRect frame = window->frameGeometry();
  const QPixmap shot =
      window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  const QString path = QDir(Folder).filePath(QString::fromLatin1(name));
  const bool saved = shot.save(path);
  std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(path));
  std::fflush(stdout);
  return saved;
}

QPoint CellMiddle(int x, int y) { return QPoint(CellToPixel(x) + CellPixels / 2, CellToPixel(y) + CellPixels / 2); }

int LogLineCount() {
  const QString text = FormPrepareGame->Memo1->Text();
  return text.isEmpty() ? 0 : static_cast<int>(text.count(u'\n')) + 1;
}

// Keeps both players going (the window's events, the opponent's chat log)
// until `done` holds; false after 10 s.
bool Settle(TSession& opponent, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents();
    opponent.TakeChatLine([](const std::string&) {});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// This side hosts on the loopback address and the opponent joins.
bool OpenAGame(TSession& opponent) {
  TSession& game = GameSession();
  game.SetPlayerName(Utf8ToCp1251("Капитан"));
  game.BeginGame();  // as the main window does: nothing of an earlier game stays
  if (!game.StartServerLocal()) return false;
  FormMain->hide();
  FormPrepareGame->show();
  opponent.SetPlayerName(Utf8ToCp1251("Игрок Ёж"));
  opponent.SetPeerAddress("127.0.0.1");
  opponent.SetPort(game.ListeningPort());
  if (!opponent.ConnectToServer()) return false;
  return Settle(opponent, [] { return LogLineCount() >= 2; });
}

// Both have placed their fleets; this side presses Start and the opponent
// says a word: the game window as it waits for the opponent.
bool PressStart(TSession& opponent) {
  FormPrepareGame->BitBtn2->setEnabled(true);
  FormPrepareGame->BitBtn2->click();
  opponent.Generate(11);
  opponent.SendChat(Utf8ToCp1251("Ну что, начнём?\nПоехали!"));
  return Settle(opponent, [] { return LogLineCount() >= 6; });
}

// The opponent presses Start too, and both fire until this side has hit
// five ship cells and missed a few times: a game in progress.
bool PlayAWhile(TSession& opponent) {
  TSession& game = GameSession();
  opponent.PressStart();
  if (!Settle(opponent, [&] { return game.GameStarted() && FormPrepareGame->width() == TFormPrepareGame::FullWidth; }))
    return false;
  bool ok = Shoot(FormPrepareGame, "status-your-turn.png");
  bool hitShot = false, theirShot = false;
  std::vector<std::pair<int, int>> ours;  // five ship cells, then water
  std::vector<std::pair<int, int>> theirs;
  {
    std::lock_guard<std::mutex> lock(game.MapLock());
    for (int x = 1; x <= 10; ++x)
      for (int y = 1; y <= 10; ++y)
        if (game.EnemyMap().Cell(x, y) == sbsYes && ours.size() < 5) ours.emplace_back(x, y);
    for (int x = 1; x <= 10; ++x)
      for (int y = 1; y <= 10; ++y)
        if ((x * 3 + y) % 7 == 0 && game.EnemyMap().Cell(x, y) == sbsNone) ours.emplace_back(x, y);
  }
  for (int x = 1; x <= 10; ++x)
    for (int y = 1; y <= 10; ++y)
      if ((x + y) % 4 == 0 && theirs.size() < 6) theirs.emplace_back(x, y);
  std::size_t next = 0;
  for (const auto& [x, y] : ours) {
    // The opponent fires while it has the turn, until it misses.
    const bool ready = Settle(opponent, [&] {
      if (opponent.MayFire() && next < theirs.size()) {
        opponent.Fire(theirs[next].first, theirs[next].second);
        ++next;
      }
      return game.MayFire() || (next == theirs.size() && !opponent.MayFire() && !game.MayFire());
    });
    if (!ready || !game.MayFire()) break;
    if (next > 0 && !theirShot) {
      theirShot = true;
      ok &= Shoot(FormPrepareGame, "status-opponent-shot.png");
    }
    const int shots = FormPrepareGame->Report().Player().Shots;
    QTest::mouseClick(FormPrepareGame->PaintBox2, Qt::LeftButton, Qt::NoModifier, CellMiddle(x, y));
    if (!hitShot) {
      hitShot = true;
      ok &= Settle(opponent, [&] { return FormPrepareGame->Report().Player().Shots > shots; });
      ok &= Shoot(FormPrepareGame, "status-hit.png");
    }
  }
  return ok && Settle(opponent, [] { return LogLineCount() >= 8; });  // the offer and the start too
}

// A ship of the own fleet dragged, held where it may land and then where it
// may not, a shot of each; let go, it goes back.
bool DragAShip() {
  GameSession().Generate(7);
  FormPrepareGame->BitBtn2->setEnabled(true);
  TGameMap fleet;
  {
    std::lock_guard<std::mutex> lock(GameSession().MapLock());
    fleet = GameSession().OwnMap();
  }
  // The longest ship, to the free place farthest from it and to a place
  // beside another ship.
  std::optional<TShip> ship;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      if (const auto s = ShipAt(fleet, x, y); s && (!ship || s->Length > ship->Length)) ship = s;
  if (!ship) return false;
  QPoint good, bad;
  int farthest = -1;
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      const int distance = std::abs(x - ship->X) + std::abs(y - ship->Y);
      if (MoveShip(fleet, *ship, x, y)) {
        if (distance > farthest) {
          farthest = distance;
          good = QPoint(x, y);
        }
      } else if (bad.isNull() && distance > 2 && MovedShip(*ship, x, y).OnBoard()) {
        bad = QPoint(x, y);
      }
    }
  }
  if (farthest < 0 || bad.isNull()) return false;
  bool ok = true;
  TBoardBox* own = FormPrepareGame->PaintBox1;
  QTest::mousePress(own, Qt::LeftButton, {}, CellMiddle(ship->X, ship->Y));
  QTest::mouseMove(own, CellMiddle(good.x(), good.y()));
  ok &= Shoot(FormPrepareGame, "drag-accepted.png");
  QTest::mouseMove(own, CellMiddle(bad.x(), bad.y()));
  ok &= Shoot(FormPrepareGame, "drag-refused.png");
  QTest::mouseRelease(own, Qt::LeftButton, {}, CellMiddle(bad.x(), bad.y()));
  ok &= Shoot(FormPrepareGame, "status-refused.png");
  return ok;
}

// The first cell of `map` for which `want` holds, under the board lock;
// {0, 0} when none.
std::pair<int, int> FirstCell(const TSession& session, const TGameMap& map,
                              const std::function<bool(const TGameMap&, int, int)>& want) {
  std::lock_guard<std::mutex> lock(session.MapLock());
  for (int x = 1; x <= 10; ++x)
    for (int y = 1; y <= 10; ++y)
      if (want(map, x, y)) return {x, y};
  return {0, 0};
}

// The opponent sinks the rest of this side's fleet, this side missing
// whenever it has the turn: the game is over, and lost.
bool LoseTheGame(TSession& opponent) {
  TSession& game = GameSession();
  return Settle(opponent, [&] {
    if (game.GameEnd() != TGameEnd::None) return !game.LinePending();
    if (opponent.MayFire()) {
      const auto [x, y] = FirstCell(game, game.OwnMap(),
                                    [](const TGameMap& m, int cx, int cy) { return m.Cell(cx, cy) == sbsYes; });
      if (x != 0) opponent.Fire(x, y);
    } else if (game.MayFire()) {
      const auto [x, y] = FirstCell(game, game.EnemyMap(), [](const TGameMap& m, int cx, int cy) {
        return !m.Opened[cx][cy] && m.Cell(cx, cy) == sbsNone;
      });
      if (x != 0) QTest::mouseClick(FormPrepareGame->PaintBox2, Qt::LeftButton, Qt::NoModifier, CellMiddle(x, y));
    }
    return false;
  });
}

// The opponent offers another round and this side presses "Ещё раз": the
// second round begins on both sides, and this side places a fleet.
bool PlayAgain(TSession& opponent) {
  TSession& game = GameSession();
  opponent.OfferAgain();
  if (!Settle(opponent, [&] {
        return game.OpponentOffersAgain() && !game.LinePending() &&
               FormPrepareGame->StatusLine->text().startsWith(QStringLiteral("Оппонент предлагает"));
      }))
    return false;
  if (!Shoot(FormPrepareGame, "status-offer.png")) return false;
  FormPrepareGame->BitBtn5->click();
  if (!Settle(opponent, [&] { return opponent.Round() == 2 && !game.LinePending(); })) return false;
  FormPrepareGame->BitBtn3->click();  // Generate
  return game.Round() == 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The sound switch, the name and the results go to a folder of this run,
  // never to the user's own.
  QTemporaryDir xdg;
  if (!xdg.isValid()) return 1;
  setenv("XDG_CONFIG_HOME", qPrintable(xdg.path() + QStringLiteral("/config")), 1);
  setenv("XDG_DATA_HOME", qPrintable(xdg.path() + QStringLiteral("/data")), 1);
  QApplication app(argc, argv);
  Folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
  QDir().mkpath(Folder);
  SetUpApplication();
  TProgram program;
  TheProgram = &program;
  bool ok = true;

  FormMain->show();
  ok &= Shoot(FormMain, "main-window.png");

  // The name dialog of the host flow, as it opens without a settings file.
  {
    QInputDialog input(FormMain);
    input.setWindowTitle(NameDialogCaption());
    input.setLabelText(NameDialogPrompt());
    input.setTextValue(QStringLiteral("Mr.Unknown"));
    input.show();
    ok &= Shoot(&input, "name-dialog.png");
  }

  // The results against the computer after a few games.
  for (const auto& [level, won, shots] : {std::tuple{0, true, 52}, {0, true, 47}, {1, false, 60}, {1, true, 58},
                                          {2, false, 71}, {2, false, 66}})
    prefs::RecordResult(level, won, shots);
  {
    TFormRecords records(FormMain);
    records.show();
    ok &= Shoot(&records, "records.png");
  }

  TSession opponent;
  ok &= OpenAGame(opponent);
  ok &= Shoot(FormPrepareGame, "status-joined.png");
  ok &= DragAShip();
  ok &= PressStart(opponent);
  ok &= Shoot(FormPrepareGame, "game-window-574.png");

  ok &= PlayAWhile(opponent);
  ok &= Shoot(FormPrepareGame, "game-window-850.png");

  // The keyboard's cursor on the opponent's board, moved there by the arrows.
  FormPrepareGame->activateWindow();
  FormPrepareGame->PaintBox2->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 5; ++i) QTest::keyClick(FormPrepareGame->PaintBox2, Qt::Key_Right);
  for (int i = 0; i < 3; ++i) QTest::keyClick(FormPrepareGame->PaintBox2, Qt::Key_Down);
  ok &= Shoot(FormPrepareGame, "enemy-cursor.png");

  FormWin->show();
  ok &= Shoot(FormWin, "victory-dialog.png");
  FormWin->hide();

  ok &= LoseTheGame(opponent);
  ok &= Shoot(FormPrepareGame, "game-over-again.png");
  ok &= PlayAgain(opponent);
  ok &= Shoot(FormPrepareGame, "second-round.png");

  {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(ProgramTitle),
                    CannotJoinMessage(), QMessageBox::Ok, FormPrepareGame);
    box.show();
    ok &= Shoot(&box, "message-box.png");
  }

  // The opponent leaves; Cancel, and a new game shows nothing of this one.
  opponent.Leave();
  ok &= Settle(opponent, [] { return FormPrepareGame->StatusLine->text().startsWith(QStringLiteral("Оппонент вышел")); });
  ok &= Shoot(FormPrepareGame, "status-opponent-left.png");
  FormPrepareGame->BitBtn1->click();
  TSession second;
  ok &= OpenAGame(second);
  ok &= Shoot(FormPrepareGame, "new-game-after-left.png");

  // Between two copies of the game a connection that goes without a word
  // is waited for: the status line counts down and «Отмена» still leaves.
  GameSession().Generate(7);
  ok &= PressStart(second);
  ok &= Settle(second, [] { return GameSession().Resumable(); });
  second.CloseConnections();
  ok &= Settle(second, [] {
    return FormPrepareGame->StatusLine->text().startsWith(QStringLiteral("Связь с оппонентом прервалась"));
  });
  ok &= Shoot(FormPrepareGame, "status-connection-away.png");
  GameSession().Leave();  // «Отмена» would ask first: the game is on
  FormPrepareGame->hide();
  TheProgram = nullptr;
  return ok ? 0 : 1;
}
