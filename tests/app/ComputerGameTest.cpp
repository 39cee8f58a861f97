// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A game against the computer from the main window: the level choice, the
// name, and a whole game played with the mouse against the computer, which
// fires at once (pace 0), to its end; then another round, which the
// computer agrees to a moment after the player offers it.
#include <gtest/gtest.h>

#include <QFile>
#include <QInputDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <mutex>

#include "AppTestKit.h"
#include "Preferences.h"
#include "RecordsDialog.h"
#include "Main.h"
#include "PrepareGame.h"
#include "Program.h"
#include "Session.h"

namespace {

using namespace apptest;
using ComputerGameTest = AppTest;

// The next cell of the opponent's board nobody knows yet, row by row.
bool NextUnknownCell(int& x, int& y) {
  std::lock_guard<std::mutex> lock(GameSession().MapLock());
  for (y = 1; y <= 10; ++y)
    for (x = 1; x <= 10; ++x)
      if (!GameSession().EnemyMap().Opened[x][y]) return true;
  return false;
}

bool GameOver() {
  const TGameEnd end = GameSession().GameEnd();
  return end == TGameEnd::Won || end == TGameEnd::Lost;
}

TEST_F(ComputerGameTest, TheNewButtonOpensTheLevelChoiceAndAGameReachesItsEnd) {
  FormMain->ComputerPaceMin = FormMain->ComputerPaceMax = std::chrono::milliseconds(0);
  {
    TDialogScript script;
    script
        .Then([](QWidget* dialog) {
          auto* input = qobject_cast<QInputDialog*>(dialog);
          ASSERT_NE(input, nullptr);
          EXPECT_EQ(input->comboBoxItems(), QStringList({U("Лёгкий"), U("Средний"), U("Сложный")}));
          EXPECT_EQ(input->textValue(), U("Средний")) << "the first choice offered";
          input->setTextValue(U("Сложный"));
          input->accept();
        })
        .Then(TDialogScript::AcceptInput(U("Ира")));
    QTest::mouseClick(FormMain->BitBtn4, Qt::LeftButton);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(script.Seen()[1].Title, U("Имя игрока"));
  }
  ASSERT_TRUE(FormPrepareGame->isVisible());
  EXPECT_TRUE(Status().MyTurn) << "the player fires first";
  EXPECT_NE(GameSession().ListeningPort(), 38517) << "never the port of the settings file";
  // The computer is a copy of Velmora too: the game is fair, and the log
  // says so (its greeting may come before the agreement or after it).
  ASSERT_TRUE(WaitFor([] { return LogLines().size() >= 4; }));
  EXPECT_EQ(LogLines().mid(0, 2), QStringList({U("С вами готов сыграть игрок..."), U("Компьютер")}));
  EXPECT_TRUE(LogLines().mid(2, 2).contains(U("Компьютер: Привет! Удачной охоты.")));
  EXPECT_TRUE(LogLines().mid(2, 2).filter(U("Честная игра")).size() == 1) << LogLines().join('|').toStdString();
  EXPECT_EQ(GameSession().PlayMode(), TPlayMode::Fair);

  QTest::mouseClick(FormPrepareGame->BitBtn3, Qt::LeftButton);  // Generate
  QTest::mouseClick(FormPrepareGame->BitBtn2, Qt::LeftButton);  // Start
  ASSERT_TRUE(WaitFor([] { return Status().GameStarted; }));
  ASSERT_TRUE(WaitFor([] { return FormPrepareGame->StatusLine->text().contains(U("Ваш ход")); }))
      << FormPrepareGame->StatusLine->text().toStdString();
  EXPECT_TRUE(FormPrepareGame->EnemyInfo->text().startsWith(U("<b>Компьютер</b>")));
  EXPECT_TRUE(FormPrepareGame->OwnInfo->text().startsWith(U("<b>Ира</b>")));
  const prefs::TResults before = prefs::LoadResults();

  auto victory = std::make_unique<TDialogScript>();
  victory->Then(TDialogScript::CloseVictory());
  ASSERT_TRUE(WaitFor(
      [this] {
        int x = 0, y = 0;
        if (Status().MyTurn && NextUnknownCell(x, y)) ClickEnemyCell(x, y);
        return GameOver();
      },
      std::chrono::seconds(60)));
  if (GameSession().GameEnd() == TGameEnd::Won) {
    // The win comes with the computer's answer to the last shot.
    EXPECT_TRUE(WaitFor([&] { return victory->Done(); })) << "the winner sees the victory dialog";
  } else {
    EXPECT_EQ(GameSession().GameEnd(), TGameEnd::Lost);
  }
  if (!victory->Done()) {
    EXPECT_TRUE(WaitFor([] { return LogLines().contains(U("К сожалению вы проиграли...")); }));
  }
  victory.reset();
  EXPECT_FALSE(QFile::exists("ini.txt")) << "a game against the computer writes no settings";
  // The result is kept for the level played (Сложный), with the shots of a win.
  ASSERT_TRUE(WaitFor([&] { return prefs::LoadResults()[2].Played == before[2].Played + 1; }));
  const prefs::TResults after = prefs::LoadResults();
  const bool wonThis = GameSession().GameEnd() == TGameEnd::Won;
  EXPECT_EQ(after[2].Won, before[2].Won + (wonThis ? 1 : 0));
  if (wonThis) {
    EXPECT_GT(after[2].BestWinShots, 0);
  }
  EXPECT_EQ(after[1].Played, before[1].Played) << "no other level counted";

  // Another round: the computer agrees and places a new fleet; the loser
  // fires first.
  const bool won = GameSession().GameEnd() == TGameEnd::Won;
  ASSERT_TRUE(WaitFor([] { return FormPrepareGame->BitBtn5->isVisible(); }));
  QTest::mouseClick(FormPrepareGame->BitBtn5, Qt::LeftButton);
  EXPECT_EQ(LogLines().last(), U("Предлагаем сыграть ещё раз..."));
  // The computer's new fleet may follow at once.
  const QString score = won ? U("Новая партия. Счёт 1:0, первым стреляет оппонент.")
                            : U("Новая партия. Счёт 0:1, вы стреляете первым.");
  ASSERT_TRUE(WaitFor([&] { return LogLines().contains(score); }));
  EXPECT_EQ(GameSession().Round(), 2);
  EXPECT_TRUE(FormPrepareGame->BitBtn3->isEnabled());
  QTest::mouseClick(FormPrepareGame->BitBtn3, Qt::LeftButton);  // Generate
  QTest::mouseClick(FormPrepareGame->BitBtn2, Qt::LeftButton);  // Start
  ASSERT_TRUE(WaitFor([] { return Status().GameStarted; })) << "the computer's new fleet came";
  EXPECT_TRUE(WaitFor([] { return FormPrepareGame->width() == TFormPrepareGame::FullWidth; }));

  // Cancel leaves as always (asking, with a round on); the level is
  // remembered for the next game.
  {
    TDialogScript leave;
    leave.Then(TDialogScript::Answer(U("Да")));
    QTest::mouseClick(FormPrepareGame->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(leave.Done());
  }
  EXPECT_TRUE(FormMain->isVisible());
  {
    TDialogScript again;
    again
        .Then([](QWidget* dialog) {
          auto* input = qobject_cast<QInputDialog*>(dialog);
          ASSERT_NE(input, nullptr);
          EXPECT_EQ(input->textValue(), U("Сложный"));
          input->accept();
        })
        .Then([](QWidget* dialog) {
          // The name typed last time against the computer is offered, from
          // the XDG settings ("ini.txt" was never written).
          auto* input = qobject_cast<QInputDialog*>(dialog);
          ASSERT_NE(input, nullptr);
          EXPECT_EQ(input->textValue(), U("Ира"));
          input->reject();
        });
    QTest::mouseClick(FormMain->BitBtn4, Qt::LeftButton);
    EXPECT_TRUE(again.Done());
    EXPECT_TRUE(FormMain->isVisible());
  }

  // The records window shows the results of each level.
  TDialogScript records;
  records.Then([&](QWidget* dialog) {
    auto* window = qobject_cast<TFormRecords*>(dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), U("Рекорды"));
    EXPECT_EQ(window->Table->item(2, 0)->text(), QString::number(after[2].Played));
    EXPECT_EQ(window->Table->item(2, 1)->text(), QString::number(after[2].Won));
    window->BitBtn1->click();
  });
  QTest::mouseClick(FormMain->BitBtn5, Qt::LeftButton);
  EXPECT_TRUE(records.Done());
}

}  // namespace
