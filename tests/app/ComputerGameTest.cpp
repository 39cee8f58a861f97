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
#include <QTest>

#include <memory>
#include <mutex>

#include "AppTestKit.h"
#include "Main.h"
#include "PrepareGame.h"
#include "Program.h"
#include "Session.h"

namespace {

using namespace apptest;
using ComputerGameTest = AppTest;

// The next cell of the opponent's board nobody knows yet, row by row.
bool NextUnknownCell(int& x, int& y) {
  std::lock_guard<std::mutex> lock(State().MapLock);
  for (y = 1; y <= 10; ++y)
    for (x = 1; x <= 10; ++x)
      if (!State().EnemyMap.Opened[x][y]) return true;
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
  EXPECT_TRUE(State().MyTurn.load()) << "the player fires first";
  EXPECT_NE(GameSession().ListeningPort(), 38517) << "never the port of the settings file";
  ASSERT_TRUE(WaitFor([] { return LogLines().size() >= 3; }));
  EXPECT_EQ(LogLines().mid(0, 3), QStringList({U("С вами готов сыграть игрок..."), U("Компьютер"),
                                               U("Компьютер: Привет! Удачной охоты.")}));

  QTest::mouseClick(FormPrepareGame->BitBtn3, Qt::LeftButton);  // Generate
  QTest::mouseClick(FormPrepareGame->BitBtn2, Qt::LeftButton);  // Start
  ASSERT_TRUE(WaitFor([] { return State().GameStarted.load(); }));

  auto victory = std::make_unique<TDialogScript>();
  victory->Then(TDialogScript::CloseVictory());
  ASSERT_TRUE(WaitFor(
      [this] {
        int x = 0, y = 0;
        if (State().MyTurn.load() && NextUnknownCell(x, y)) ClickEnemyCell(x, y);
        return GameOver();
      },
      std::chrono::seconds(60)));
  if (GameSession().GameEnd() == TGameEnd::Won) {
    EXPECT_TRUE(victory->Done()) << "the winner sees the victory dialog";
  } else {
    EXPECT_EQ(GameSession().GameEnd(), TGameEnd::Lost);
  }
  if (!victory->Done()) {
    EXPECT_TRUE(WaitFor([] { return LogLines().contains(U("К сожалению вы проиграли...")); }));
  }
  victory.reset();
  EXPECT_FALSE(QFile::exists("ini.txt")) << "a game against the computer writes no settings";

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
  ASSERT_TRUE(WaitFor([] { return State().GameStarted.load(); })) << "the computer's new fleet came";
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
  TDialogScript again;
  again.Then([](QWidget* dialog) {
    auto* input = qobject_cast<QInputDialog*>(dialog);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->textValue(), U("Сложный"));
    input->reject();
  });
  QTest::mouseClick(FormMain->BitBtn4, Qt::LeftButton);
  EXPECT_TRUE(again.Done());
  EXPECT_TRUE(FormMain->isVisible());
}

}  // namespace
