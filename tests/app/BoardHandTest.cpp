// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The boards beyond the mouse click: the own fleet placed by hand through the
// real window (drags, a refused drag, turns, the keys) and sent exactly as
// shown; a whole exchange of shots with the keyboard alone; the boards read
// through the accessibility interface, with what is announced; and the boards
// drawn at the screen's device pixel ratio.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "AppTestKit.h"
#include "BoardAccessible.h"
#include "BoardBox.h"
#include "FleetEdit.h"
#include "Memo.h"
#include "PrepareGame.h"
#include "Program.h"
#include "Session.h"

namespace {

using namespace apptest;

using BoardHand = AppTest;

// A legal fleet to start from (x across, y down):
//   4: (1,1)-(4,1)    3: (6,1)-(8,1), (1,3)-(1,5)
//   2: (10,1)-(10,2), (4,3)-(5,3), (7,3)-(7,4)
//   1: (3,7), (5,7), (7,7), (10,10)
using TCellList = std::vector<std::pair<int, int>>;
const TCellList KnownFleet = {{1, 1}, {2, 1},  {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {1, 3}, {1, 4}, {1, 5},
                              {10, 1}, {10, 2}, {4, 3}, {5, 3}, {7, 3}, {7, 4}, {3, 7}, {5, 7}, {7, 7}, {10, 10}};

TGameMap MapOf(const TCellList& cells) {
  TGameMap map{};
  for (auto [x, y] : cells) map.Cell(x, y) = sbsYes;
  return map;
}

std::set<std::pair<int, int>> SetOf(const TCellList& cells) { return {cells.begin(), cells.end()}; }
std::set<std::pair<int, int>> OwnShips() { return SetOf(OwnShipCells()); }

TBoardBox* Own() { return FormPrepareGame->PaintBox1; }
TBoardBox* Enemy() { return FormPrepareGame->PaintBox2; }
QPoint Middle(int x, int y) { return QPoint(CellToPixel(x) + 12, CellToPixel(y) + 12); }

QRgb Rgb(QRgb p) { return p & 0xFFFFFFu; }
QRgb BeadMiddle() { return Rgb(FormPrepareGame->ImageList1[1].toImage().pixel(12, 12)); }

// How many pixels of cell (x, y) are strongly red: a refused place.
int ReddishPixels(const QImage& board, int x, int y) {
  int n = 0;
  for (int j = 0; j < CellPixels; ++j)
    for (int i = 0; i < CellPixels; ++i) {
      const QRgb p = board.pixel(CellToPixel(x) + i, CellToPixel(y) + j);
      n += qRed(p) > 2 * qGreen(p) && qRed(p) > qBlue(p) && qRed(p) > 100;
    }
  return n;
}

// Shows the game window active, as a player has it, so that the focus and
// the shortcuts work as on a desktop.
void Activate() {
  FormPrepareGame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FormPrepareGame));
}

void Key(QWidget* to, Qt::Key key, int times = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  for (int i = 0; i < times; ++i) QTest::keyClick(to, key, modifiers);
}

// Alt and a Russian letter, as a Russian keyboard sends it (QTest's own
// typing knows Latin keys only).
void AltLetter(QWidget* to, char16_t letter) {
  const auto key = static_cast<Qt::Key>(letter);
  const QString text(QChar{letter});
  QTest::sendKeyEvent(QTest::Press, to, key, text, Qt::AltModifier);
  QTest::sendKeyEvent(QTest::Release, to, key, text, Qt::AltModifier);
}

constexpr QRgb CursorYellow = 0xFFD600;

// The keyboard cursor of `board` to (x, y), by the arrow keys.
void CursorTo(TBoardBox* board, int x, int y) {
  Key(board, x < board->CursorX() ? Qt::Key_Left : Qt::Key_Right, std::abs(x - board->CursorX()));
  Key(board, y < board->CursorY() ? Qt::Key_Up : Qt::Key_Down, std::abs(y - board->CursorY()));
  ASSERT_EQ(board->CursorX(), x);
  ASSERT_EQ(board->CursorY(), y);
}

// The game window after Generate, with the known fleet in place of the
// random one (through the session, as a placement by hand goes).
void GenerateKnownFleet() {
  QTest::mouseClick(FormPrepareGame->BitBtn3, Qt::LeftButton);
  ASSERT_TRUE(GameSession().PlaceFleet(MapOf(KnownFleet)));
  ASSERT_EQ(OwnShips(), SetOf(KnownFleet));
}

TEST_F(BoardHand, AFleetPlacedByHandIsTheFleetSent) {
  TPeer peer;
  HostAndJoin(peer);
  Activate();
  const int greetingBeeps = Beeps.load();

  // Before any Generate the board is empty: a drag finds nothing to take.
  QTest::mousePress(Own(), Qt::LeftButton, {}, Middle(2, 2));
  QTest::mouseMove(Own(), Middle(5, 5));
  EXPECT_FALSE(FormPrepareGame->ShipHeld());
  QTest::mouseRelease(Own(), Qt::LeftButton, {}, Middle(5, 5));
  EXPECT_TRUE(OwnShipCells().empty());
  EXPECT_FALSE(FormPrepareGame->BitBtn2->isEnabled());

  GenerateKnownFleet();

  // A drag that lands: the four-cell ship, taken by its second cell, to row 9.
  QTest::mousePress(Own(), Qt::LeftButton, {}, Middle(2, 1));
  ASSERT_TRUE(FormPrepareGame->ShipHeld());
  QTest::mouseMove(Own(), Middle(4, 6));
  QTest::mouseMove(Own(), Middle(3, 9));
  {
    // In flight: shown clear where it would land, faint where it stands, the
    // board itself unchanged.
    const QImage shown = Own()->grab().toImage();
    for (int x = 2; x <= 5; ++x) EXPECT_EQ(Rgb(shown.pixel(Middle(x, 9))), BeadMiddle()) << x;
    EXPECT_NE(Rgb(shown.pixel(Middle(1, 1))), BeadMiddle());
    EXPECT_EQ(ReddishPixels(shown, 3, 9), 0);
    EXPECT_EQ(OwnShips(), SetOf(KnownFleet));
    EXPECT_EQ(FormPrepareGame->DescribeOwnCell(3, 9), U("В9: корабль поднят, сюда можно поставить"));
  }
  QTest::mouseRelease(Own(), Qt::LeftButton, {}, Middle(3, 9));
  EXPECT_FALSE(FormPrepareGame->ShipHeld());
  TCellList fleet = {{2, 9}, {3, 9},  {4, 9}, {5, 9}, {6, 1}, {7, 1}, {8, 1}, {1, 3}, {1, 4}, {1, 5},
                     {10, 1}, {10, 2}, {4, 3}, {5, 3}, {7, 3}, {7, 4}, {3, 7}, {5, 7}, {7, 7}, {10, 10}};
  EXPECT_EQ(OwnShips(), SetOf(fleet));
  EXPECT_EQ(Beeps.load(), greetingBeeps);

  // A refused drag: the single at (7,7) next to two others. Shown red where
  // it would land; let go, it goes back, with a beep.
  QTest::mousePress(Own(), Qt::LeftButton, {}, Middle(7, 7));
  QTest::mouseMove(Own(), Middle(6, 8));
  {
    const QImage shown = Own()->grab().toImage();
    EXPECT_GT(ReddishPixels(shown, 6, 8), 150);
    EXPECT_EQ(FormPrepareGame->DescribeOwnCell(6, 8), U("Е8: корабль поднят, сюда нельзя"));
  }
  QTest::mouseRelease(Own(), Qt::LeftButton, {}, Middle(6, 8));
  EXPECT_EQ(OwnShips(), SetOf(fleet));
  EXPECT_EQ(Beeps.load(), greetingBeeps + 1);
  EXPECT_TRUE(FormPrepareGame->StatusLine->text().startsWith(U("Так нельзя: корабли не должны касаться")))
      << "the status line says why";
  EXPECT_EQ(ReddishPixels(Own()->grab().toImage(), 6, 8), 0) << "nothing left of the refused place";

  // Dragged off the board past the right edge: refused the same way.
  QTest::mousePress(Own(), Qt::LeftButton, {}, Middle(10, 10));
  QTest::mouseMove(Own(), QPoint(262, 237));
  QTest::mouseRelease(Own(), Qt::LeftButton, {}, QPoint(262, 237));
  EXPECT_EQ(OwnShips(), SetOf(fleet));
  EXPECT_EQ(Beeps.load(), greetingBeeps + 2);
  EXPECT_TRUE(FormPrepareGame->StatusLine->text().startsWith(U("Так нельзя: корабль вышел бы за край поля.")));

  // Right clicks turn about the cell clicked: refused beside another ship,
  // taken where the ship is clear.
  QTest::mouseClick(Own(), Qt::RightButton, {}, Middle(1, 3));  // (1,3)-(3,3) would touch (4,3)
  EXPECT_EQ(OwnShips(), SetOf(fleet));
  EXPECT_EQ(Beeps.load(), greetingBeeps + 3);
  EXPECT_TRUE(FormPrepareGame->StatusLine->text().startsWith(U("Так нельзя: корабли не должны касаться")));
  QTest::mouseClick(Own(), Qt::RightButton, {}, Middle(7, 3));
  EXPECT_FALSE(FormPrepareGame->StatusLine->text().startsWith(U("Так нельзя"))) << "a turn taken ends the refusal";
  std::replace(fleet.begin(), fleet.end(), std::make_pair(7, 4), std::make_pair(8, 3));
  EXPECT_EQ(OwnShips(), SetOf(fleet));
  EXPECT_EQ(Beeps.load(), greetingBeeps + 3);

  // In the middle of a drag R turns the ship in the hand (here over the
  // bottom edge: refused) and Escape puts it back; the release then does nothing.
  QTest::mousePress(Own(), Qt::LeftButton, {}, Middle(2, 9));
  Key(Own(), Qt::Key_R);
  EXPECT_GT(ReddishPixels(Own()->grab().toImage(), 2, 10), 150);
  Key(Own(), Qt::Key_Escape);
  EXPECT_FALSE(FormPrepareGame->ShipHeld());
  QTest::mouseRelease(Own(), Qt::LeftButton, {}, Middle(2, 9));
  EXPECT_EQ(OwnShips(), SetOf(fleet));
  EXPECT_EQ(Beeps.load(), greetingBeeps + 3);

  // The keys: Tab from Cancel to the own board, whose cursor shows.
  FormPrepareGame->BitBtn1->setFocus();
  Key(FormPrepareGame->BitBtn1, Qt::Key_Tab);
  ASSERT_TRUE(Own()->hasFocus());
  EXPECT_EQ(Rgb(Own()->grab().toImage().pixel(1, 12)), CursorYellow);
  // The single at (3,7) picked up, moved two cells left, put down.
  CursorTo(Own(), 3, 7);
  Key(Own(), Qt::Key_Return);
  ASSERT_TRUE(FormPrepareGame->ShipHeld());
  Key(Own(), Qt::Key_Left, 2);
  EXPECT_EQ(FormPrepareGame->DescribeOwnCell(1, 7), U("А7: корабль поднят, сюда можно поставить"));
  Key(Own(), Qt::Key_Space);
  EXPECT_FALSE(FormPrepareGame->ShipHeld());
  std::replace(fleet.begin(), fleet.end(), std::make_pair(3, 7), std::make_pair(1, 7));
  EXPECT_EQ(OwnShips(), SetOf(fleet));
  // The two-cell ship (7,3)-(8,3) picked up by its end and turned: (8,2)
  // would touch the row above. Enter there is refused and keeps it in hand;
  // Escape puts it back.
  CursorTo(Own(), 8, 3);
  Key(Own(), Qt::Key_Return);
  Key(Own(), Qt::Key_R);
  EXPECT_GT(ReddishPixels(Own()->grab().toImage(), 8, 2), 150);
  const int beeps = Beeps.load();
  Key(Own(), Qt::Key_Return);
  EXPECT_TRUE(FormPrepareGame->ShipHeld());
  EXPECT_EQ(Beeps.load(), beeps + 1);
  Key(Own(), Qt::Key_Escape);
  EXPECT_FALSE(FormPrepareGame->ShipHeld());
  EXPECT_EQ(OwnShips(), SetOf(fleet));
  // Moved away by the arrows and Tab pressed: the ship goes back too.
  Key(Own(), Qt::Key_Return);
  Key(Own(), Qt::Key_Down, 2);
  Key(Own(), Qt::Key_Tab);
  EXPECT_FALSE(FormPrepareGame->ShipHeld());
  EXPECT_EQ(OwnShips(), SetOf(fleet));
  // Enter on water takes nothing, beeps, and never reaches the chat.
  Own()->setFocus();
  CursorTo(Own(), 9, 6);
  Key(Own(), Qt::Key_Return);
  EXPECT_FALSE(FormPrepareGame->ShipHeld());

  // Start sends exactly the fleet shown, and nothing went out before it.
  ASSERT_TRUE(FormPrepareGame->BitBtn2->isEnabled());
  QTest::mouseClick(FormPrepareGame->BitBtn2, Qt::LeftButton);
  ASSERT_EQ(peer.ReadText(), "MAP");
  const auto payload = peer.Read();
  ASSERT_TRUE(payload);
  TCellList sent;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      if ((*payload)[static_cast<std::size_t>((x - 1) * 10 + y - 1)] == sbsYes) sent.emplace_back(x, y);
  EXPECT_EQ(SetOf(sent), SetOf(fleet));
  EXPECT_TRUE(IsFleetLegal(MapOf(sent)));

  // From now on the fleet stays as it went out.
  QTest::mousePress(Own(), Qt::LeftButton, {}, Middle(1, 7));
  EXPECT_FALSE(FormPrepareGame->ShipHeld());
  QTest::mouseMove(Own(), Middle(3, 7));
  QTest::mouseRelease(Own(), Qt::LeftButton, {}, Middle(3, 7));
  QTest::mouseClick(Own(), Qt::RightButton, {}, Middle(2, 9));
  Own()->setFocus();
  CursorTo(Own(), 1, 7);
  Key(Own(), Qt::Key_Return);
  EXPECT_FALSE(FormPrepareGame->ShipHeld());
  EXPECT_EQ(OwnShips(), SetOf(fleet));
}

TEST_F(BoardHand, AGameIsPlayedWithTheKeyboardAlone) {
  TPeer peer;
  HostAndJoin(peer);
  Activate();
  ASSERT_EQ(FormPrepareGame->focusWidget(), FormPrepareGame->BitBtn1);
  QWidget* const cancel = FormPrepareGame->BitBtn1;

  // Alt and the caption's letter: Сгенерировать, then Начать. The captions
  // are as they were.
  AltLetter(cancel, u'С');
  ASSERT_TRUE(WaitFor([] { return FormPrepareGame->BitBtn2->isEnabled(); }));
  EXPECT_EQ(OwnShipCells().size(), 20u);
  const TCells own = OwnCells();
  AltLetter(cancel, u'Н');
  ASSERT_EQ(peer.ReadText(), "MAP");
  const auto payload = peer.Read();
  ASSERT_TRUE(payload);
  EXPECT_TRUE(std::equal(own.begin(), own.end(), payload->begin()));
  EXPECT_EQ(FormPrepareGame->BitBtn2->text(), U("Начать"));
  EXPECT_EQ(FormPrepareGame->BitBtn3->text(), U("Сгенерировать"));
  EXPECT_EQ(FormPrepareGame->BitBtn1->text(), U("Отмена"));

  ASSERT_TRUE(peer.SendMap(OpponentFleet()));
  ASSERT_TRUE(WaitFor([] { return Status().GameStarted; }));
  ASSERT_TRUE(WaitFor([] { return FormPrepareGame->width() == TFormPrepareGame::FullWidth; }));

  // Now in view, the opponent's board is the last stop of Tab: one Shift+Tab
  // from Cancel.
  ASSERT_EQ(FormPrepareGame->focusWidget(), cancel);
  Key(cancel, Qt::Key_Backtab);
  ASSERT_TRUE(Enemy()->hasFocus());
  EXPECT_EQ(Rgb(Enemy()->grab().toImage().pixel(1, 12)), CursorYellow) << "its cursor shows";

  // Enter and Space fire at the cursor's cell; a hit keeps the turn.
  Key(Enemy(), Qt::Key_Return);
  EXPECT_EQ(peer.ReadText(), "BOMB");
  auto bomb = peer.Read();
  ASSERT_TRUE(bomb);
  EXPECT_EQ(std::make_pair(int((*bomb)[0]), int((*bomb)[1])), std::make_pair(1, 1));
  CursorTo(Enemy(), 2, 1);
  Key(Enemy(), Qt::Key_Space);
  EXPECT_EQ(peer.ReadText(), "BOMB");
  bomb = peer.Read();
  EXPECT_EQ(std::make_pair(int((*bomb)[0]), int((*bomb)[1])), std::make_pair(2, 1));
  EXPECT_TRUE(Status().MyTurn);
  // A miss passes the turn; Enter then only beeps.
  CursorTo(Enemy(), 2, 2);
  Key(Enemy(), Qt::Key_Enter);
  EXPECT_EQ(peer.ReadText(), "BOMB");
  bomb = peer.Read();
  EXPECT_EQ(std::make_pair(int((*bomb)[0]), int((*bomb)[1])), std::make_pair(2, 2));
  EXPECT_FALSE(Status().MyTurn);
  QCoreApplication::processEvents();
  const int beeps = Beeps.load();
  CursorTo(Enemy(), 5, 5);
  Key(Enemy(), Qt::Key_Return);
  EXPECT_EQ(Beeps.load(), beeps + 1);

  // The opponent misses; the turn is back and the next Enter fires again.
  int wx = 1, wy = 1;
  while (OwnCells()[static_cast<std::size_t>((wx - 1) * 10 + wy - 1)] != sbsNone) ++wx;
  ASSERT_TRUE(peer.SendBomb(static_cast<std::uint8_t>(wx), static_cast<std::uint8_t>(wy)));
  ASSERT_TRUE(WaitFor([] { return Status().MyTurn; }));
  Key(Enemy(), Qt::Key_Return);
  EXPECT_EQ(peer.ReadText(), "BOMB") << "the cell (5,5), and no chat line before it";
  bomb = peer.Read();
  EXPECT_EQ(std::make_pair(int((*bomb)[0]), int((*bomb)[1])), std::make_pair(5, 5));

  // The send button's Alt+П: the chat line goes out.
  FormPrepareGame->Memo2->setPlainText(QStringLiteral("gg"));
  AltLetter(Enemy(), u'П');
  EXPECT_EQ(peer.ReadText(), "TEXT");
  EXPECT_EQ(peer.ReadText(), W("Петя: gg"));
  // And Alt+О asks before leaving a game in progress: "Нет" keeps it.
  TDialogScript script;
  script.Then(TDialogScript::Answer(U("Нет")));
  Enemy()->setFocus();
  AltLetter(Enemy(), u'О');
  ASSERT_TRUE(WaitFor([&] { return script.Done(); }));
  EXPECT_EQ(script.Seen().at(0).Label, U("Покинуть игру?"));
  EXPECT_TRUE(FormPrepareGame->isVisible());
}

TEST_F(BoardHand, TheLatinKeysUnderTheLettersPressTheButtonsToo) {
  TPeer peer;
  HostAndJoin(peer);
  Activate();
  Key(FormPrepareGame->BitBtn1, Qt::Key_C, 1, Qt::AltModifier);  // С of Сгенерировать
  ASSERT_TRUE(WaitFor([] { return FormPrepareGame->BitBtn2->isEnabled(); }));
  Key(FormPrepareGame->BitBtn1, Qt::Key_Y, 1, Qt::AltModifier);  // Н of Начать
  EXPECT_EQ(peer.ReadText(), "MAP");
  // A disabled button is not pressed by its keys.
  ASSERT_FALSE(FormPrepareGame->BitBtn3->isEnabled());
  const TCells sent = OwnCells();
  Key(FormPrepareGame->BitBtn1, Qt::Key_C, 1, Qt::AltModifier);
  AltLetter(FormPrepareGame->BitBtn1, u'С');
  // A shortcut that presses a button starts its animated click at once: a
  // disabled one is never down, so its click cannot come later either.
  EXPECT_FALSE(FormPrepareGame->BitBtn3->isDown());
  EXPECT_EQ(OwnCells(), sent);
}

// ---- screen readers -----------------------------------------------------------

// The cells each board announced as changed (a screen reader hears them as
// the cells' new names).
class TAnnouncements {
 public:
  TAnnouncements() {
    for (TBoardBox* board : {Own(), Enemy()})
      Links_.push_back(QObject::connect(board, &TBoardBox::CellChanged,
                                        [this, board](int x, int y) { Heard.push_back({board, x, y}); }));
  }
  ~TAnnouncements() {
    for (const auto& link : Links_) QObject::disconnect(link);
  }
  bool Has(TBoardBox* board, int x, int y) const {
    return std::any_of(Heard.begin(), Heard.end(),
                       [&](const THeard& h) { return h.Board == board && h.X == x && h.Y == y; });
  }
  struct THeard {
    TBoardBox* Board;
    int X, Y;
  };
  std::vector<THeard> Heard;

 private:
  std::vector<QMetaObject::Connection> Links_;
};

QString FocusedCellText(QWidget* board) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(board);
  QAccessibleInterface* focused = iface != nullptr ? iface->focusChild() : nullptr;
  return focused != nullptr ? focused->text(QAccessible::Name) : QString();
}

QString CellTextOf(TBoardBox* board, int x, int y) {
  QAccessibleInterface* cell = BoardCellInterface(board, x, y);
  return cell != nullptr ? cell->text(QAccessible::Name) : QString();
}

TEST_F(BoardHand, TheBoardsReadAloudThroughTheAccessibilityInterface) {
  TPeer peer;
  HostAndJoin(peer);
  Activate();
  GenerateKnownFleet();
  TAnnouncements heard;

  QAccessibleInterface* own = QAccessible::queryAccessibleInterface(Own());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->text(QAccessible::Name), U("Ваше поле"));
  EXPECT_FALSE(own->text(QAccessible::Description).isEmpty()) << "the keys are told";
  EXPECT_EQ(own->role(), QAccessible::Table);
  EXPECT_EQ(own->childCount(), 100);
  ASSERT_NE(own->tableInterface(), nullptr);
  EXPECT_EQ(own->tableInterface()->rowCount(), 10);
  EXPECT_EQ(own->tableInterface()->columnCount(), 10);
  QStringList columns;
  for (int c = 0; c < 10; ++c) columns << own->tableInterface()->columnDescription(c);
  EXPECT_EQ(columns.join(QString()), U("АБВГДЕЖЗИК"));
  QAccessibleInterface* d5 = own->tableInterface()->cellAt(4, 4);
  ASSERT_NE(d5, nullptr);
  EXPECT_EQ(d5->text(QAccessible::Name), U("Д5: вода"));
  EXPECT_EQ(d5->role(), QAccessible::Cell);
  EXPECT_EQ(own->indexOfChild(d5), BoardCellIndex(5, 5));
  EXPECT_EQ(d5->parent(), own);
  ASSERT_NE(d5->tableCellInterface(), nullptr);
  EXPECT_EQ(d5->tableCellInterface()->columnIndex(), 4);
  EXPECT_EQ(d5->tableCellInterface()->rowIndex(), 4);
  EXPECT_EQ(own->childAt(d5->rect().center().x(), d5->rect().center().y()), d5);
  EXPECT_EQ(CellTextOf(Own(), 10, 10), U("К10: корабль"));
  EXPECT_EQ(own->focusChild(), nullptr) << "no cursor without the focus";
  QAccessibleInterface* send = QAccessible::queryAccessibleInterface(FormPrepareGame->BitBtn4);
  EXPECT_EQ(send->text(QAccessible::Name), U("Послать")) << "the send button, which shows no text";

  // Tabbed to: the cursor's cell is the focused child, and moves with it.
  FormPrepareGame->BitBtn1->setFocus();
  Key(FormPrepareGame->BitBtn1, Qt::Key_Tab);
  EXPECT_EQ(FocusedCellText(Own()), U("А1: корабль"));
  Key(Own(), Qt::Key_Down);
  EXPECT_EQ(FocusedCellText(Own()), U("А2: вода"));
  EXPECT_TRUE(own->focusChild()->state().focused);
  EXPECT_FALSE(own->child(0)->state().focused);
  // A ship picked up: the cells where it would land say so.
  Own()->repaint();
  CursorTo(Own(), 3, 7);
  Key(Own(), Qt::Key_Return);
  Key(Own(), Qt::Key_Down);
  EXPECT_EQ(FocusedCellText(Own()), U("В8: корабль поднят, сюда можно поставить"));
  Key(Own(), Qt::Key_Right);
  EXPECT_EQ(FocusedCellText(Own()), U("Г8: корабль поднят, сюда нельзя"));
  EXPECT_TRUE(heard.Has(Own(), 4, 8));
  Key(Own(), Qt::Key_Escape);
  EXPECT_EQ(CellTextOf(Own(), 3, 7), U("В7: корабль"));

  // The game on, the opponent's board: "Поле противника", all unknown.
  QTest::mouseClick(FormPrepareGame->BitBtn2, Qt::LeftButton);
  ASSERT_EQ(peer.ReadText(), "MAP");
  ASSERT_TRUE(peer.Read());
  ASSERT_TRUE(peer.SendMap(OpponentFleet()));
  ASSERT_TRUE(WaitFor([] { return Status().GameStarted; }));
  ASSERT_TRUE(WaitFor([] { return FormPrepareGame->width() == TFormPrepareGame::FullWidth; }));
  QAccessibleInterface* enemy = QAccessible::queryAccessibleInterface(Enemy());
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(enemy->text(QAccessible::Name), U("Поле противника"));
  EXPECT_EQ(CellTextOf(Enemy(), 7, 2), U("Ж2: не открыта"));
  Enemy()->setFocus();
  Enemy()->repaint();  // as it is on the screen

  // Each shot's result is the new text of its cell, announced.
  const struct {
    int X, Y;
    const char* Text;
  } shots[] = {{5, 3, "Д3: ранен"}, {4, 5, "Г5: убит"}, {6, 7, "Е7: мимо"}};
  for (const auto& shot : shots) {
    heard.Heard.clear();
    CursorTo(Enemy(), shot.X, shot.Y);
    Key(Enemy(), Qt::Key_Return);
    EXPECT_EQ(peer.ReadText(), "BOMB");
    ASSERT_TRUE(peer.Read());
    EXPECT_EQ(FocusedCellText(Enemy()), U(shot.Text));
    EXPECT_TRUE(heard.Has(Enemy(), shot.X, shot.Y)) << shot.Text;
    if (shot.X == 4) {
      EXPECT_TRUE(heard.Has(Enemy(), 3, 4)) << "the water opened around the sunk ship";
    }
  }
  EXPECT_EQ(CellTextOf(Enemy(), 3, 4), U("В4: мимо")) << "opened around the sunk ship";
  EXPECT_EQ(CellTextOf(Enemy(), 6, 3), U("Е3: не открыта"));

  // The opponent's shot at the own board: announced on the own board's cell.
  heard.Heard.clear();
  ASSERT_TRUE(peer.SendBomb(1, 1));
  ASSERT_TRUE(WaitFor([] { return CellTextOf(Own(), 1, 1) == U("А1: ранен"); }));
  ASSERT_TRUE(WaitFor([&] { return heard.Has(Own(), 1, 1); }));
  EXPECT_EQ(heard.Heard.size(), 1u) << "that cell alone";
}

// ---- the scale of the screen ------------------------------------------------------

// Run at the screen's own scale, and again with QT_SCALE_FACTOR=2 (see
// CMakeLists.txt): the board has a device pixel for each of the screen's, and
// its grid lines stay one device pixel thin and unblended.
TEST_F(BoardHand, TheBoardsAreDrawnAtTheScreensPixelRatio) {
  FormPrepareGame->show();
  const qreal ratio = Own()->devicePixelRatio();
  if (qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2")) {
    EXPECT_EQ(ratio, 2.0);
  }
  RecordProperty("DevicePixelRatio", QString::number(ratio).toStdString());
  const QPixmap grabbed = Own()->grab();
  EXPECT_EQ(grabbed.devicePixelRatio(), ratio);
  const QImage board = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
  const int side = static_cast<int>(BoardPixels * ratio);
  ASSERT_EQ(board.size(), QSize(side, side));
  const QRgb fill = qRgb(0, 0, 136), green = qRgb(0, 136, 0);
  const int step = static_cast<int>(CellPixels * ratio);
  auto onLine = [&](int v) { return v > 0 && v % step == 0; };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const QRgb p = board.pixel(x, y);
      if (onLine(x) || onLine(y))
        ASSERT_TRUE(p == fill || p == green) << x << "," << y;
      else
        ASSERT_EQ(p, fill) << x << "," << y;
    }
}

}  // namespace
