// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game window's care for its player: chat text readable under any theme,
// the widened window kept on the screen, the focus back in the chat input
// after a send, Cancel that asks while a game is on, the winning shot drawn
// before the victory dialog, the opponent's fleet shown once a game ends,
// the quiet of the windows while nothing happens, and another round on the
// same connection ("Ещё раз").
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "AppTestKit.h"
#include "BoardBox.h"
#include "Main.h"
#include "Memo.h"
#include "PaintBox.h"
#include "HandOff.h"
#include "PrepareGame.h"
#include "Program.h"
#include "Session.h"
#include "Texts.h"
#include "UiText.h"
#include "WinFormUnit.h"

namespace {

using namespace apptest;

using GameWindow = AppTest;

// ---- helpers ------------------------------------------------------------------

double Luminance(const QColor& c) {
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Pixels of a chat field that stand out from its background: the text.
int TextPixels(TMemo* memo) {
  const QImage image = memo->viewport()->grab().toImage();
  const QColor background = memo->palette().color(QPalette::Base);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += Contrast(image.pixelColor(x, y), background) > 3.0;
  return n;
}

std::pair<int, int> ReadBomb(TPeer& peer) {
  EXPECT_EQ(peer.ReadText(), "BOMB");
  const auto payload = peer.Read();
  if (!payload) return {-1, -1};
  return {(*payload)[0], (*payload)[1]};
}

bool EnemyCellIs(int x, int y, TShipBlokState state) {
  std::lock_guard<std::mutex> lock(GameSession().MapLock());
  return GameSession().EnemyMap().Cell(x, y) == state;
}

// The middle pixel of a glyph, and of a cell on the opponent's board as shown.
QRgb GlyphMiddle(int glyph) {
  return QImage(QStringLiteral(":/glyphs/glyph%1.png").arg(glyph)).convertToFormat(QImage::Format_RGB32).pixel(12, 12);
}
QRgb CellMiddle(const QImage& board, int x, int y) { return board.pixel((x - 1) * 25 + 12, (y - 1) * 25 + 12); }

// The opponent's ship cells: hidden tiles during the game, and after it the
// bead of a ship afloat where none was hit, the hit bead where one was.
void ExpectEnemyShips(const QImage& board, bool revealed, const std::vector<std::pair<int, int>>& hit) {
  for (const auto& [x, y] : OpponentShipCells()) {
    const bool wasHit = std::find(hit.begin(), hit.end(), std::make_pair(x, y)) != hit.end();
    const int glyph = wasHit ? 2 : revealed ? 1 : 0;
    EXPECT_EQ(CellMiddle(board, x, y), GlyphMiddle(glyph)) << "ship cell " << x << "," << y;
  }
}

// The opponent's board painted with the game over: counts the paints that
// happen while the condition holds, as they happen (a grab would paint afresh).
class TPaintCounter {
 public:
  explicit TPaintCounter(std::function<bool()> when) : When_(std::move(when)) {
    Link_ = QObject::connect(FormPrepareGame->PaintBox2, &TPaintBox::Painted, [this] { Count += When_(); });
  }
  ~TPaintCounter() { QObject::disconnect(Link_); }
  int Count = 0;

 private:
  std::function<bool()> When_;
  QMetaObject::Connection Link_;
};

// ---- the chat fields under a theme -------------------------------------------

TEST_F(GameWindow, ChatTextContrastsWithItsFieldUnderLightAndDarkThemes) {
  const QPalette standard = QApplication::palette();
  QPalette dark = standard;
  dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
  dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
  dark.setColor(QPalette::ToolTipBase, QColor(0x2b, 0x2b, 0x2b));
  dark.setColor(QPalette::ToolTipText, QColor(0xe8, 0xe8, 0xe8));
  // A theme whose tooltips are light on a dark desktop, the other way round.
  QPalette mixed = dark;
  mixed.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
  mixed.setColor(QPalette::ToolTipText, QColor(0x10, 0x10, 0x10));

  FormPrepareGame->show();
  FormPrepareGame->Memo2->setPlainText(U("Привет!"));
  FormPrepareGame->Memo1->AppendLine(U("Игрок: Привет!"));
  const struct {
    const char* Name;
    QPalette Theme;
  } themes[] = {{"standard", standard}, {"dark", dark}, {"dark with light tooltips", mixed}, {"standard again", standard}};
  for (const auto& theme : themes) {
    SCOPED_TRACE(theme.Name);
    QApplication::setPalette(theme.Theme);
    QCoreApplication::processEvents();
    const QPalette log = FormPrepareGame->Memo1->palette();
    const QPalette input = FormPrepareGame->Memo2->palette();
    EXPECT_EQ(log.color(QPalette::Base), theme.Theme.color(QPalette::ToolTipBase));
    EXPECT_EQ(log.color(QPalette::Text), theme.Theme.color(QPalette::ToolTipText));
    EXPECT_EQ(input.color(QPalette::Base), QColor(Qt::white));
    EXPECT_GE(Contrast(log.color(QPalette::Base), log.color(QPalette::Text)), 4.5);
    EXPECT_GE(Contrast(input.color(QPalette::Base), input.color(QPalette::Text)), 4.5);
    // And on the screen: the letters stand out from the field.
    EXPECT_GT(TextPixels(FormPrepareGame->Memo1), 20);
    EXPECT_GT(TextPixels(FormPrepareGame->Memo2), 20);
  }
  QApplication::setPalette(standard);
}

// ---- the widened window on the screen ----------------------------------------

TEST(GameWindowPlace, MovesLeftJustEnoughButNotPastTheLeftEdge) {
  const struct {
    const char* What;
    QRect Frame, Area;
    QPoint Expected;
  } cases[] = {
      {"fits", QRect(100, 50, 852, 360), QRect(0, 0, 1024, 740), QPoint(100, 50)},
      {"touches the edge", QRect(172, 50, 852, 360), QRect(0, 0, 1024, 740), QPoint(172, 50)},
      {"one pixel over", QRect(173, 50, 852, 360), QRect(0, 0, 1024, 740), QPoint(172, 50)},
      {"far over", QRect(900, 50, 852, 360), QRect(0, 0, 1024, 740), QPoint(172, 50)},
      {"second screen", QRect(2000, 10, 852, 360), QRect(1280, 0, 1024, 768), QPoint(1452, 10)},
      {"screen narrower than the window", QRect(300, 0, 852, 360), QRect(0, 0, 800, 600), QPoint(0, 0)},
      {"area starts after a side panel", QRect(300, 0, 852, 360), QRect(64, 0, 800, 600), QPoint(64, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(TFormPrepareGame::PlaceOnScreen(c.Frame, c.Area), c.Expected) << c.What;
}

// Run on the offscreen platform's standard 800 x 600 screen, where the wide
// window cannot fit, and again on a 1024 x 768 one (see CMakeLists.txt).
TEST_F(GameWindow, WideningKeepsTheWindowOnTheScreen) {
  TPeer peer;
  HostAndJoin(peer);
  const QRect area = FormPrepareGame->screen()->availableGeometry();
  RecordProperty("ScreenWidth", area.width());
  const int frameExtra = FormPrepareGame->frameGeometry().width() - FormPrepareGame->width();
  const int wideFrame = TFormPrepareGame::FullWidth + frameExtra;
  // The narrow window with its frame 10 pixels short of the right edge.
  const int startX = area.right() + 1 - 10 - (TFormPrepareGame::NarrowWidth + frameExtra);
  FormPrepareGame->move(startX, area.top() + 20);
  ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->frameGeometry().x() == startX; }));

  ASSERT_TRUE(peer.SendMap(OpponentFleet()));
  ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->width() == TFormPrepareGame::FullWidth; }));
  QCoreApplication::processEvents();
  const QRect frame = FormPrepareGame->frameGeometry();
  EXPECT_EQ(frame.width(), wideFrame);
  EXPECT_EQ(frame.y(), area.top() + 20) << "only moved sideways";
  if (wideFrame <= area.width()) {
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " in " << area.width();
    EXPECT_EQ(frame.right(), area.right()) << "moved just enough";
  } else {
    EXPECT_EQ(frame.left(), area.left()) << "the left edge stays on the screen";
  }
}

// ---- the focus after a send ----------------------------------------------------

TEST_F(GameWindow, FocusGoesBackToTheInputAfterAClickOnSend) {
  TPeer peer;
  HostAndJoin(peer);
  TMemo& input = *FormPrepareGame->Memo2;
  for (const bool connected : {true, false}) {
    SCOPED_TRACE(connected ? "sent" : "not sent");
    if (!connected) {
      ASSERT_TRUE(peer.Send("EXIT"));
      ASSERT_TRUE(WaitFor([&] { return !GameSession().GameSocketOpen(); }));
    }
    input.setPlainText(U("раз"));
    input.moveCursor(QTextCursor::End);
    FormPrepareGame->BitBtn4->setFocus();
    QTest::mouseClick(FormPrepareGame->BitBtn4, Qt::LeftButton);
    if (connected) {
      EXPECT_EQ(peer.ReadText(), "TEXT");
      EXPECT_EQ(peer.ReadText(), W("Петя: раз"));
    }
    ASSERT_EQ(FormPrepareGame->focusWidget(), &input);
    // The next letters land in the input: after the sent line's text, or
    // after the text that could not go.
    TypeText(FormPrepareGame->focusWidget(), U("два"));
    EXPECT_EQ(input.Text(), connected ? U("два") : U("раздва"));
  }
}

// ---- Cancel ----------------------------------------------------------------------

TEST_F(GameWindow, CancelLeavesAtOnceWhileWaitingForAJoiner) {
  WriteFile("ini.txt", W("//\r\nПетя\r\n\r\n") + std::to_string(FreePort()) + "\r\n");
  {
    TDialogScript script;
    script.Then(TDialogScript::AcceptInput());
    QTest::mouseClick(FormMain->BitBtn1, Qt::LeftButton);
  }
  ASSERT_TRUE(FormPrepareGame->isVisible());
  ASSERT_TRUE(GameSession().Listening());
  TDialogScript none;
  QTest::keyClick(FormPrepareGame->focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(none.Seen().empty());
  EXPECT_FALSE(FormPrepareGame->isVisible());
  EXPECT_TRUE(FormMain->isVisible());
  EXPECT_FALSE(GameSession().Listening());
}

TEST_F(GameWindow, CancelAsksWhileConnectedAndAStrayKeyKeepsTheGame) {
  TPeer peer;
  HostAndJoin(peer);
  ASSERT_EQ(FormPrepareGame->focusWidget(), FormPrepareGame->BitBtn1);

  // Enter or Space on the focused Cancel, and the same key again at once:
  // the second lands on "Нет".
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "Space");
    TDialogScript script;
    script.Then([key](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      QStringList captions;
      for (QAbstractButton* b : box->buttons()) captions << b->text();
      captions.sort();
      EXPECT_EQ(captions, QStringList({U("Да"), U("Нет")}));
      ASSERT_NE(box->defaultButton(), nullptr);
      EXPECT_EQ(box->defaultButton()->text(), U("Нет"));
      QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, key);
    });
    FormPrepareGame->BitBtn1->setFocus();
    QTest::keyClick(FormPrepareGame->BitBtn1, key);
    ASSERT_TRUE(script.Done());
    ASSERT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(script.Seen()[0].Kind, "message");
    EXPECT_EQ(script.Seen()[0].Label, U("Покинуть игру?"));
    EXPECT_TRUE(FormPrepareGame->isVisible());
    EXPECT_TRUE(GameSession().GameSocketOpen());
  }

  // "Нет" clicked: still in the game, and nothing went to the opponent but
  // the chat line after it.
  {
    TDialogScript script;
    script.Then(TDialogScript::Answer(U("Нет")));
    QTest::mouseClick(FormPrepareGame->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(script.Done());
  }
  EXPECT_TRUE(FormPrepareGame->isVisible());
  FormPrepareGame->Memo2->setPlainText("still here");
  QTest::mouseClick(FormPrepareGame->BitBtn4, Qt::LeftButton);
  EXPECT_EQ(peer.ReadText(), "TEXT");
  EXPECT_EQ(peer.ReadText(), W("Петя: still here"));

  // Once the game has started it asks the same; "Да" leaves as before.
  StartGame(peer, true);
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
}

TEST_F(GameWindow, CancelLeavesAtOnceOnceTheOpponentIsGone) {
  for (const bool saidExit : {true, false}) {
    SCOPED_TRACE(saidExit ? "EXIT" : "connection dropped");
    TPeer peer;
    HostAndJoin(peer);
    StartGame(peer, saidExit);
    if (saidExit) {
      ASSERT_TRUE(peer.Send("EXIT"));
    } else {
      peer.Close();
    }
    ASSERT_TRUE(WaitFor([&] { return Status().Disconnected; }));
    TDialogScript none;
    QTest::mouseClick(FormPrepareGame->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(none.Seen().empty());
    EXPECT_FALSE(FormPrepareGame->isVisible());
    ASSERT_TRUE(WaitFor([&] { return !GameSession().NetworkThreadRunning(); }));
  }
}

// ---- the end of a game -----------------------------------------------------------

TEST_F(GameWindow, VictoryDrawsTheWinningShotFirstAndCancelLeavesAtOnce) {
  TPeer peer;
  HostAndJoin(peer);
  StartGame(peer, true);
  const auto ships = OpponentShipCells();
  const auto [lastX, lastY] = ships.back();
  // Paints of the opponent's board that show the winning shot.
  TPaintCounter withWinningShot([x = lastX, y = lastY] { return EnemyCellIs(x, y, sbsDead); });
  int paintsWhenShown = -1;
  TDialogScript script;
  script.Then([&](QWidget* dialog) {
    paintsWhenShown = withWinningShot.Count;
    TDialogScript::CloseVictory()(dialog);
  });
  for (const auto& [x, y] : ships) {
    ClickEnemyCell(x, y);
    ASSERT_EQ(ReadBomb(peer), std::make_pair(x, y));
  }
  ASSERT_TRUE(script.Done());
  EXPECT_GE(paintsWhenShown, 1) << "the board was not drawn before the dialog opened";

  // The board at the end: every ship hit, the water never fired at still
  // hidden, a miss still a dot.
  const QImage board = FormPrepareGame->PaintBox2->grab().toImage();
  ExpectEnemyShips(board, true, ships);
  EXPECT_EQ(CellMiddle(board, 10, 10), GlyphMiddle(0));
  EXPECT_EQ(CellMiddle(board, 10, 4), GlyphMiddle(3)) << "water around the last ship";

  // The game is over: Cancel leaves without a question.
  QTest::mouseClick(FormPrepareGame->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(script.Unexpected(), 0);
  EXPECT_EQ(peer.ReadText(), "EXIT");
  EXPECT_FALSE(FormPrepareGame->isVisible());
}

TEST_F(GameWindow, DefeatRevealsTheOpponentsFleetAndCancelLeavesAtOnce) {
  TPeer peer;
  HostAndJoin(peer);
  StartGame(peer, true);
  ClickEnemyCell(1, 1);  // a hit keeps the turn
  EXPECT_EQ(ReadBomb(peer), std::make_pair(1, 1));
  ClickEnemyCell(10, 10);  // a miss passes it
  EXPECT_EQ(ReadBomb(peer), std::make_pair(10, 10));
  ASSERT_FALSE(Status().MyTurn);

  // During the game the fleet stays hidden.
  ExpectEnemyShips(FormPrepareGame->PaintBox2->grab().toImage(), false, {{1, 1}});

  TPaintCounter revealed([] { return FormPrepareGame->GameOver(); });
  for (const auto& [x, y] : OwnShipCells()) {
    ASSERT_TRUE(peer.SendBomb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)));
  }
  ASSERT_TRUE(WaitFor([&] { return revealed.Count > 0; })) << "the opponent's board was not drawn at the end";
  ASSERT_TRUE(WaitFor([&] { return LogLines().last().startsWith(U("Хреновый")); }));
  const QImage board = FormPrepareGame->PaintBox2->grab().toImage();
  ExpectEnemyShips(board, true, {{1, 1}});
  EXPECT_EQ(CellMiddle(board, 10, 10), GlyphMiddle(3));
  EXPECT_EQ(CellMiddle(board, 5, 7), GlyphMiddle(0)) << "water never fired at stays hidden";

  {
    TDialogScript none;
    QTest::mouseClick(FormPrepareGame->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(none.Seen().empty());
  }
  EXPECT_EQ(peer.ReadText(), "EXIT");
  EXPECT_FALSE(FormPrepareGame->isVisible());
  ASSERT_TRUE(WaitFor([&] { return !GameSession().NetworkThreadRunning(); }));

  // The next game is not over, though the own board of the lost game is
  // still there until Generate: Cancel asks; and its fleet is hidden again.
  TPeer next;
  HostAndJoin(next, "Петя", "Второй");
  EXPECT_FALSE(FormPrepareGame->GameOver());
  {
    TDialogScript script;
    script.Then(TDialogScript::Answer(U("Нет")));
    QTest::mouseClick(FormPrepareGame->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(script.Seen().size(), 1u);
  }
  QTest::mouseClick(FormPrepareGame->BitBtn3, Qt::LeftButton);  // Generate
  ASSERT_TRUE(next.SendMap(OpponentFleet()));
  ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->width() == TFormPrepareGame::FullWidth; }));
  EXPECT_FALSE(FormPrepareGame->GameOver());
  ExpectEnemyShips(FormPrepareGame->PaintBox2->grab().toImage(), false, {});
}

// ---- quiet while nothing happens --------------------------------------------------

// The objects of every window (the widgets and what they hold, such as a text
// field's caret) that have a timer running: each would wake the processor.
QStringList RunningTimers() {
  QStringList running;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  for (QWidget* widget : QApplication::allWidgets()) {
    QList<QObject*> objects = widget->findChildren<QObject*>(Qt::FindDirectChildrenOnly);
    objects.prepend(widget);
    for (QObject* object : objects) {
      if (!dispatcher->registeredTimers(object).isEmpty()) {
        running << QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') + object->objectName();
      }
    }
  }
  running.removeDuplicates();
  return running;
}

// Counts the events of one kind that reach an object.
class TEventCounter : public QObject {
 public:
  TEventCounter(QObject* watched, QEvent::Type type) : Type_(type) { watched->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    Count += event->type() == Type_;
    return false;
  }

 private:
  QEvent::Type Type_;
};

bool Idle() { return RunningTimers().isEmpty(); }

TEST_F(GameWindow, NoTimerRunsWhileNothingHappens) {
  // The main window.
  ASSERT_TRUE(FormMain->isVisible());
  EXPECT_TRUE(WaitFor(Idle)) << RunningTimers().join(u',').toStdString();

  // A host waiting for a joiner, then a joiner that says nothing more: the
  // window's own tick comes once after it opens, and then nothing runs.
  TPeer peer;
  HostAndJoin(peer);
  EXPECT_TRUE(WaitFor(Idle)) << RunningTimers().join(u',').toStdString();

  // A shot keeps the turn: the crosshair comes back at the tick, and then
  // nothing runs again.
  StartGame(peer, true);
  ClickEnemyCell(1, 1);
  ASSERT_EQ(ReadBomb(peer), std::make_pair(1, 1));
  EXPECT_EQ(FormPrepareGame->PaintBox2->cursor().shape(), Qt::WaitCursor);
  EXPECT_TRUE(FormPrepareGame->Timer1->isActive());
  ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->PaintBox2->cursor().shape() == Qt::CrossCursor; }));
  FormPrepareGame->BitBtn1->setFocus();
  EXPECT_TRUE(WaitFor(Idle)) << RunningTimers().join(u',').toStdString();
}

TEST_F(GameWindow, TheCaretStopsBlinkingUntilTheFieldIsUsedAgain) {
  TPeer peer;
  HostAndJoin(peer);
  FormPrepareGame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FormPrepareGame));
  QStyleHints* hints = QGuiApplication::styleHints();
  const int flashTime = hints->cursorFlashTime();
  ASSERT_GT(flashTime, 0) << "the platform's caret blinks";

  TMemo& input = *FormPrepareGame->Memo2;
  input.SetBlinkTimeout(50);
  input.setFocus();
  ASSERT_TRUE(WaitFor([&] { return input.hasFocus(); }));
  EXPECT_FALSE(RunningTimers().isEmpty()) << "the caret blinks";
  // Nothing typed for a while: the caret stays shown, and nothing runs.
  ASSERT_TRUE(WaitFor([&] { return !input.CaretBlinking(); }));
  EXPECT_EQ(hints->cursorFlashTime(), 0);
  EXPECT_TRUE(WaitFor(Idle)) << RunningTimers().join(u',').toStdString();

  // A key blinks it again; so does a click, after it stopped once more.
  TypeText(&input, U("й"));
  EXPECT_TRUE(input.CaretBlinking());
  EXPECT_EQ(hints->cursorFlashTime(), flashTime);
  ASSERT_TRUE(WaitFor([&] { return !input.CaretBlinking(); }));
  QTest::mouseClick(input.viewport(), Qt::LeftButton);
  EXPECT_TRUE(input.CaretBlinking());

  // Stopped, and the focus goes elsewhere: every other field blinks as usual.
  ASSERT_TRUE(WaitFor([&] { return !input.CaretBlinking(); }));
  FormPrepareGame->BitBtn1->setFocus();
  EXPECT_EQ(hints->cursorFlashTime(), flashTime);
  EXPECT_TRUE(input.CaretBlinking());
  input.SetBlinkTimeout(TMemo::BlinkTimeoutMs);
}

TEST_F(GameWindow, WakesFromAnotherThreadComeTogetherAndGoWithTheWindow) {
  // The opponent's fleet is here; a window of its own, hidden, on the
  // program's session.
  TPeer peer;
  HostAndJoin(peer);
  ASSERT_TRUE(peer.SendMap(OpponentFleet()));
  ASSERT_TRUE(testsupport::WaitUntil([] { return Status().OpponentReady; }));
  auto window = std::make_unique<TFormPrepareGame>(GameSession());
  window->FormShow();  // narrow, the game not begun
  window->Timer1->stop();
  // The runs come to the window's hand-off, its child.
  auto* handOff = window->findChild<THandOff*>();
  ASSERT_NE(handOff, nullptr);
  TEventCounter runs(handOff, QEvent::MetaCall);

  std::thread([&] {
    for (int i = 0; i < 1000; ++i) window->Wake();
  }).join();
  EXPECT_EQ(window->width(), TFormPrepareGame::NarrowWidth) << "nothing runs outside the event loop";
  QCoreApplication::processEvents();
  EXPECT_EQ(runs.Count, 1) << "one run takes every wake that came before it";
  EXPECT_EQ(window->width(), TFormPrepareGame::FullWidth) << "the run is the timer step";

  std::thread([&] { window->Wake(); }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(runs.Count, 2) << "a wake after a run is a new run";

  // A wake still queued when the window goes goes with it (a sanitizer
  // build catches a run on the freed window).
  std::thread([&] { window->Wake(); }).join();
  window.reset();
  QCoreApplication::processEvents();
}

// ---- another round ----------------------------------------------------------------

// "Ещё раз" shows only after a game with a winner while the opponent is
// there. After a win the player offers first, after a loss the opponent
// does; either way, once both have offered, the window shows the new round
// as when it was opened (narrow, Generate on, Start off, empty boards), the
// chat log keeps the old lines and tells the score and who fires first, and
// the round is played as the first was, the loser firing first.
TEST_F(GameWindow, AnotherRoundAfterAWinOrALossStartsOnceBothOffer) {
  for (const bool won : {true, false}) {
    SCOPED_TRACE(won ? "won" : "lost");
    TPeer peer;
    HostAndJoin(peer);
    EXPECT_FALSE(FormPrepareGame->BitBtn5->isVisible());
    StartGame(peer, true);
    const TCells sent = OwnCells();
    EXPECT_FALSE(FormPrepareGame->BitBtn5->isVisible()) << "not during a game";
    if (won) {
      TDialogScript script;
      script.Then(TDialogScript::CloseVictory());
      for (const auto& [x, y] : OpponentShipCells()) {
        ClickEnemyCell(x, y);
        ASSERT_EQ(ReadBomb(peer), std::make_pair(x, y));
      }
      ASSERT_TRUE(script.Done());
    } else {
      ClickEnemyCell(10, 10);  // a miss passes the turn
      ASSERT_EQ(ReadBomb(peer), std::make_pair(10, 10));
      for (const auto& [x, y] : OwnShipCells())
        ASSERT_TRUE(peer.SendBomb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)));
      ASSERT_TRUE(WaitFor([&] { return LogLines().last().startsWith(U("Хреновый")); }));
    }
    ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->BitBtn5->isVisible(); }));
    const QRect place = FormPrepareGame->BitBtn5->geometry();
    EXPECT_EQ(place.top(), 288);
    EXPECT_EQ(place.height(), 30);
    EXPECT_GE(place.left(), 576);
    EXPECT_LE(place.right(), 842);
    EXPECT_EQ(FormPrepareGame->BitBtn5->text(), U("Ещё раз"));
    EXPECT_FALSE(FormPrepareGame->BitBtn5->icon().isNull());
    const QStringList oldLog = LogLines();
    const qsizetype oldLines = oldLog.size();

    const QString score = won ? U("Новая партия. Счёт 1:0, первым стреляет оппонент.")
                              : U("Новая партия. Счёт 0:1, вы стреляете первым.");
    if (won) {
      QTest::mouseClick(FormPrepareGame->BitBtn5, Qt::LeftButton);
      EXPECT_EQ(peer.ReadText(), "AGAIN");
      EXPECT_EQ(LogLines().last(), U("Предлагаем сыграть ещё раз..."));
      EXPECT_FALSE(FormPrepareGame->BitBtn5->isVisible()) << "one offer";
      EXPECT_EQ(FormPrepareGame->width(), TFormPrepareGame::FullWidth) << "the round waits for the opponent";
      ASSERT_TRUE(peer.Send("AGAIN"));
      ASSERT_TRUE(WaitFor([&] { return LogLines().last() == score; }));
      EXPECT_EQ(LogLines().mid(oldLines),
                (QStringList{U("Предлагаем сыграть ещё раз..."), U("Оппонент предлагает сыграть ещё раз."), score}));
    } else {
      const int beeps = Beeps.load();
      ASSERT_TRUE(peer.Send("AGAIN"));
      ASSERT_TRUE(WaitFor([&] { return LogLines().last() == U("Оппонент предлагает сыграть ещё раз."); }));
      EXPECT_GT(Beeps.load(), beeps) << "an incoming line beeps";
      EXPECT_TRUE(FormPrepareGame->BitBtn5->isVisible());
      QTest::mouseClick(FormPrepareGame->BitBtn5, Qt::LeftButton);
      EXPECT_EQ(peer.ReadText(), "AGAIN");
      EXPECT_EQ(LogLines().mid(oldLines),
                (QStringList{U("Оппонент предлагает сыграть ещё раз."), U("Предлагаем сыграть ещё раз..."), score}));
    }
    // The new round as the window shows it.
    EXPECT_EQ(LogLines().mid(0, oldLines), oldLog) << "the log is kept";
    EXPECT_EQ(FormPrepareGame->width(), TFormPrepareGame::NarrowWidth);
    EXPECT_TRUE(FormPrepareGame->BitBtn3->isEnabled());
    EXPECT_FALSE(FormPrepareGame->BitBtn5->isVisible());
    EXPECT_FALSE(Status().OpponentReady || Status().MapSent || Status().GameStarted);
    // The fleet of the last round stands again, whole, as it was sent; Start
    // may send it as it is.
    EXPECT_EQ(OwnCells(), sent) << "the last fleet, without its hits";
    EXPECT_TRUE(FormPrepareGame->BitBtn2->isEnabled());
    EXPECT_EQ(Status().MyTurn, !won) << "the loser fires first";
    EXPECT_FALSE(FormPrepareGame->GameOver());

    // Round 2 is played as the first: both fleets, the loser's first shot.
    StartGame(peer, false);
    if (won) {
      // The opponent misses at the first water cell of the new fleet.
      const auto ships = OwnShipCells();
      std::uint8_t y = 1;
      while (std::find(ships.begin(), ships.end(), std::make_pair(1, int{y})) != ships.end()) ++y;
      const int beeps = Beeps.load();
      ASSERT_TRUE(peer.SendBomb(1, y));
      ASSERT_TRUE(WaitFor([&] { return Status().MyTurn && Beeps.load() > beeps; }));
    }
    ClickEnemyCell(1, 1);
    EXPECT_EQ(ReadBomb(peer), std::make_pair(1, 1));
    EXPECT_TRUE(EnemyCellIs(1, 1, sbsDead));

    // Cancel leaves at once only once a game is over; this one is on.
    TDialogScript script;
    script.Then(TDialogScript::Answer(U("Да")));
    QTest::mouseClick(FormPrepareGame->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(script.Seen().size(), 1u);
    EXPECT_EQ(peer.ReadText(), "EXIT");
    ASSERT_TRUE(WaitFor([&] { return !GameSession().NetworkThreadRunning(); }));
  }
}

// No "Ещё раз" once the opponent has left, or the connection has broken,
// after a game with a winner; and a new game on a new connection starts at
// round 1 again, the host firing first.
TEST_F(GameWindow, NoAnotherRoundOnceTheOpponentIsGone) {
  for (const bool saidExit : {true, false}) {
    SCOPED_TRACE(saidExit ? "EXIT" : "broken");
    TPeer peer;
    HostAndJoin(peer);
    StartGame(peer, true);
    {
      TDialogScript script;
      script.Then(TDialogScript::CloseVictory());
      for (const auto& [x, y] : OpponentShipCells()) {
        ClickEnemyCell(x, y);
        ASSERT_EQ(ReadBomb(peer), std::make_pair(x, y));
      }
    }
    ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->BitBtn5->isVisible(); }));
    if (saidExit) {
      ASSERT_TRUE(peer.Send("EXIT"));
    } else {
      peer.Close();
    }
    ASSERT_TRUE(WaitFor([&] { return !FormPrepareGame->BitBtn5->isVisible(); }));
    ASSERT_TRUE(WaitFor([&] { return Status().Disconnected; }));
    QTest::mouseClick(FormPrepareGame->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !GameSession().NetworkThreadRunning(); }));
  }
  TPeer next;
  HostAndJoin(next);
  EXPECT_EQ(GameSession().Round(), 1);
  EXPECT_TRUE(Status().MyTurn);
  EXPECT_FALSE(FormPrepareGame->BitBtn5->isVisible());
}

// ---- a broken connection between two copies of the game ---------------------------

// Hosts from the main window, as «Петя» on a free port.
void HostAsPetya() {
  WriteFile("ini.txt", W((std::string("//\r\nПетя\r\n\r\n") + std::to_string(FreePort()) + "\r\n").c_str()));
  {
    TDialogScript script;
    script.Then(TDialogScript::AcceptInput(U("Петя")));
    QTest::mouseClick(FormMain->BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(script.Done());
  }
}

// Another copy of the game (a session of this process) joins the window's game as «Ёж».
bool JoinAsEzh(TSession& opponent) {
  opponent.SetPlayerName(W("Ёж"));
  opponent.SetPeerAddress("127.0.0.1");
  opponent.SetPort(GameSession().ListeningPort());
  return opponent.ConnectToServer();
}

// Another copy's session in this process, closed when the test ends.
struct TOpponent {
  TSession Session;
  ~TOpponent() { Session.CloseConnections(); }
  // Takes its chat-log lines, as its window would.
  void Drain() {
    while (Session.TakeChatLine([](const std::string&) {})) {
    }
  }
};

// The opponent is another copy of the game (fair play, so a break is waited
// out) and vanishes without a word: the chat log and the status line say
// the game waits and how long, nobody may aim, and once the wait is over
// the game ends as a lost connection.
TEST_F(GameWindow, AVanishedOpponentOfTheSameProgramIsWaitedForThenLost) {
  const TNetBounds saved = GameSession().Bounds();
  TNetBounds shortWait = saved;
  shortWait.Resume = std::chrono::milliseconds(1500);
  GameSession().SetBounds(shortWait);
  struct TRestore {
    TNetBounds Bounds;
    ~TRestore() { GameSession().SetBounds(Bounds); }
  } restore{saved};

  ASSERT_NO_FATAL_FAILURE(HostAsPetya());
  TSession opponent;
  std::atomic<bool> stop{false};
  std::thread taker([&] {  // the opponent's chat log, taken as its window would
    while (!stop) {
      opponent.TakeChatLine([](const std::string&) {});
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  struct TJoin {
    std::atomic<bool>& Stop;
    std::thread& Thread;
    TSession& Opponent;
    ~TJoin() {
      Opponent.CloseConnections();
      Stop = true;
      Thread.join();
    }
  } join{stop, taker, opponent};
  ASSERT_TRUE(JoinAsEzh(opponent));
  ASSERT_TRUE(WaitFor([&] { return GameSession().PlayMode() == TPlayMode::Fair; }));
  QTest::mouseClick(FormPrepareGame->BitBtn3, Qt::LeftButton);  // Generate
  QTest::mouseClick(FormPrepareGame->BitBtn2, Qt::LeftButton);  // Start
  ASSERT_TRUE(opponent.Generate(5));
  ASSERT_TRUE(opponent.PressStart().Sent);
  ASSERT_TRUE(WaitFor([&] { return Status().GameStarted && GameSession().Resumable(); }));
  ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->PaintBox2->cursor().shape() == Qt::CrossCursor; }))
      << "the host fires first";

  opponent.CloseConnections();
  ASSERT_TRUE(WaitFor([&] {
    return FormPrepareGame->StatusLine->text() ==
           U("Связь с оппонентом прервалась, ждём её восстановления: осталось 0:10. Игра ждёт на том же месте; "
             "«Отмена» — выход.");
  })) << FormPrepareGame->StatusLine->text().toStdString();
  EXPECT_TRUE(WaitFor([&] { return LogLines().contains(ToUi(Texts::ConnectionBroken(2))); }));
  EXPECT_EQ(FormPrepareGame->PaintBox2->cursor().shape(), Qt::WaitCursor) << "nobody fires meanwhile";
  EXPECT_FALSE(GameSession().MayFire());

  ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->StatusLine->text().startsWith(U("Связь с оппонентом потеряна.")); }))
      << FormPrepareGame->StatusLine->text().toStdString();
  // The chat log's line comes through the mailbox, after the event.
  EXPECT_TRUE(WaitFor([&] { return LogLines().contains(U("Связь с оппонентом потеряна.")); }));
  TDialogScript none;
  QTest::mouseClick(FormPrepareGame->BitBtn1, Qt::LeftButton);
  EXPECT_TRUE(none.Seen().empty()) << "nothing at stake any more: Cancel leaves at once";
}


// ---- fair play against another copy of the game ------------------------------

// In a fair game the opponent's answer resolves the player's shot after the
// click: when the answer of a sinking comes, the board shows the ship sunk
// and the water around it opened as the status line says it, with no click
// needed. The opponent's network thread is held in its mailbox while the
// shot is clicked, so the answer surely comes after the click.
// The mark beside «Звук» says how the game is played: nothing while the
// host waits, «Честная игра» against another copy of Velmora, and that the
// opponent's program sees the fleet against a copy that speaks only the
// original protocol (to a screen reader too).
TEST_F(GameWindow, TheMarkSaysWhetherTheGameIsFair) {
  {
    SCOPED_TRACE("the original protocol");
    ASSERT_NO_FATAL_FAILURE(HostAsPetya());
    EXPECT_TRUE(FormPrepareGame->FairMark->text().isEmpty()) << "nobody there yet";
    TPeer peer;
    ASSERT_TRUE(peer.ConnectToGame());
    ASSERT_TRUE(peer.Greet(W("Игрок")));
    ASSERT_TRUE(WaitFor([] { return FormPrepareGame->FairMark->text() == U("Обычная игра: соперник видит ваш флот"); }))
        << FormPrepareGame->FairMark->text().toStdString();
    EXPECT_TRUE(FormPrepareGame->FairMark->accessibleName().contains(U("видит ваш флот")));
    GameSession().SendExit();
    GameSession().CloseConnections();
  }
  {
    SCOPED_TRACE("fair");
    ASSERT_NO_FATAL_FAILURE(HostAsPetya());
    TOpponent opponent;
    ASSERT_TRUE(JoinAsEzh(opponent.Session));
    ASSERT_TRUE(WaitFor([&] {
      opponent.Drain();
      return FormPrepareGame->FairMark->text() == U("Честная игра");
    })) << FormPrepareGame->FairMark->text().toStdString();
  }
}

TEST_F(GameWindow, AFairSinkingIsShownOnTheBoardAsTheStatusLineTellsIt) {
  ASSERT_NO_FATAL_FAILURE(HostAsPetya());
  TOpponent other;
  TSession& opponent = other.Session;
  const auto drain = [&] { other.Drain(); };
  ASSERT_TRUE(JoinAsEzh(opponent));
  ASSERT_TRUE(WaitFor([&] {
    drain();
    return GameSession().PlayMode() == TPlayMode::Fair;
  }));
  QTest::mouseClick(FormPrepareGame->BitBtn3, Qt::LeftButton);  // Generate
  QTest::mouseClick(FormPrepareGame->BitBtn2, Qt::LeftButton);  // Start
  ASSERT_TRUE(opponent.Generate(5));
  ASSERT_TRUE(opponent.PressStart().Sent);
  ASSERT_TRUE(WaitFor([&] {
    drain();
    return Status().GameStarted && opponent.GameStarted() && !opponent.LinePending() &&
           FormPrepareGame->PaintBox2->cursor().shape() == Qt::CrossCursor;
  }));
  // A ship of one cell of the opponent's.
  int sx = 0, sy = 0;
  {
    std::lock_guard<std::mutex> lock(opponent.MapLock());
    const TGameMap& fleet = opponent.OwnMap();
    const auto ship = [&](int x, int y) { return OnBoard(x, y) && fleet.Cell(x, y) == sbsYes; };
    for (int x = 1; x <= BoardSize && sx == 0; ++x)
      for (int y = 1; y <= BoardSize && sx == 0; ++y)
        if (ship(x, y) && !ship(x - 1, y) && !ship(x + 1, y) && !ship(x, y - 1) && !ship(x, y + 1)) sx = x, sy = y;
  }
  ASSERT_NE(sx, 0);

  TCellStates drawn{};
  drawn.fill(TCellState::Unknown);
  const QMetaObject::Connection watch =
      QObject::connect(FormPrepareGame->PaintBox2, &TBoardBox::CellChanged, [&drawn](int x, int y) {
        const auto i = static_cast<std::size_t>(BoardCellIndex(x, y));
        drawn[i] = FormPrepareGame->PaintBox2->ReadCells()[i];
      });
  // The opponent's thread waits in its mailbox with a chat line.
  ASSERT_TRUE(GameSession().SendChat("wait").Sent);
  ASSERT_TRUE(WaitFor([&] { return opponent.LinePending(); }));
  ClickEnemyCell(sx, sy);
  EXPECT_FALSE(FormPrepareGame->StatusLine->text().contains(U("потоплен")));
  drain();  // the opponent reads the shot and answers it
  ASSERT_TRUE(WaitFor([&] { return FormPrepareGame->StatusLine->text().contains(U("корабль потоплен")); }))
      << FormPrepareGame->StatusLine->text().toStdString();
  QObject::disconnect(watch);
  const TCellStates shown = FormPrepareGame->PaintBox2->ReadCells();
  int lagging = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) lagging += drawn[i] != shown[i];
  EXPECT_EQ(lagging, 0) << "cells of the board lag behind the words";
  EXPECT_NE(shown[static_cast<std::size_t>(BoardCellIndex(sx, sy))], TCellState::Unknown);
}

}  // namespace
