// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-shots: screenshots of the program's windows as the X server shows
// them: the main window, the game window at both widths, a ship dragged on
// the own board (to a place it may take, and to one it may not), the
// keyboard's cursor on the opponent's board, the victory dialog, a message
// box and the name dialog. Run it on a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/tools/velmora-shots <folder>
// and at twice the scale on a screen twice as large:
//   QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x2048x24" build/tools/velmora-shots <folder>
// The windows are the real ones; the game state is set directly to show a
// game in progress.
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "Fleet.h"
#include "FleetEdit.h"
#include "FormTools.h"
#include "Main.h"
#include "Memo.h"
#include "PaintBox.h"
#include "PrepareGame.h"
#include "Program.h"
#include "Session.h"
#include "Shots.h"
#include "Texts.h"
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

// A game in progress: the own fleet with a few of the opponent's shots, the
// opponent's fleet with a sunk ship, hits and misses, and some chat.
void PlayAGame() {
  {
    std::lock_guard<std::mutex> lock(GameSession().State.MapLock);
    ClearMaps(GameSession().State.OwnMap, GameSession().State.EnemyMap);
    GenerateFleet(GameSession().State.OwnMap, 7);
    // The opponent's fleet: the same generator with another seed.
    TGameMap own = GameSession().State.OwnMap;
    ClearMaps(GameSession().State.OwnMap, GameSession().State.EnemyMap);
    GenerateFleet(GameSession().State.OwnMap, 11);
    std::memcpy(GameSession().State.EnemyMap.Cells, GameSession().State.OwnMap.Cells, sizeof GameSession().State.EnemyMap.Cells);
    std::memcpy(GameSession().State.OwnMap.Cells, own.Cells, sizeof own.Cells);
    int shots = 0;
    for (int x = 1; x <= 10 && shots < 6; ++x)
      for (int y = 1; y <= 10 && shots < 6; ++y)
        if ((x + y) % 4 == 0) {
          GameSession().State.OwnMap.Opened[x][y] = true;
          if (GameSession().State.OwnMap.Cell(x, y) == sbsYes) GameSession().State.OwnMap.Cell(x, y) = sbsDead;
          ++shots;
        }
  }
  FormPrepareGame->Memo1->AppendLine(ChatLineToUi(Texts::PlayerReady()));
  FormPrepareGame->Memo1->AppendLine(QStringLiteral("Игрок Ёж"));
  FormPrepareGame->Memo1->AppendLine(ChatLineToUi(Texts::StartRequested()));
  FormPrepareGame->Memo1->AppendLine(ChatLineToUi(Texts::AwaitingConsent()));
  FormPrepareGame->Memo1->AppendLine(QStringLiteral("Игрок Ёж: Ну что, начнём?\nПоехали!"));
  FormPrepareGame->PaintBox1->repaint();
}

QPoint CellMiddle(int x, int y) { return QPoint(CellToPixel(x) + CellPixels / 2, CellToPixel(y) + CellPixels / 2); }

// A ship of the own fleet dragged, held where it may land and then where it
// may not, a shot of each; let go, it goes back.
bool DragAShip() {
  GameSession().Generate(7);
  FormPrepareGame->BitBtn2->setEnabled(true);
  TGameMap fleet;
  {
    std::lock_guard<std::mutex> lock(GameSession().State.MapLock);
    fleet = GameSession().State.OwnMap;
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
  return ok;
}

void RevealSome() {
  std::lock_guard<std::mutex> lock(GameSession().State.MapLock);
  int fired = 0;
  for (int x = 1; x <= 10; ++x)
    for (int y = 1; y <= 10; ++y)
      if (GameSession().State.EnemyMap.Cell(x, y) == sbsYes && fired < 5) {
        GameSession().State.EnemyMap.Opened[x][y] = true;
        GameSession().State.EnemyMap.Cell(x, y) = sbsDead;
        if (IsShipSunk(GameSession().State.EnemyMap, x, y)) MarkAroundSunkShip(GameSession().State.EnemyMap, x, y);
        ++fired;
      } else if ((x * 3 + y) % 7 == 0 && GameSession().State.EnemyMap.Cell(x, y) == sbsNone) {
        GameSession().State.EnemyMap.Opened[x][y] = true;
      }
}

}  // namespace

int main(int argc, char** argv) {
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

  FormMain->hide();
  FormPrepareGame->show();
  ok &= DragAShip();
  PlayAGame();
  FormPrepareGame->BitBtn2->setEnabled(true);
  ok &= Shoot(FormPrepareGame, "game-window-574.png");

  RevealSome();
  GameSession().State.OpponentReady = true;
  GameSession().State.GameStarted = true;
  FormPrepareGame->BitBtn2->setEnabled(false);
  FormPrepareGame->BitBtn3->setEnabled(false);
  FormPrepareGame->Memo1->AppendLine(ChatLineToUi(Texts::OpponentOffers()));
  FormPrepareGame->Memo1->AppendLine(ChatLineToUi(Texts::GameBegun()));
  FormPrepareGame->Timer1Timer();  // widens the window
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

  {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(ProgramTitle),
                    CannotJoinMessage(), QMessageBox::Ok, FormPrepareGame);
    box.show();
    ok &= Shoot(&box, "message-box.png");
  }

  FormPrepareGame->hide();
  TheProgram = nullptr;
  return ok ? 0 : 1;
}
