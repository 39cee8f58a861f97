// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game flow without a socket or a thread: when a received shot counts,
// and how Start and the opponent's fleet start the game in every order of
// the two threads' steps (played here one step at a time).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GameFlow.h"
#include "TextBlock.h"
#include "Texts.h"

namespace {

// Takes every line at once and records what the step asked for.
class TRecorder final : public TReceiveSink {
 public:
  bool Post(const TBlock& line) override {
    Lines.push_back(BlockToText(line));
    return true;
  }
  void Beep() override { ++Beeps; }
  void Wake() override { ++Wakes; }
  bool Pause() override {
    ++Pauses;
    return Pauses < 3;  // the fleet never finishes going out here: give up
  }
  std::vector<std::string> Lines;
  int Beeps = 0, Wakes = 0, Pauses = 0;
};

TMessage Bomb(int x, int y) {
  TMessage m;
  m.Command = TCommand::Bomb;
  m.Payload[0] = static_cast<std::uint8_t>(x);
  m.Payload[1] = static_cast<std::uint8_t>(y);
  return m;
}

TMessage Map(std::initializer_list<std::pair<int, int>> ships = {}) {
  TMessage m;
  m.Command = TCommand::Map;
  for (const auto& [x, y] : ships) m.Payload[static_cast<std::size_t>((x - 1) * 10 + y - 1)] = sbsYes;
  return m;
}

// One copy's state and flow, with the own fleet a ship at (3,3) and 19 cells
// already hit, so that the next hit at (3,3) loses the game.
struct TCopy {
  TGameState S;
  TGameFlow Flow{S};
  TRecorder Sink;

  TCopy() {
    S.OwnMap.Cell(3, 3) = sbsYes;
    int dead = 0;
    for (int x = 5; x <= BoardSize && dead < 19; ++x)
      for (int y = 1; y <= BoardSize && dead < 19; y += 2, ++dead) S.OwnMap.Cell(x, y) = sbsDead;
  }
  bool Deliver(const TMessage& m) { return DeliverMessage(Flow, m, "P", Sink); }
  // Start pressed and the fleet out, the opponent's fleet (a ship at (1,1)) here.
  void Start() {
    const TStartPlan plan = Flow.StartSending();
    Flow.StartSent();
    Deliver(Map({{1, 1}}));
    ASSERT_TRUE(plan.StartsGame || S.GameStarted);
  }
  bool OwnBoardUntouched() const {
    for (int x = 1; x <= BoardSize; ++x)
      for (int y = 1; y <= BoardSize; ++y)
        if (S.OwnMap.Opened[x][y]) return false;
    return S.OwnMap.Cell(3, 3) == sbsYes;
  }
};

// A received shot counts only in a game started on this side, in the
// opponent's turn, before the game ended. Anything else is dropped like a
// shot off the board: nothing changes, nothing beeps, no line.
TEST(GameFlow, AShotCountsOnlyInAStartedGameInTheOpponentsTurn) {
  struct Case {
    const char* what;
    std::function<void(TCopy&)> arrange;
    bool counts;
  };
  const Case cases[] = {
      {"no connection", [](TCopy&) {}, false},
      {"nothing exchanged", [](TCopy& c) { c.Flow.Connect(false); }, false},
      {"only the opponent's fleet",
       [](TCopy& c) {
         c.Flow.Connect(false);
         c.Deliver(Map({{1, 1}}));
       },
       false},
      {"only the own Start",
       [](TCopy& c) {
         c.Flow.Connect(false);
         c.Flow.StartSending();
         c.Flow.StartSent();
       },
       false},
      {"a Start that could not be sent",
       [](TCopy& c) {
         c.Flow.Connect(false);
         c.Deliver(Map({{1, 1}}));
         c.Flow.StartNotSent(c.Flow.StartSending());
       },
       false},
      {"started, the player's turn",
       [](TCopy& c) {
         c.Flow.Connect(true);
         c.Start();
       },
       false},
      {"started, the opponent's turn",
       [](TCopy& c) {
         c.Flow.Connect(false);
         c.Start();
       },
       true},
      {"the player missed: the opponent's turn",
       [](TCopy& c) {
         c.Flow.Connect(true);
         c.Start();
         const TShotPlan shot = c.Flow.PlanShot(2, 2);
         ASSERT_TRUE(shot.Go);
         ASSERT_EQ(c.Flow.ResolveShot(shot), TShotResult::Miss);
       },
       true},
      {"the player hit: still the player's turn",
       [](TCopy& c) {
         c.Flow.Connect(true);
         c.Start();
         ASSERT_EQ(c.Flow.ResolveShot(c.Flow.PlanShot(1, 1)), TShotResult::Sunk);
       },
       false},
      {"the game was won",
       [](TCopy& c) {
         c.Flow.Connect(true);
         c.Start();
         {
           std::lock_guard<std::mutex> lock(c.S.MapLock);
           int dead = 0;  // 19 of the opponent's cells already hit
           for (int x = 5; x <= BoardSize && dead < 19; ++x)
             for (int y = 1; y <= BoardSize && dead < 19; y += 2, ++dead) c.S.EnemyMap.Cell(x, y) = sbsDead;
         }
         ASSERT_EQ(c.Flow.ResolveShot(c.Flow.PlanShot(1, 1)), TShotResult::Won);
         ASSERT_EQ(c.Flow.End(), TGameEnd::Won);
       },
       false},
      {"the player is leaving",
       [](TCopy& c) {
         c.Flow.Connect(false);
         c.Start();
         c.Flow.Disconnect();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCopy copy;
    c.arrange(copy);
    const bool turn = copy.S.MyTurn;
    const TRecorder before = copy.Sink;
    copy.Deliver(Bomb(3, 3));
    if (!c.counts) {
      EXPECT_TRUE(copy.OwnBoardUntouched());
      EXPECT_EQ(copy.S.MyTurn.load(), turn);
      EXPECT_EQ(copy.Sink.Beeps, before.Beeps);
      EXPECT_EQ(copy.Sink.Lines, before.Lines);
      EXPECT_NE(copy.Flow.End(), TGameEnd::Lost);
      continue;
    }
    EXPECT_EQ(copy.S.OwnMap.Cell(3, 3), sbsDead);
    EXPECT_EQ(copy.Flow.End(), TGameEnd::Lost);
    EXPECT_EQ(copy.Sink.Beeps, before.Beeps + 1);
    ASSERT_EQ(copy.Sink.Lines.size(), before.Lines.size() + 2);
    EXPECT_EQ(copy.Sink.Lines.back(), Texts::LoserPrefix() + "P" + Texts::LoserSuffix());
    // The game is over: nothing counts any more.
    copy.Deliver(Bomb(4, 4));
    EXPECT_FALSE(copy.S.OwnMap.Opened[4][4]);
    EXPECT_FALSE(copy.Flow.MayFire());
  }
}

// Start (two steps of the player's side: the mark, then the fleet out) and
// the opponent's fleet (two steps of the network thread: the fleet with its
// line, then the look at Start once the line is taken) in every order. The
// game starts on this side exactly when the fleet went out; a look that
// finds the fleet still on its way waits for it. A shot in the opponent's
// turn then always counts.
TEST(GameFlow, StartAndTheOpponentsFleetStartTheGameInEveryOrder) {
  for (const bool sent : {true, false}) {
    // 0, 1: the player's steps; 2, 3: the network thread's.
    std::vector<int> order = {0, 1, 2, 3};
    do {
      // Each side's own steps stay in their order.
      if (std::find(order.begin(), order.end(), 0) > std::find(order.begin(), order.end(), 1)) continue;
      if (std::find(order.begin(), order.end(), 2) > std::find(order.begin(), order.end(), 3)) continue;
      std::string trace = sent ? "sent:" : "not sent:";
      for (const int step : order) trace += " " + std::to_string(step);
      SCOPED_TRACE(trace);

      TCopy copy;
      copy.Flow.Connect(false);
      TStartPlan plan;
      TStepOutcome look{};
      bool lookPending = false;  // the look waits for the fleet to go out
      std::vector<std::string> lines;
      auto runLook = [&] {
        look = copy.Flow.Resume();
        lookPending = look.Then == TStepThen::Wait;
        for (std::uint8_t i = 0; i < look.LineCount; ++i)
          if (look.Lines[i] == TStepLine::GameBegun) lines.push_back("begun");
        if (look.Then == TStepThen::Resume) copy.Flow.Resume();  // the line taken: the game starts
      };
      for (const int step : order) {
        switch (step) {
          case 0:
            plan = copy.Flow.StartSending();
            break;
          case 1:
            if (sent) {
              copy.Flow.StartSent();
            } else {
              copy.Flow.StartNotSent(plan);
            }
            if (lookPending) runLook();
            break;
          case 2: {
            const TStepOutcome fleet = copy.Flow.Receive(Map({{1, 1}}));
            ASSERT_EQ(fleet.Then, TStepThen::Resume);
            break;
          }
          case 3:
            runLook();
            break;
        }
      }
      EXPECT_FALSE(lookPending);
      EXPECT_EQ(copy.S.GameStarted.load(), sent);
      EXPECT_EQ(copy.S.MapSent.load(), sent);
      if (sent) {
        EXPECT_TRUE(plan.StartsGame || !lines.empty()) << "neither side of the race started the game";
        const TRecorder before = copy.Sink;
        copy.Deliver(Bomb(3, 3));
        EXPECT_EQ(copy.S.OwnMap.Cell(3, 3), sbsDead) << "the opponent's first shot was dropped";
      } else {
        EXPECT_TRUE(lines.empty());
      }
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// The receive step through its driver: the fleet wakes the window before its
// line, the start comes only after both lines; a shot beeps after its lines.
TEST(GameFlow, TheDriverDoesWhatEachStepAsksInOrder) {
  TCopy copy;
  copy.Flow.Connect(false);
  copy.Flow.StartSending();
  copy.Flow.StartSent();
  EXPECT_TRUE(copy.Deliver(Map({{1, 1}})));
  EXPECT_EQ(copy.Sink.Lines, (std::vector<std::string>{Texts::OpponentOffers(), Texts::GameBegun()}));
  EXPECT_EQ(copy.Sink.Wakes, 2) << "once for the fleet, once for the start";
  EXPECT_TRUE(copy.S.GameStarted.load());
  EXPECT_TRUE(copy.Deliver(Bomb(2, 2)));
  EXPECT_EQ(copy.Sink.Beeps, 1);
  EXPECT_TRUE(copy.S.MyTurn.load()) << "the opponent missed";
  EXPECT_TRUE(copy.Flow.TakeOwnBoardRedraw());
  EXPECT_FALSE(copy.Flow.TakeOwnBoardRedraw()) << "once per shot";
  TMessage exit;
  exit.Command = TCommand::Exit;
  EXPECT_FALSE(copy.Deliver(exit)) << "the receive loop ends";
  EXPECT_EQ(copy.Sink.Lines.back(), Texts::OpponentLeft());
  EXPECT_EQ(copy.Flow.End(), TGameEnd::OpponentLeft);
  EXPECT_TRUE(copy.Flow.ConnectionEnded(false));
  EXPECT_EQ(copy.Flow.End(), TGameEnd::OpponentLeft) << "the first end stays";
}

// The own fleet never finishes going out (the player's side is stuck in its
// send): the look at Start waits, and gives up when the connection closes.
TEST(GameFlow, TheLookAtStartWaitsForTheFleetOnItsWay) {
  TCopy copy;
  copy.Flow.Connect(false);
  copy.Flow.StartSending();
  EXPECT_FALSE(copy.Deliver(Map({{1, 1}}))) << "the sink closes after three pauses";
  EXPECT_EQ(copy.Sink.Pauses, 3);
  EXPECT_FALSE(copy.S.GameStarted.load());
}

// A host whose Start starts the game may not fire until its fleet is out: a
// shot must never overtake the fleet it is resolved against on the other side.
TEST(GameFlow, NoShotWhileTheOwnFleetIsOnItsWay) {
  TCopy copy;
  copy.Flow.Connect(true);
  copy.Deliver(Map({{1, 1}}));
  const TStartPlan plan = copy.Flow.StartSending();
  ASSERT_TRUE(plan.StartsGame);
  EXPECT_TRUE(copy.S.GameStarted.load()) << "started before the fleet goes out";
  EXPECT_FALSE(copy.Flow.MayFire());
  EXPECT_EQ(copy.Flow.PlanShot(2, 2).Refusal, TShotOutcome::Ignored);
  copy.Flow.StartSent();
  EXPECT_TRUE(copy.Flow.MayFire());
  EXPECT_TRUE(copy.Flow.PlanShot(2, 2).Go);
}

}  // namespace
