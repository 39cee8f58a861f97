// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One game through the game window against a raw-socket peer: Generate and
// Start in both orders, the widening, the clicks and the turn, chat both
// ways, Cancel, victory, defeat, and a second game in the same run.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>

#include <mutex>

#include "AppTestKit.h"
#include "Program.h"
#include "Main.h"
#include "Memo.h"
#include "Session.h"
#include "PaintBox.h"
#include "PrepareGame.h"
#include "TextBlock.h"
#include "WinFormUnit.h"

namespace {

using namespace apptest;

using GameTest = AppTest;

// The coordinates of the next BOMB the peer reads.
std::pair<int, int> ReadBomb(TPeer& peer) {
  EXPECT_EQ(peer.ReadText(), "BOMB");
  const auto payload = peer.Read();
  if (!payload) return {-1, -1};
  return {(*payload)[0], (*payload)[1]};
}

bool EnemyOpened(int x, int y) {
  std::lock_guard<std::mutex> lock(GameSession().MapLock());
  return GameSession().EnemyMap().Opened[x][y];
}

TEST_F(GameTest, HostStartsFirstThenFiresByTheRules) {
  TPeer peer;
  HostAndJoin(peer);

  // Before the start a click does nothing at all.
  ClickEnemy(100, 100);
  EXPECT_EQ(Beeps.load(), 2);  // the two greeting lines only

  QTest::mouseClick(FormPrepareGame->BitBtn3, Qt::LeftButton);  // Generate
  EXPECT_TRUE(FormPrepareGame->BitBtn2->isEnabled());
  EXPECT_EQ(OwnShipCells().size(), 20u);
  const TCells own = OwnCells();

  QTest::mouseClick(FormPrepareGame->BitBtn2, Qt::LeftButton);  // Start
  ASSERT_EQ(peer.ReadText(), "MAP");  // nothing went out before
  const auto payload = peer.Read();
  ASSERT_TRUE(payload);
  EXPECT_TRUE(std::equal(own.begin(), own.end(), payload->begin()));
  EXPECT_TRUE(std::all_of(payload->begin() + 100, payload->end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(LogLines().mid(3), QStringList({U("Отсылаем запрос начать игру..."), U("Ожидаем согласия...")}));
  EXPECT_FALSE(FormPrepareGame->BitBtn2->isEnabled());
  EXPECT_FALSE(FormPrepareGame->BitBtn3->isEnabled());
  EXPECT_TRUE(Status().MapSent);
  EXPECT_FALSE(Status().GameStarted);

  // The opponent's fleet: the window widens at the first tick after it.
  ASSERT_TRUE(peer.SendMap(OpponentFleet()));
  // Without turning the event loop: the timer must not tick yet.
  ASSERT_TRUE(testsupport::WaitUntil([] { return Status().OpponentReady; }));
  EXPECT_EQ(FormPrepareGame->width(), 574);
  FormPrepareGame->Timer1Timer();
  EXPECT_EQ(FormPrepareGame->size(), QSize(850, TFormPrepareGame::ClientHeight));
  ASSERT_TRUE(WaitFor([&] { return Status().GameStarted; }));
  EXPECT_EQ(LogLines().mid(5), QStringList({U("Оппонент предложил начать..."), U("Игра начата...")}));

  // X = 24 is column 1, X = 25 column 2, X = 249 column 10.
  ClickEnemy(24, 12);
  EXPECT_EQ(ReadBomb(peer), std::make_pair(1, 1));
  EXPECT_EQ(FormPrepareGame->PaintBox2->cursor().shape(), Qt::WaitCursor);
  ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->PaintBox2->cursor().shape() == Qt::CrossCursor; }));
  ClickEnemy(25, 12);
  EXPECT_EQ(ReadBomb(peer), std::make_pair(2, 1));
  EXPECT_TRUE(Status().MyTurn) << "a hit keeps the turn";
  // A known cell sends nothing and keeps the turn.
  ClickEnemy(24, 12);
  EXPECT_TRUE(Status().MyTurn);
  ClickEnemy(249, 249);
  EXPECT_EQ(ReadBomb(peer), std::make_pair(10, 10));
  EXPECT_FALSE(Status().MyTurn) << "a miss passes the turn";
  EXPECT_TRUE(EnemyOpened(10, 10));

  // Out of turn: one beep and nothing else.
  QCoreApplication::processEvents();
  const int beeps = Beeps.load();
  ClickEnemy(150, 150);
  EXPECT_EQ(Beeps.load(), beeps + 1);
  EXPECT_FALSE(EnemyOpened(7, 7));

  // The opponent hits a ship, then misses: the turn comes back.
  const auto ships = OwnShipCells();
  const auto [sx, sy] = ships.front();
  ASSERT_TRUE(peer.SendBomb(static_cast<std::uint8_t>(sx), static_cast<std::uint8_t>(sy)));
  ASSERT_TRUE(WaitFor([&] { return OwnCells()[static_cast<std::size_t>((sx - 1) * 10 + sy - 1)] == sbsDead; }));
  EXPECT_TRUE(WaitFor([&] { return Beeps.load() == beeps + 2; }));
  EXPECT_FALSE(Status().MyTurn);
  int wx = 1, wy = 1;
  while (OwnCells()[static_cast<std::size_t>((wx - 1) * 10 + wy - 1)] != sbsNone) ++wx;
  ASSERT_TRUE(peer.SendBomb(static_cast<std::uint8_t>(wx), static_cast<std::uint8_t>(wy)));
  ASSERT_TRUE(WaitFor([&] { return Status().MyTurn; }));
  ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->PaintBox2->cursor().shape() == Qt::CrossCursor; }));

  // Each incoming shot makes the timer paint the own board again (paints
  // counted as they happen: a grab would paint afresh by itself). A miss
  // first, so that the shot comes in the opponent's turn.
  ClickEnemyCell(9, 9);
  EXPECT_EQ(ReadBomb(peer), std::make_pair(9, 9));
  ASSERT_FALSE(Status().MyTurn);
  int paints = 0;
  const auto counter = QObject::connect(FormPrepareGame->PaintBox1, &TPaintBox::Painted, [&] { ++paints; });
  ++wx;
  while (OwnCells()[static_cast<std::size_t>((wx - 1) * 10 + wy - 1)] != sbsNone) ++wx;
  ASSERT_TRUE(peer.SendBomb(static_cast<std::uint8_t>(wx), static_cast<std::uint8_t>(wy)));
  EXPECT_TRUE(WaitFor([&] { return paints > 0; })) << "the own board was not redrawn after the shot";
  QObject::disconnect(counter);

  // The own board shows the hit: glyph 2 is drawn where the ship cell was.
  const QImage board = FormPrepareGame->PaintBox1->grab().toImage();
  EXPECT_NE(board.pixelColor((sx - 1) * 25 + 12, (sy - 1) * 25 + 12), QColor(0, 0, 136));

  // The sent chat line now proves that no BOMB went out meanwhile.
  FormPrepareGame->Memo2->setPlainText("ok");
  QTest::mouseClick(FormPrepareGame->BitBtn4, Qt::LeftButton);
  EXPECT_EQ(peer.ReadText(), "TEXT");
  EXPECT_EQ(peer.ReadText(), W("Петя: ok"));

  // Cancel, confirmed, tells the opponent and returns to the main window.
  {
    TDialogScript script;
    script.Then(TDialogScript::Answer(U("Да")));
    QTest::mouseClick(FormPrepareGame->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(script.Done());
  }
  EXPECT_EQ(peer.ReadText(), "EXIT");
  EXPECT_TRUE(peer.SeesClosed());
  EXPECT_FALSE(FormPrepareGame->isVisible());
  EXPECT_TRUE(FormMain->isVisible());
  EXPECT_TRUE(Status().Disconnected);
}

TEST_F(GameTest, JoinerStartsAfterTheOpponentsFleet) {
  TPeer peer;
  JoinAndAccept(peer);
  ASSERT_TRUE(peer.SendMap(OpponentFleet()));
  ASSERT_TRUE(WaitFor([&] { return LogLines().size() == 1; }));
  EXPECT_EQ(LogLines(), QStringList({U("Оппонент предложил начать...")}));
  EXPECT_EQ(FormPrepareGame->width(), 850) << "widened before the own Start";
  EXPECT_FALSE(Status().GameStarted);
  // The opponent's board is drawn now: unexplored water everywhere.
  const QImage enemy = FormPrepareGame->PaintBox2->grab().toImage();
  EXPECT_NE(enemy.pixelColor(112, 112), QColor(0, 0, 136));

  QTest::mouseClick(FormPrepareGame->BitBtn3, Qt::LeftButton);
  QTest::mouseClick(FormPrepareGame->BitBtn2, Qt::LeftButton);
  EXPECT_EQ(LogLines(), QStringList({U("Оппонент предложил начать..."), U("Отсылаем запрос начать игру..."),
                                     U("Игра начата...")}));
  EXPECT_TRUE(Status().GameStarted) << "at once";
  ASSERT_EQ(peer.ReadText(), "MAP");
  ASSERT_TRUE(peer.Read());

  // The host fires first.
  const int beeps = Beeps.load();
  ClickEnemyCell(5, 5);
  EXPECT_EQ(Beeps.load(), beeps + 1);
  EXPECT_EQ(FormPrepareGame->PaintBox2->cursor().shape(), Qt::WaitCursor);
  int wx = 1, wy = 1;
  while (OwnCells()[static_cast<std::size_t>((wx - 1) * 10 + wy - 1)] != sbsNone) ++wx;
  ASSERT_TRUE(peer.SendBomb(static_cast<std::uint8_t>(wx), static_cast<std::uint8_t>(wy)));
  ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->PaintBox2->cursor().shape() == Qt::CrossCursor; }));
  ClickEnemyCell(5, 5);
  EXPECT_EQ(ReadBomb(peer), std::make_pair(5, 5));
  EXPECT_FALSE(Status().MyTurn) << "a miss at (5, 5)";

  // A shot outside the board changes nothing and does not beep; the chat
  // line after it shows that it has been handled.
  const TCells own = OwnCells();
  const int before = Beeps.load();
  ASSERT_TRUE(peer.SendBomb(0, 11));
  ASSERT_TRUE(peer.SendChat("x"));
  ASSERT_TRUE(WaitFor([&] { return LogLines().last() == "x"; }));
  EXPECT_TRUE(WaitFor([&] { return Beeps.load() == before + 1; }));
  EXPECT_FALSE(Status().MyTurn);
  EXPECT_EQ(OwnCells(), own);
}

TEST_F(GameTest, ChatBothWays) {
  TPeer peer;
  HostAndJoin(peer);
  TMemo& input = *FormPrepareGame->Memo2;

  // Typed Cyrillic with Enter, which makes a new line instead of sending.
  input.clear();
  input.setFocus();
  TypeText(&input, U("Привет, мир!"));
  QTest::keyClick(&input, Qt::Key_Return);
  TypeText(&input, U("вторая «строка»"));
  EXPECT_EQ(input.Text(), U("Привет, мир!\nвторая «строка»"));
  QTest::mouseClick(FormPrepareGame->BitBtn4, Qt::LeftButton);
  EXPECT_EQ(peer.ReadText(), "TEXT");
  EXPECT_EQ(peer.ReadText(), W("Петя: Привет, мир!\r\nвторая «строка»"));
  EXPECT_EQ(LogLines().mid(3), QStringList({U("Петя: Привет, мир!"), U("вторая «строка»")}));
  EXPECT_EQ(input.Text(), "");

  // An empty input sends the name and ": ".
  QTest::mouseClick(FormPrepareGame->BitBtn4, Qt::LeftButton);
  EXPECT_EQ(peer.ReadText(), "TEXT");
  EXPECT_EQ(peer.ReadText(), W("Петя: "));

  // Over 256 bytes: cut to 256 on the wire and in the log alike.
  input.setPlainText(QString(255, u'я'));
  QTest::mouseClick(FormPrepareGame->BitBtn4, Qt::LeftButton);
  EXPECT_EQ(peer.ReadText(), "TEXT");
  const auto payload = peer.Read();
  ASSERT_TRUE(payload);
  const std::string cut = W("Петя: ") + std::string(250, '\xFF');
  EXPECT_EQ(std::string(payload->begin(), payload->end()), cut);
  EXPECT_EQ(LogLines().last(), U("Петя: ") + QString(250, u'я'));

  // Enter where no control takes it presses the default button.
  input.setPlainText("Enter");
  FormPrepareGame->setFocus();
  QTest::keyClick(FormPrepareGame, Qt::Key_Return);
  EXPECT_EQ(peer.ReadText(), "TEXT");
  EXPECT_EQ(peer.ReadText(), W("Петя: Enter"));

  // Received lines: Cyrillic, any line break, never markup; one beep each.
  const int beeps = Beeps.load();
  const int before = static_cast<int>(LogLines().size());
  ASSERT_TRUE(peer.SendChat(W("Игрок: Строка1\r\nСтрока2")));
  ASSERT_TRUE(peer.SendChat("a\nb\rc"));
  ASSERT_TRUE(peer.SendChat("<b>bold</b> &amp;"));
  ASSERT_TRUE(WaitFor([&] { return LogLines().size() == before + 6; }));
  EXPECT_EQ(LogLines().mid(before), QStringList({U("Игрок: Строка1"), U("Строка2"), "a", "b", "c",
                                                 "<b>bold</b> &amp;"}));
  EXPECT_TRUE(WaitFor([&] { return Beeps.load() == beeps + 3; }));

  // The opponent leaves: the line, then sending fails and the input stays.
  ASSERT_TRUE(peer.Send("EXIT"));
  ASSERT_TRUE(WaitFor([&] { return LogLines().last() == U("Оппонент вышел из игры."); }));
  ASSERT_TRUE(WaitFor([&] { return !GameSession().GameSocketOpen(); }));
  input.setPlainText(U("ещё"));
  const int failedBeeps = Beeps.load();
  QTest::mouseClick(FormPrepareGame->BitBtn4, Qt::LeftButton);
  EXPECT_EQ(LogLines().last(), U("Ошибка передачи..."));
  EXPECT_EQ(input.Text(), U("ещё"));
  EXPECT_EQ(Beeps.load(), failedBeeps + 1);
  // Start fails the same way and stays enabled.
  QTest::mouseClick(FormPrepareGame->BitBtn3, Qt::LeftButton);
  QTest::mouseClick(FormPrepareGame->BitBtn2, Qt::LeftButton);
  EXPECT_EQ(LogLines().mid(LogLines().size() - 2),
            QStringList({U("Отсылаем запрос начать игру..."), U("Ошибка передачи...")}));
  EXPECT_TRUE(FormPrepareGame->BitBtn2->isEnabled());
  EXPECT_FALSE(Status().MapSent);
}

TEST_F(GameTest, VictoryShowsTheDialogOnceAndTakesTheTurn) {
  TPeer peer;
  HostAndJoin(peer);
  StartGame(peer, true);
  TDialogScript script;
  script.Then(TDialogScript::CloseVictory());
  const auto ships = OpponentShipCells();
  for (std::size_t i = 0; i < ships.size(); ++i) {
    const auto [x, y] = ships[i];
    ClickEnemyCell(x, y);
    ASSERT_EQ(ReadBomb(peer), ships[i]);
    if (i + 1 < ships.size()) {
      ASSERT_TRUE(Status().MyTurn) << i;
    }
  }
  EXPECT_EQ(VictoryShows.load(), 1);
  ASSERT_EQ(script.Seen().size(), 1u);
  EXPECT_EQ(script.Seen()[0].Kind, "victory");
  EXPECT_EQ(script.Seen()[0].Title, "You Win!");
  EXPECT_FALSE(Status().MyTurn);
  EXPECT_TRUE(EnemyOpened(10, 4)) << "water around the last ship";
  // The turn is gone for good: the hourglass stays, a click only beeps.
  for (int i = 0; i < 3; ++i) FormPrepareGame->Timer1Timer();
  EXPECT_EQ(FormPrepareGame->PaintBox2->cursor().shape(), Qt::WaitCursor);
  const int beeps = Beeps.load();
  ClickEnemyCell(10, 10);
  EXPECT_EQ(Beeps.load(), beeps + 1);
  EXPECT_EQ(VictoryShows.load(), 1);
  // Chat goes on.
  QTest::mouseClick(FormPrepareGame->BitBtn4, Qt::LeftButton);
  EXPECT_EQ(peer.ReadText(), "TEXT");
}

TEST_F(GameTest, DefeatPostsTheTwoLines) {
  TPeer peer;
  HostAndJoin(peer, "Петя");
  StartGame(peer, false);
  ClickEnemyCell(10, 10);  // a miss: the opponent's turn
  EXPECT_EQ(ReadBomb(peer), std::make_pair(10, 10));
  ASSERT_FALSE(Status().MyTurn);
  for (const auto& [x, y] : OwnShipCells()) {
    ASSERT_TRUE(peer.SendBomb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)));
  }
  ASSERT_TRUE(WaitFor([&] { return LogLines().size() >= 2 && LogLines().last().startsWith(U("Хреновый")); }));
  EXPECT_EQ(LogLines().mid(LogLines().size() - 2),
            QStringList({U("К сожалению вы проиграли..."), U("Хреновый из тебя моряк, Петя!  :)")}));
  EXPECT_EQ(VictoryShows.load(), 0);
  EXPECT_FALSE(Status().MyTurn);
}

// The centre pixel of cell (x, y) of a board as drawn.
QColor CellPixel(TBoardBox* board, int x, int y) {
  return board->grab().toImage().pixelColor((x - 1) * 25 + 12, (y - 1) * 25 + 12);
}

// A new game in the same run shows nothing of the one left: neither board
// holds or draws the old fleets, shots or misses, before Generate, after it,
// and once the new game has started.
TEST_F(GameTest, SecondGameInTheSameRun) {
  std::pair<int, int> ship, shipHit;
  const std::pair<int, int> enemyShip = OpponentShipCells().front();
  std::pair<int, int> enemyWater{0, 0}, ownWater{0, 0};
  {
    TPeer peer;
    HostAndJoin(peer);
    StartGame(peer, true);
    ship = OwnShipCells().front();
    shipHit = OwnShipCells().back();
    // A hit, then a miss at water, on the opponent's board.
    ClickEnemyCell(enemyShip.first, enemyShip.second);
    EXPECT_EQ(ReadBomb(peer), enemyShip);
    const TCells enemy = OpponentFleet();
    for (int x = 1; x <= 10 && enemyWater.first == 0; ++x)
      for (int y = 1; y <= 10 && enemyWater.first == 0; ++y)
        if (enemy[static_cast<std::size_t>((x - 1) * 10 + (y - 1))] == sbsNone && x + y > 4) enemyWater = {x, y};
    ClickEnemyCell(enemyWater.first, enemyWater.second);
    EXPECT_EQ(ReadBomb(peer), enemyWater);
    ASSERT_TRUE(EnemyOpened(enemyWater.first, enemyWater.second));
    // The opponent hits the own fleet and misses.
    const TCells own = OwnCells();
    for (int x = 10; x >= 1 && ownWater.first == 0; --x)
      for (int y = 10; y >= 1 && ownWater.first == 0; --y)
        if (own[static_cast<std::size_t>((x - 1) * 10 + (y - 1))] == sbsNone) ownWater = {x, y};
    ASSERT_TRUE(peer.SendBomb(static_cast<std::uint8_t>(shipHit.first), static_cast<std::uint8_t>(shipHit.second)));
    ASSERT_TRUE(peer.SendBomb(static_cast<std::uint8_t>(ownWater.first), static_cast<std::uint8_t>(ownWater.second)));
    ASSERT_TRUE(WaitFor([&] { return Status().MyTurn; }));
    ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->Report().Opponent().Shots == 2; }));
    FormPrepareGame->Memo2->setPlainText("gg");
    QTest::mouseClick(FormPrepareGame->BitBtn4, Qt::LeftButton);
    TDialogScript script;
    script.Then(TDialogScript::Answer(U("Да")));
    QTest::mouseClick(FormPrepareGame->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(peer.ReadText(), "TEXT");
    EXPECT_EQ(peer.ReadText(), W("Петя: gg"));
    EXPECT_EQ(peer.ReadText(), "EXIT");
  }
  ASSERT_TRUE(WaitFor([&] { return !GameSession().NetworkThreadRunning(); }));

  TPeer peer;
  HostAndJoin(peer, "Петя", "Второй");
  EXPECT_EQ(LogLines().size(), 3) << "the log starts empty: the address line, then the greeting lines";
  EXPECT_EQ(FormPrepareGame->Memo2->Text(), "") << "the input as it was left";
  EXPECT_EQ(FormPrepareGame->width(), 574);
  EXPECT_TRUE(FormPrepareGame->BitBtn3->isEnabled());
  EXPECT_FALSE(FormPrepareGame->BitBtn2->isEnabled());
  EXPECT_FALSE(Status().OpponentReady);
  EXPECT_FALSE(Status().GameStarted);
  // Before Generate: both boards empty, in the game, the picture and what a
  // screen reader reads.
  EXPECT_EQ(OwnCells(), TCells{});
  const QColor water = CellPixel(FormPrepareGame->PaintBox1, ownWater.first, ownWater.second);
  EXPECT_EQ(CellPixel(FormPrepareGame->PaintBox1, ship.first, ship.second), water) << "the old fleet";
  EXPECT_EQ(CellPixel(FormPrepareGame->PaintBox1, shipHit.first, shipHit.second), water) << "the old hit";
  for (const TCellState state : FormPrepareGame->OwnCellStates()) ASSERT_EQ(state, TCellState::Water);
  for (const TCellState state : FormPrepareGame->EnemyCellStates()) ASSERT_EQ(state, TCellState::Unknown);
  EXPECT_EQ(FormPrepareGame->Report().Player().Shots, 0);
  EXPECT_EQ(FormPrepareGame->Report().Opponent().Shots, 0);

  // After Generate, Start and the opponent's fleet: a new fleet, no old
  // shot anywhere, and the opponent's board all unknown.
  StartGame(peer, true);
  EXPECT_NE(OwnCells(), TCells{});
  for (const TCellState state : FormPrepareGame->OwnCellStates())
    ASSERT_TRUE(state == TCellState::Water || state == TCellState::Ship);
  for (const TCellState state : FormPrepareGame->EnemyCellStates()) ASSERT_EQ(state, TCellState::Unknown);
  EXPECT_FALSE(EnemyOpened(enemyWater.first, enemyWater.second));
  FormPrepareGame->Timer1Timer();
  const QColor unknown = CellPixel(FormPrepareGame->PaintBox2, 10, 10);
  EXPECT_EQ(CellPixel(FormPrepareGame->PaintBox2, enemyWater.first, enemyWater.second), unknown) << "the old miss";
  EXPECT_EQ(CellPixel(FormPrepareGame->PaintBox2, enemyShip.first, enemyShip.second), unknown) << "the old hit";
  // The old miss may be fired at again, as the game has it.
  ClickEnemyCell(enemyWater.first, enemyWater.second);
  EXPECT_EQ(ReadBomb(peer), enemyWater);
}

}  // namespace
