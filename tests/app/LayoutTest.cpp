// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The three windows as laid out: captions, client sizes, control positions,
// texts, icons, tab order, title-bar buttons, stay-on-top; the chat input's
// limit; the text boundary; the refused close and the default button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "AppTestKit.h"
#include "Program.h"
#include "Main.h"
#include "Memo.h"
#include "PaintBox.h"
#include "PrepareGame.h"
#include "UiText.h"
#include "WinFormUnit.h"

namespace {

using apptest::GameSession;
using apptest::U;
using apptest::TypeText;
using apptest::W;

struct TPlace {
  QWidget* Widget;
  int Left, Top, Width, Height;
  const char* Text;  // nullptr: not a text control
};

void ExpectPlaces(const std::vector<TPlace>& places) {
  for (const TPlace& p : places) {
    SCOPED_TRACE(p.Widget->objectName().toStdString());
    EXPECT_EQ(p.Widget->geometry(), QRect(p.Left, p.Top, p.Width, p.Height));
    if (p.Text == nullptr) continue;
    if (auto* button = qobject_cast<QPushButton*>(p.Widget)) {
      EXPECT_EQ(button->text(), U(p.Text));
    }
    if (auto* label = qobject_cast<QLabel*>(p.Widget)) {
      EXPECT_EQ(label->text(), U(p.Text));
    }
  }
}

// The focusable controls in the order Tab visits them, from `first`.
std::vector<QWidget*> TabChain(QWidget* first, int count) {
  std::vector<QWidget*> chain{first};
  QWidget* w = first;
  while (static_cast<int>(chain.size()) < count) {
    w = w->nextInFocusChain();
    if (w == first) break;
    // A hidden widget is no stop of Tab.
    if ((w->focusPolicy() & Qt::TabFocus) && !w->isHidden()) chain.push_back(w);
  }
  return chain;
}

void ExpectTitleBar(QWidget* window, bool minimise, bool stayOnTop) {
  const Qt::WindowFlags f = window->windowFlags();
  EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
  EXPECT_EQ(bool(f & Qt::WindowMinimizeButtonHint), minimise);
  EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(bool(f & Qt::WindowStaysOnTopHint), stayOnTop);
  EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
}

TEST(Layout, MainWindow) {
  TFormMain& f = *FormMain;
  EXPECT_EQ(f.windowTitle(), "Velmora");
  // One row taller than the three buttons need, for the computer game's.
  EXPECT_EQ(f.size(), QSize(499, 376));
  ExpectTitleBar(&f, true, false);
  ExpectPlaces({{f.Image1, 0, 0, 505, 288, nullptr},
                {f.BitBtn1, 16, 296, 133, 30, "Предложить поиграть"},
                {f.BitBtn2, 192, 296, 128, 30, "Войти в игру"},
                {f.BitBtn3, 352, 296, 133, 30, "Выйти"},
                {f.BitBtn4, 16, 334, 183, 30, "Играть с компьютером"}});
  EXPECT_EQ(f.Image1->pixmap().size(), QSize(500, 286)) << "the splash picture";
  EXPECT_TRUE(f.BitBtn1->icon().isNull());
  EXPECT_FALSE(f.BitBtn2->icon().isNull());
  EXPECT_FALSE(f.BitBtn3->icon().isNull());
  EXPECT_EQ(TabChain(f.BitBtn1, 4), (std::vector<QWidget*>{f.BitBtn1, f.BitBtn2, f.BitBtn3, f.BitBtn4}));

  f.show();
  EXPECT_EQ(f.focusWidget(), f.BitBtn1);
  f.hide();
}

TEST(Layout, GameWindow) {
  TFormPrepareGame f(GameSession());  // a fresh one, with the texts it starts with
  EXPECT_EQ(f.windowTitle(), U("Новая игра"));
  ExpectTitleBar(&f, true, true);
  ExpectPlaces({{f.BitBtn1, 440, 288, 123, 30, "Отмена"},
                {f.Panel1, 8, 8, 266, 266, nullptr},
                {f.PaintBox1, 8, 8, 250, 250, nullptr},
                {f.BitBtn2, 224, 288, 144, 30, "Начать"},
                {f.BitBtn3, 16, 288, 136, 30, "Сгенерировать"},
                {f.Memo2, 280, 222, 256, 50, nullptr},
                {f.BitBtn4, 539, 222, 29, 48, ""},
                {f.Memo1, 280, 24, 288, 192, nullptr},
                {f.Panel2, 576, 8, 266, 266, nullptr},
                {f.PaintBox2, 8, 8, 250, 250, nullptr}});
  // The label is as wide as its text needs, and never narrower than 68 pixels.
  EXPECT_EQ(f.Label1->text(), U("Игровой чат:"));
  EXPECT_EQ(f.Label1->pos(), QPoint(280, 8));
  EXPECT_EQ(f.Label1->height(), 14);
  EXPECT_GE(f.Label1->width(), std::max(68, f.Label1->sizeHint().width()));
  EXPECT_EQ(f.PaintBox1->parentWidget(), f.Panel1);
  EXPECT_EQ(f.PaintBox2->parentWidget(), f.Panel2);
  for (QFrame* panel : {f.Panel1, f.Panel2}) {
    EXPECT_EQ(panel->frameShape(), QFrame::Panel);
    EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
  }
  for (QPushButton* b : {f.BitBtn1, f.BitBtn2, f.BitBtn3, f.BitBtn4}) EXPECT_FALSE(b->icon().isNull());
  EXPECT_FALSE(f.BitBtn2->isEnabled());
  EXPECT_TRUE(f.BitBtn4->isDefault());
  EXPECT_EQ(f.Memo2->Text(), U("Привет!"));
  EXPECT_EQ(f.Memo2->MaxLength(), 255);
  EXPECT_TRUE(f.Memo1->isReadOnly());
  EXPECT_EQ(f.Memo1->Text(), "");
  for (TMemo* m : {f.Memo1, f.Memo2}) {
    EXPECT_EQ(m->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(m->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  }
  EXPECT_EQ(f.Memo1->palette().color(QPalette::Base), f.palette().color(QPalette::ToolTipBase));
  EXPECT_EQ(f.Memo2->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(f.PaintBox2->cursor().shape(), Qt::CrossCursor);
  // One tick when the window's own events ask for it; idle otherwise.
  EXPECT_EQ(f.Timer1->interval(), 100);
  EXPECT_TRUE(f.Timer1->isSingleShot());
  EXPECT_FALSE(f.Timer1->isActive());
  // Tab order: Cancel, own board, Start, Generate, input, send, log; the
  // opponent's board last, once it is in view.
  EXPECT_EQ(TabChain(f.BitBtn1, 8),
            (std::vector<QWidget*>{f.BitBtn1, f.PaintBox1, f.BitBtn2, f.BitBtn3, f.Memo2, f.BitBtn4, f.Memo1}));
  // «Ещё раз», hidden until a game has a winner, comes after all of them.
  EXPECT_TRUE(f.BitBtn5->isHidden());
  f.BitBtn5->setVisible(true);
  EXPECT_EQ(TabChain(f.BitBtn1, 9), (std::vector<QWidget*>{f.BitBtn1, f.PaintBox1, f.BitBtn2, f.BitBtn3, f.Memo2,
                                                           f.BitBtn4, f.Memo1, f.BitBtn5}));
  f.BitBtn5->setVisible(false);

  // Shown: 574 wide, the controls 330 high with the status under them, Cancel focused; the close is refused.
  f.show();
  EXPECT_EQ(f.size(), QSize(574, TFormPrepareGame::ClientHeight));
  EXPECT_EQ(f.focusWidget(), f.BitBtn1);
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(f.isVisible());
  f.hide();
}

TEST(Layout, VictoryDialog) {
  TFormWin& f = *FormWin;
  EXPECT_EQ(f.windowTitle(), "You Win!");
  EXPECT_EQ(f.size(), QSize(270, 248));
  ExpectTitleBar(&f, false, true);
  ExpectPlaces({{f.Image1, 8, 8, 256, 204, nullptr}, {f.BitBtn1, 96, 216, 80, 30, "&ОК"}});
  EXPECT_EQ(f.Image1->pixmap().size(), QSize(255, 203)) << "the victory picture";
  EXPECT_TRUE(f.BitBtn1->isDefault());
  EXPECT_FALSE(f.BitBtn1->icon().isNull());

  // Enter closes it (OK is the default button), and so does the title bar.
  for (int way = 0; way < 2; ++way) {
    bool closed = false;
    QTimer::singleShot(0, [&] {
      EXPECT_EQ(f.focusWidget(), f.BitBtn1);
      if (way == 0) {
        QTest::keyClick(&f, Qt::Key_Return);
      } else {
        f.close();
      }
      closed = !f.isVisible();
    });
    f.exec();
    EXPECT_TRUE(closed);
  }
}

TEST(TextBoundary, ConvertsAtTheEdgeOfTheWidgets) {
  EXPECT_EQ(ChatInputToCp1251(U("Привет\nмир\n")), W("Привет\r\nмир\r\n"));
  EXPECT_EQ(ChatInputToCp1251(QString::fromUtf16(u"a\u2029b")), "a\r\nb");
  EXPECT_EQ(ChatInputToCp1251(QString::fromUtf16(u"€\u00A0😀")), "\x88\xA0?");  // euro, no-break space, no such letter
  EXPECT_EQ(ChatLineToUi(W("а\r\nб\nв\rг")), U("а\nб\nв\nг"));
  EXPECT_EQ(ChatLineToUi("<b>x</b> &amp;"), "<b>x</b> &amp;");
  EXPECT_EQ(FieldToCp1251(U("Вася\nПетя")), W("Вася"));
  EXPECT_EQ(FieldToCp1251(U(" Вася ")), W(" Вася "));
  EXPECT_EQ(ToUi(W("Ёжик")), U("Ёжик"));
  EXPECT_EQ(ChatInputLength(U("ab\ncd")), 6);
}

TEST(TextBoundary, ChatInputHoldsAtMost255Characters) {
  TFormPrepareGame f(GameSession());
  TMemo& m = *f.Memo2;
  m.clear();
  TypeText(&m, QString(300, u'я'));
  EXPECT_EQ(m.Text(), QString(255, u'я'));

  // A paste is cut where it no longer fits; the text before and after stays.
  m.setPlainText(QString(250, u'a'));
  QTextCursor cursor = m.textCursor();
  cursor.setPosition(100);
  m.setTextCursor(cursor);
  QGuiApplication::clipboard()->setText(QStringLiteral("0123456789"));
  m.paste();
  EXPECT_EQ(m.Text(), QString(100, u'a') + "01234" + QString(150, u'a'));

  // A line break goes out as CR LF and counts twice.
  m.setPlainText(QString(252, u'b'));
  m.moveCursor(QTextCursor::End);
  QTest::keyClick(&m, Qt::Key_Return);
  TypeText(&m, QStringLiteral("cd"));
  EXPECT_EQ(m.Text(), QString(252, u'b') + "\nc");
  EXPECT_EQ(ChatInputLength(m.Text()), 255);

  // Setting too long a text keeps its first 255 characters.
  m.setPlainText(QString(256, u'c'));
  EXPECT_EQ(m.Text(), QString(255, u'c'));
}

}  // namespace

namespace {

// A flood of lines: the chat log keeps the newest ones, in order.
TEST(ChatLog, KeepsTheNewestLinesInOrder) {
  TFormPrepareGame f(GameSession());
  const int total = TFormPrepareGame::ChatLogLines + 1500;
  for (int i = 0; i < total; ++i) f.Memo1->AppendLine(QString::number(i));
  const QStringList lines = f.Memo1->Text().split(u'\n');
  ASSERT_EQ(lines.size(), TFormPrepareGame::ChatLogLines);
  EXPECT_EQ(lines.front(), QString::number(total - TFormPrepareGame::ChatLogLines));
  EXPECT_EQ(lines.back(), QString::number(total - 1));
}

}  // namespace
