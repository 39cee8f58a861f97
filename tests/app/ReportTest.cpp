// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the status line and the counts say, from the session's events and
// the window's actions; the results against the computer as kept in the XDG
// data folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AppTestKit.h"
#include "GameReport.h"
#include "Preferences.h"
#include "StatusLine.h"

namespace {

using namespace apptest;
using TClock = TGameReport::TClock;

TGameEvent Shot(TEventKind kind, int x, int y, TShotKind shot, int sunk = 0, TGameEnd end = TGameEnd::None) {
  TGameEvent event = EventOf(kind);
  event.X = static_cast<std::uint8_t>(x);
  event.Y = static_cast<std::uint8_t>(y);
  event.Shot = shot;
  event.End = end;
  event.SunkCount = static_cast<std::uint8_t>(sunk);
  // Whose turn it is after the shot: a hit keeps it, a miss passes it.
  event.OwnTurn = kind == TEventKind::OwnShot ? shot != TShotKind::Miss : shot == TShotKind::Miss;
  for (int k = 0; k < sunk; ++k) event.SunkCells[static_cast<std::size_t>(k)] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y + k)};
  return event;
}

TGameEvent Turn(TEventKind kind, bool own) {
  TGameEvent event = EventOf(kind);
  event.OwnTurn = own;
  return event;
}

// Each step of a game and what the status line says after it.
TEST(Report, TheStatusLineSaysWhatHappenedAndWhatToDoNow) {
  TGameReport report;
  report.BeginGame(true);
  EXPECT_TRUE(report.Status().rfind("Ждём оппонента. Нажмите «Сгенерировать»", 0) == 0) << report.Status();

  struct TStep {
    const char* what;
    std::function<void()> step;
    const char* says;
  };
  TGameEvent joined = EventOf(TEventKind::JoinerNamed);
  joined.Line = W("Ёж");
  TGameEvent offered = EventOf(TEventKind::AgainOffered);
  TGameEvent over = EventOf(TEventKind::GameOver);
  over.End = TGameEnd::Won;
  const std::vector<TStep> steps = {
      {"joined", [&] { report.On(joined); }, "К игре присоединился Ёж. Нажмите «Сгенерировать»"},
      {"generated", [&] { report.FleetShown(); }, "К игре присоединился Ёж. Перетащите корабль"},
      {"turn refused", [&] { report.PlacementRefused(TGameReport::TRefusal::OffBoard); },
       "Так нельзя: корабль вышел бы за край поля. Перетащите"},
      {"moved", [&] { report.FleetShown(); }, "Перетащите корабль"},
      {"touching", [&] { report.PlacementRefused(TGameReport::TRefusal::Touching); },
       "Так нельзя: корабли не должны касаться друг друга, даже углами."},
      {"start", [&] { report.StartSent(); }, "Флот отправлен. Ждём, когда оппонент нажмёт «Начать»."},
      {"their fleet refused", [&] { report.On(EventOf(TEventKind::OpponentFleetRefused)); },
       "Оппонент прислал флот не по правилам: игра не начнётся."},
      {"started", [&] { report.On(Turn(TEventKind::GameStarted, true)); }, "Игра началась. Ваш ход: стреляйте по полю противника."},
      {"hit", [&] { report.On(Shot(TEventKind::OwnShot, 1, 1, TShotKind::Hit)); }, "А1: попадание! Ваш ход: стреляйте снова."},
      {"sunk", [&] { report.On(Shot(TEventKind::OwnShot, 1, 2, TShotKind::Sunk, 2)); },
       "А2: корабль потоплен (2 палубы)! Ваш ход: стреляйте снова."},
      {"miss", [&] { report.On(Shot(TEventKind::OwnShot, 5, 5, TShotKind::Miss)); }, "Д5: мимо. Ход противника."},
      {"turn passed", [&] { report.On(Turn(TEventKind::TurnPassed, false)); }, "Д5: мимо. Ход противника."},
      {"their hit", [&] { report.On(Shot(TEventKind::OpponentShot, 10, 10, TShotKind::Hit)); }, "Противник попал в К10. Ход противника."},
      {"their sinking", [&] { report.On(Shot(TEventKind::OpponentShot, 3, 3, TShotKind::Sunk, 1)); },
       "Противник потопил ваш корабль (1 палуба) в В3. Ход противника."},
      {"their miss", [&] { report.On(Shot(TEventKind::OpponentShot, 4, 4, TShotKind::Miss)); }, "Противник выстрелил в Г4: мимо."},
      {"back to us", [&] { report.On(Turn(TEventKind::TurnPassed, true)); },
       "Противник выстрелил в Г4: мимо. Ваш ход: стреляйте по полю противника."},
      {"won", [&] { report.On(over); }, "Победа! Весь флот противника потоплен. Итог раунда: выстрелов 3, попаданий 2, точность 67%"},
      {"offer", [&] { report.On(offered); }, "Оппонент предлагает сыграть ещё раз: нажмите «Ещё раз»."},
      {"left", [&] { report.On(EventOf(TEventKind::OpponentLeft)); }, "Оппонент вышел из игры. «Отмена» — в главное окно."},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    step.step();
    EXPECT_TRUE(report.Status().rfind(step.says, 0) == 0) << report.Status();
  }
  TGameEvent round = EventOf(TEventKind::RoundBegun);
  round.Round = 2;
  round.Score = {1, 0};
  report.On(round);
  EXPECT_TRUE(report.Status().rfind("Раунд 2, счёт 1:0. Нажмите «Сгенерировать»", 0) == 0) << report.Status();
  EXPECT_EQ(report.Player().Shots, 0) << "a new round counts anew";
  report.On(EventOf(TEventKind::ConnectionLost));
  EXPECT_TRUE(report.Status().rfind("Связь с оппонентом потеряна.", 0) == 0) << report.Status();
}

// The turn, the round's end and a round begun are the model's, from the
// events alone: the window shows them and keeps no copy of its own.
TEST(Report, TheTurnTheEndAndANewRoundFollowTheEvents) {
  TGameReport report;
  report.BeginGame(false, true);
  EXPECT_TRUE(report.OwnTurn()) << "as the set-up gave it";
  report.ShotOutOfTurn();
  EXPECT_FALSE(report.OwnTurn()) << "a shot refused as out of turn";
  struct TStep {
    const char* what;
    TGameEvent event;
    bool ownTurn, ended, roundPending;
  };
  TGameEvent named = EventOf(TEventKind::JoinerNamed);
  named.Line = W("Ёж");
  TGameEvent over = EventOf(TEventKind::GameOver);
  over.End = TGameEnd::Lost;
  TGameEvent round = EventOf(TEventKind::RoundBegun);
  round.Round = 2;
  round.OwnTurn = true;
  const std::vector<TStep> steps = {
      {"named", named, false, false, false},
      {"started", Turn(TEventKind::GameStarted, true), true, false, false},
      {"a hit keeps it", Shot(TEventKind::OwnShot, 1, 1, TShotKind::Hit), true, false, false},
      {"a miss passes it", Shot(TEventKind::OwnShot, 1, 2, TShotKind::Miss), false, false, false},
      {"their miss gives it back", Shot(TEventKind::OpponentShot, 2, 2, TShotKind::Miss), true, false, false},
      {"passed", Turn(TEventKind::TurnPassed, false), false, false, false},
      {"lost", over, false, true, false},
      {"a new round", round, true, false, true},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.what);
    report.On(step.event);
    EXPECT_EQ(report.OwnTurn(), step.ownTurn);
    EXPECT_EQ(report.Ended(), step.ended);
    EXPECT_EQ(report.RoundPending(), step.roundPending);
  }
  EXPECT_EQ(report.OpponentName(), "Ёж") << "the name outlives the round";
  report.RoundShown();
  EXPECT_FALSE(report.RoundPending());
}

// A fair loss: the status line says the winner's fleet is awaited, and
// offers another round only once it has been checked.
TEST(Report, AFairLossWaitsForTheWinnersFleet) {
  TGameReport report;
  report.BeginGame(false);
  report.On(Turn(TEventKind::GameStarted, false));
  TGameEvent over = EventOf(TEventKind::GameOver);
  over.End = TGameEnd::Lost;
  over.Unconfirmed = true;
  report.On(over);
  EXPECT_TRUE(report.RevealAwaited());
  EXPECT_NE(report.Status().find("Ждём флот противника для проверки; «Отмена» — выход."), std::string::npos)
      << report.Status();
  EXPECT_EQ(report.Status().find("Ещё раз"), std::string::npos) << report.Status();
  report.On(EventOf(TEventKind::FleetRevealed));
  EXPECT_FALSE(report.RevealAwaited());
  EXPECT_TRUE(report.Status().starts_with("Флот противника открыт и проверен")) << report.Status();
  EXPECT_NE(report.Status().find("«Ещё раз» — новый раунд"), std::string::npos) << report.Status();
}

// A broken connection that the game waits for: the status line says so and
// counts the time down in steps of ten seconds (each change is spoken);
// back, the game goes on where it stood; not back in time, it is lost.
TEST(Report, TheStatusLineCountsDownWhileTheConnectionIsAway) {
  TGameReport report;
  report.BeginGame(false);
  report.On(Turn(TEventKind::GameStarted, true));
  const TClock::time_point t0 = TClock::now();
  TGameEvent broken = EventOf(TEventKind::ConnectionBroken);
  broken.Seconds = 120;
  EXPECT_TRUE(report.On(broken, t0));
  EXPECT_TRUE(report.WaitingForConnection());
  EXPECT_EQ(report.Status(), std::string("Связь с оппонентом прервалась, ждём её восстановления: осталось 2:00. "
                               "Игра ждёт на том же месте; «Отмена» — выход."));
  EXPECT_FALSE(report.Tick(t0 + std::chrono::seconds(5))) << "still 2:00 in steps of ten";
  EXPECT_TRUE(report.Tick(t0 + std::chrono::seconds(15)));
  EXPECT_TRUE(report.Status().rfind("Связь с оппонентом прервалась, ждём её восстановления: осталось 1:50.", 0) == 0)
      << report.Status();
  EXPECT_TRUE(report.Tick(t0 + std::chrono::seconds(115)));
  EXPECT_TRUE(report.Status().find("осталось 0:10.") != std::string::npos) << report.Status();

  report.On(EventOf(TEventKind::ConnectionResumed), t0 + std::chrono::seconds(116));
  EXPECT_FALSE(report.WaitingForConnection());
  EXPECT_EQ(report.Status(), std::string("Связь восстановлена: игра продолжается с того же места. Ваш ход: стреляйте по полю противника."));
  EXPECT_FALSE(report.Tick(t0 + std::chrono::seconds(200))) << "nothing counts down any more";

  report.On(broken, t0 + std::chrono::seconds(300));
  report.On(EventOf(TEventKind::ConnectionLost), t0 + std::chrono::seconds(420));
  EXPECT_FALSE(report.WaitingForConnection());
  EXPECT_TRUE(report.Status().rfind("Связь с оппонентом потеряна.", 0) == 0) << report.Status();
}

// The counts: shots, hits, the ships sunk by size, the own ships hit and
// afloat; the summary's accuracy and time.
TEST(Report, TheCountsFollowEveryShot) {
  TGameReport report;
  report.BeginGame(false);
  const auto start = TClock::now();
  report.On(Turn(TEventKind::GameStarted, false), start);
  // The opponent hits one cell of a ship of three, then one of a ship of
  // two and sinks that one, then hits a single cell ship... and misses.
  report.On(Shot(TEventKind::OpponentShot, 1, 1, TShotKind::Hit));
  report.On(Shot(TEventKind::OpponentShot, 1, 2, TShotKind::Hit));
  EXPECT_EQ(report.OwnShipsHit(), 1) << "two cells side by side: one ship";
  report.On(Shot(TEventKind::OpponentShot, 5, 5, TShotKind::Hit));
  EXPECT_EQ(report.OwnShipsHit(), 2);
  TGameEvent sunk = Shot(TEventKind::OpponentShot, 5, 6, TShotKind::Sunk, 2);
  sunk.SunkCells[0] = {5, 5};
  sunk.SunkCells[1] = {5, 6};
  report.On(sunk);
  EXPECT_EQ(report.OwnShipsHit(), 1) << "the sunk one no longer counts as hit";
  report.On(Shot(TEventKind::OpponentShot, 9, 9, TShotKind::Miss));
  EXPECT_EQ(report.Opponent().Shots, 5);
  EXPECT_EQ(report.Opponent().Hits, 4);
  EXPECT_EQ(report.Opponent().SunkBySize[2], 1);
  EXPECT_EQ(report.Opponent().Sunk(), 1);
  EXPECT_EQ(TGameReport::FleetPlainText(report.Opponent().SunkBySize), std::string("на плаву: 4, 3, 3, 2, 2, 1, 1, 1, 1; потоплены: 2"));
  EXPECT_EQ(TGameReport::FleetRichText(report.Opponent().SunkBySize), std::string("4 3 3 <s><font color=\"gray\">2</font></s> 2 2 1 1 1 1"));

  report.On(Turn(TEventKind::TurnPassed, true));
  report.On(Shot(TEventKind::OwnShot, 1, 1, TShotKind::Miss));
  TGameEvent lost = EventOf(TEventKind::GameOver);
  lost.End = TGameEnd::Lost;
  report.On(lost, start + std::chrono::seconds(125));
  EXPECT_TRUE(report.Ended());
  EXPECT_EQ(report.Summary(), std::string("Итог раунда: выстрелов 1, попаданий 0, точность 0%, время 2:05."));
  EXPECT_TRUE(report.Status().rfind("Поражение: противник потопил весь ваш флот.", 0) == 0) << report.Status();
}

// Results against the computer: counted by level, the best win the fewest
// shots; a garbled or missing file gives zeros, never an error.
TEST(Report, ResultsAgainstTheComputerAreKeptByLevel) {
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  ASSERT_FALSE(data.isEmpty());
  QDir(data).removeRecursively();
  EXPECT_EQ(prefs::LoadResults()[1].Played, 0);
  EXPECT_TRUE(prefs::RecordResult(1, true, 60));
  EXPECT_TRUE(prefs::RecordResult(1, false, 80));
  EXPECT_TRUE(prefs::RecordResult(1, true, 45));
  EXPECT_TRUE(prefs::RecordResult(1, true, 70));
  EXPECT_TRUE(prefs::RecordResult(2, false, 30));
  EXPECT_FALSE(prefs::RecordResult(3, true, 30)) << "no such level";
  const prefs::TResults results = prefs::LoadResults();
  EXPECT_EQ(results[0].Played, 0);
  EXPECT_EQ(results[1].Played, 4);
  EXPECT_EQ(results[1].Won, 3);
  EXPECT_EQ(results[1].BestWinShots, 45);
  EXPECT_EQ(results[2].Played, 1);
  EXPECT_EQ(results[2].Won, 0);
  EXPECT_EQ(results[2].BestWinShots, 0);
  // A file edited by hand: numbers that are no counts read as 0, and more
  // wins than games as many wins as games.
  {
    std::ofstream file(prefs::ResultsFile(), std::ios::trunc);
    file << "[easy]\nplayed=-5\nwon=abc\nbest=\x01\x02\n[normal]\nplayed=2\nwon=9\nbest=33\n[hard\ngarbage\n";
  }
  const prefs::TResults garbled = prefs::LoadResults();
  EXPECT_EQ(garbled[0].Played, 0);
  EXPECT_EQ(garbled[0].Won, 0);
  EXPECT_EQ(garbled[1].Played, 2);
  EXPECT_EQ(garbled[1].Won, 2);
  EXPECT_EQ(garbled[1].BestWinShots, 33);
  QDir(data).removeRecursively();
}

}  // namespace

namespace {

// What the status line says to screen readers: what came in one pass of the
// event loop goes out as one change of its name, in order, the chat lines
// whole, a status replaced before it was said by what happened in it, and
// the newest status whole.
TEST(Report, TheStatusLineSaysEverythingInOneChangeAPass) {
  TStatusLine line;
  line.Show(U("А1: мимо. Ход противника."), U("А1: мимо."));
  line.Say(U("Петя: ой"));
  line.Show(U("Противник попал в Б2. Ход противника."), U("Противник попал в Б2."));
  EXPECT_EQ(line.text(), U("Противник попал в Б2. Ход противника.")) << "shown at once";
  const QString said = U("А1: мимо. Петя: ой Противник попал в Б2. Ход противника.");
  ASSERT_TRUE(WaitFor([&] { return line.Spoken() == said; })) << line.Spoken().toStdString();
  EXPECT_EQ(line.accessibleName(), said);
  // The same status again says nothing new; a chat line alone is said.
  line.Show(U("Противник попал в Б2. Ход противника."), U("Противник попал в Б2."));
  line.Say(U("Петя: ха"));
  ASSERT_TRUE(WaitFor([&] { return line.Spoken() == U("Петя: ха"); })) << line.Spoken().toStdString();
}

}  // namespace
