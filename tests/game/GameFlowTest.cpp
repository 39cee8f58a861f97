// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's decider without a socket or a thread: when a received shot
// counts, how Start and the opponent's fleet start the game in every order
// of the inputs, and another round between two deciders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "GameFlow.h"
#include "Protocol.h"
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
  std::vector<std::string> Lines;
  int Beeps = 0, Wakes = 0;
};

// The decider's wire: every message it sends, as the receiver reads it,
// goes to `To` when set; the next one fails when `Fail` is not Sent.
class TWire final : public TMessageSender {
 public:
  TSendResult Send(const TOutgoing& out) override {
    if (Fail != TSendResult::Sent) {
      const TSendResult result = Fail;
      Fail = TSendResult::Sent;
      return result;
    }
    ++Sent;
    if (To == nullptr) return TSendResult::Sent;
    TMessage m;
    m.Command = RecogniseCommand(out.Command);
    m.Payload = out.Payload;
    if (m.Command == TCommand::Map) {
      // The fleet as it stood before its cells were hit (the test's fleets
      // come with 19 of their cells hit already).
      for (std::uint8_t& cell : m.Payload)
        if (cell == sbsDead) cell = sbsYes;
    }
    To->push_back(m);
    return TSendResult::Sent;
  }
  std::deque<TMessage>* To = nullptr;
  TSendResult Fail = TSendResult::Sent;
  int Sent = 0;
};

TMessage Bomb(int x, int y) {
  TMessage m;
  m.Command = TCommand::Bomb;
  m.Payload[0] = static_cast<std::uint8_t>(x);
  m.Payload[1] = static_cast<std::uint8_t>(y);
  return m;
}

// The opponent's fleet: a legal one with a single-cell ship at (1,1), water
// at (2,2).
TMessage Map() {
  static constexpr std::pair<int, int> ships[] = {
      {1, 1}, {4, 7}, {6, 7}, {8, 7}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {6, 3}, {7, 3},
      {8, 3}, {1, 5}, {2, 5}, {3, 5}, {5, 5}, {6, 5}, {8, 5}, {9, 5}, {1, 7}, {2, 7}};
  TMessage m;
  m.Command = TCommand::Map;
  for (const auto& [x, y] : ships) m.Payload[static_cast<std::size_t>((x - 1) * 10 + y - 1)] = sbsYes;
  return m;
}

// One copy's state and flow, with the own fleet a ship at (3,3) and 19 cells
// already hit, so that the next hit at (3,3) loses the game.
struct TCopy {
  TGameState S;
  TEventLog Events;
  TWire Wire;
  TGameFlow Flow{S, Events, Wire};
  TRecorder Sink;

  TCopy() { PlaceFleet(); }
  // As Generate would, between rounds: a legal fleet with a single-cell
  // ship at (3,3), every other ship cell already hit.
  void PlaceFleet() {
    static constexpr std::pair<int, int> ships[] = {
        {3, 3}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {6, 1}, {7, 1}, {8, 1}, {6, 3}, {7, 3},
        {8, 3}, {1, 1}, {2, 1}, {6, 5}, {7, 5}, {9, 5}, {10, 5}, {1, 7}, {3, 7}, {5, 7}};
    std::lock_guard<std::mutex> lock(S.MapLock);
    for (const auto& [x, y] : ships) S.OwnMap.Cell(x, y) = x == 3 && y == 3 ? sbsYes : sbsDead;
  }
  void Connect(bool host) { Flow.Connect(host, "P"); }
  bool Deliver(const TMessage& m) { return DeliverMessage(Flow, m, Sink); }
  // Start pressed and the fleet out, the opponent's fleet (a ship at (1,1)) here.
  void Start() {
    ASSERT_EQ(Flow.Start(true).Sent, TSendResult::Sent);
    Deliver(Map());
    ASSERT_TRUE(S.GameStarted);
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
      {"nothing exchanged", [](TCopy& c) { c.Connect(false); }, false},
      {"only the opponent's fleet",
       [](TCopy& c) {
         c.Connect(false);
         c.Deliver(Map());
       },
       false},
      {"only the own Start",
       [](TCopy& c) {
         c.Connect(false);
         c.Flow.Start(true);
       },
       false},
      {"a Start that could not be sent",
       [](TCopy& c) {
         c.Connect(false);
         c.Deliver(Map());
         c.Wire.Fail = TSendResult::NotSent;
         c.Flow.Start(true);
       },
       false},
      {"started, the player's turn",
       [](TCopy& c) {
         c.Connect(true);
         c.Start();
       },
       false},
      {"started, the opponent's turn",
       [](TCopy& c) {
         c.Connect(false);
         c.Start();
       },
       true},
      {"the player missed: the opponent's turn",
       [](TCopy& c) {
         c.Connect(true);
         c.Start();
         ASSERT_EQ(c.Flow.Fire(2, 2), TShotOutcome::Miss);
       },
       true},
      {"the player hit: still the player's turn",
       [](TCopy& c) {
         c.Connect(true);
         c.Start();
         ASSERT_EQ(c.Flow.Fire(1, 1), TShotOutcome::Sunk);
       },
       false},
      {"the game was won",
       [](TCopy& c) {
         c.Connect(true);
         c.Start();
         {
           std::lock_guard<std::mutex> lock(c.S.MapLock);
           int dead = 0;  // 19 of the opponent's cells already hit
           for (int x = 5; x <= BoardSize && dead < 19; ++x)
             for (int y = 1; y <= BoardSize && dead < 19; y += 2, ++dead) c.S.EnemyMap.Cell(x, y) = sbsDead;
         }
         ASSERT_EQ(c.Flow.Fire(1, 1), TShotOutcome::Won);
         ASSERT_EQ(c.Flow.End(), TGameEnd::Won);
       },
       false},
      {"the player is leaving",
       [](TCopy& c) {
         c.Connect(false);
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
      EXPECT_EQ(copy.S.MyTurn, turn);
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

// Start and the opponent's fleet (its step, then the look at Start once
// its line is taken) in every order, the fleet sent or not. The game starts
// on this side exactly when the fleet went out (a Start pressed between the
// fleet and the look says so, and so does the look); a shot in the
// opponent's turn then always counts.
TEST(GameFlow, StartAndTheOpponentsFleetStartTheGameInEveryOrder) {
  enum TWhen { BeforeTheFleet, BeforeTheLook, AfterTheLook };
  for (const bool sent : {true, false}) {
    for (const TWhen when : {BeforeTheFleet, BeforeTheLook, AfterTheLook}) {
      SCOPED_TRACE(std::string(sent ? "sent, " : "not sent, ") + std::to_string(static_cast<int>(when)));
      TCopy copy;
      copy.Connect(false);
      TStartResult start;
      const auto press = [&] {
        if (!sent) copy.Wire.Fail = TSendResult::NotSent;
        start = copy.Flow.Start(true);
        EXPECT_EQ(start.Sent == TSendResult::Sent, sent);
      };
      int begun = 0;  // "Игра начата..." lines of the receiving side
      const auto count = [&](const TStepOutcome& step) {
        for (const TBlock& line : step.Lines) begun += BlockToText(line) == Texts::GameBegun();
      };
      if (when == BeforeTheFleet) press();
      const TStepOutcome fleet = copy.Flow.Apply(Map());
      ASSERT_EQ(fleet.Then, TStepThen::Resume);
      if (when == BeforeTheLook) press();
      TStepOutcome look = copy.Flow.Resume();
      count(look);
      if (look.Then == TStepThen::Resume) count(copy.Flow.Resume());  // the line taken: the game starts
      if (when == AfterTheLook) press();
      EXPECT_EQ(copy.S.GameStarted, sent);
      EXPECT_EQ(copy.S.MapSent, sent);
      EXPECT_EQ(start.StartsGame, sent && when != BeforeTheFleet);
      EXPECT_EQ(begun, sent && when != AfterTheLook ? 1 : 0) << "the look tells the start it finds";
      if (sent) {
        copy.Deliver(Bomb(3, 3));
        EXPECT_EQ(copy.S.OwnMap.Cell(3, 3), sbsDead) << "the opponent's first shot was dropped";
      }
    }
  }
}

// The receive step through its driver: the fleet wakes the window before its
// line, the start comes only after both lines; a shot beeps after its lines.
TEST(GameFlow, TheDriverDoesWhatEachStepAsksInOrder) {
  TCopy copy;
  copy.Connect(false);
  copy.Flow.Start(true);
  EXPECT_TRUE(copy.Deliver(Map()));
  EXPECT_EQ(copy.Sink.Lines, (std::vector<std::string>{Texts::OpponentOffers(), Texts::GameBegun()}));
  EXPECT_EQ(copy.Sink.Wakes, 2) << "once for the fleet, once for the start";
  EXPECT_TRUE(copy.S.GameStarted);
  EXPECT_TRUE(copy.Deliver(Bomb(2, 2)));
  EXPECT_EQ(copy.Sink.Beeps, 1);
  EXPECT_TRUE(copy.S.MyTurn) << "the opponent missed";
  EXPECT_TRUE(copy.Flow.TakeOwnBoardChange());
  EXPECT_FALSE(copy.Flow.TakeOwnBoardChange()) << "once per shot";
  TMessage exit;
  exit.Command = TCommand::Exit;
  EXPECT_FALSE(copy.Deliver(exit)) << "the receive loop ends";
  EXPECT_EQ(copy.Sink.Lines.back(), Texts::OpponentLeft());
  EXPECT_EQ(copy.Flow.End(), TGameEnd::OpponentLeft);
  EXPECT_TRUE(copy.Flow.ConnectionEnded(false));
  EXPECT_EQ(copy.Flow.End(), TGameEnd::OpponentLeft) << "the first end stays";
}

// A Start whose fleet did not go out changed nothing: the opponent's fleet
// that is here starts no game, no shot may go, and the next Start sends it.
TEST(GameFlow, AStartThatDidNotGoOutStartsNothing) {
  for (const TSendResult fail : {TSendResult::NotSent, TSendResult::Cut}) {
    TCopy copy;
    copy.Connect(true);
    copy.Deliver(Map());
    copy.Wire.Fail = fail;
    const TStartResult start = copy.Flow.Start(true);
    EXPECT_EQ(start.Sent, fail);
    EXPECT_FALSE(start.StartsGame);
    EXPECT_FALSE(copy.S.GameStarted || copy.S.MapSent);
    EXPECT_TRUE(copy.Flow.MayPlaceFleet());
    EXPECT_FALSE(copy.Flow.MayFire());
    EXPECT_EQ(copy.Flow.Fire(2, 2), TShotOutcome::Ignored);
    EXPECT_EQ(copy.Wire.Sent, 0) << "nothing went out";
    const TStartResult again = copy.Flow.Start(true);
    EXPECT_TRUE(again.StartsGame);
    EXPECT_TRUE(copy.Flow.MayFire());
  }
}

// A shot that could not go out was never fired: the cell stays unknown, the
// turn and the end stay as they were, and the same shot may go again.
TEST(GameFlow, AShotThatDidNotGoOutChangesNothing) {
  for (const TSendResult fail : {TSendResult::NotSent, TSendResult::Cut}) {
    TCopy copy;
    copy.Connect(true);
    copy.Start();
    {
      std::lock_guard<std::mutex> lock(copy.S.MapLock);
      int dead = 0;  // 19 of the opponent's cells already hit: (1,1) wins
      for (int x = 5; x <= BoardSize && dead < 19; ++x)
        for (int y = 1; y <= BoardSize && dead < 19; y += 2, ++dead) copy.S.EnemyMap.Cell(x, y) = sbsDead;
    }
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{1, 1}}) {
      copy.Wire.Fail = fail;
      EXPECT_EQ(copy.Flow.Fire(x, y), fail == TSendResult::Cut ? TShotOutcome::Cut : TShotOutcome::NotSent);
      EXPECT_FALSE(copy.S.EnemyMap.Opened[x][y]);
      EXPECT_TRUE(copy.S.MyTurn);
      EXPECT_EQ(copy.Flow.End(), TGameEnd::None);
      EXPECT_EQ(copy.Flow.Score().Own, 0);
    }
    EXPECT_EQ(copy.Flow.Fire(1, 1), TShotOutcome::Won);
    EXPECT_EQ(copy.Flow.Score().Own, 1) << "counted once";
  }
}

// ---- another round ------------------------------------------------------------

TMessage Again() {
  TMessage m;
  m.Command = TCommand::Again;
  return m;
}

bool BoardsEmpty(const TGameState& s) {
  std::lock_guard<std::mutex> lock(s.MapLock);
  const TGameMap empty{};
  return std::memcmp(&s.OwnMap, &empty, sizeof empty) == 0 && std::memcmp(&s.EnemyMap, &empty, sizeof empty) == 0;
}

// Two copies with the messages between them in two queues: A hosts, B joins.
// Each copy's fleet is one intact cell at (3,3) beside 19 hit ones, so one
// shot there ends a game; the fleets go out whole, and each side knows the
// other's hit cells.
struct TPair {
  TCopy A, B;
  std::deque<TMessage> ToA, ToB;

  TPair() {
    A.Connect(true);
    B.Connect(false);
    A.Wire.To = &ToB;
    B.Wire.To = &ToA;
  }
  TCopy& Other(TCopy& c) { return &c == &A ? B : A; }
  // Delivers the next message waiting for `to`; false when none.
  bool DeliverNext(TCopy& to) {
    std::deque<TMessage>& queue = &to == &A ? ToA : ToB;
    if (queue.empty()) return false;
    const TMessage m = queue.front();
    queue.pop_front();
    to.Deliver(m);
    if (m.Command == TCommand::Map) {
      // The receiver saw the earlier hits of this fleet too.
      const TCopy& from = Other(to);
      std::scoped_lock lock(from.S.MapLock, to.S.MapLock);
      for (int x = 1; x <= BoardSize; ++x)
        for (int y = 1; y <= BoardSize; ++y)
          if (from.S.OwnMap.Cell(x, y) == sbsDead) to.S.EnemyMap.Cell(x, y) = sbsDead;
    }
    return true;
  }
  void DeliverAll() {
    while (DeliverNext(A) || DeliverNext(B)) {
    }
  }
  void Start(TCopy& c) { ASSERT_EQ(c.Flow.Start(true).Sent, TSendResult::Sent); }
  TShotOutcome Fire(TCopy& c, int x, int y) {
    const TShotOutcome outcome = c.Flow.Fire(x, y);
    EXPECT_TRUE(ShotWentOut(outcome)) << "refused: " << static_cast<int>(outcome.Status);
    return outcome;
  }
  TAgainResult Offer(TCopy& c) { return c.Flow.OfferAgain(); }
  // A round from the fleets on: both Start, `winner` (whose turn it must
  // be) sinks the other's last cell.
  void PlayRound(TCopy& winner) {
    Start(A);
    Start(B);
    DeliverAll();
    ASSERT_TRUE(A.S.GameStarted && B.S.GameStarted);
    ASSERT_TRUE(winner.Flow.MayFire()) << "the other side was to fire first";
    ASSERT_FALSE(Other(winner).Flow.MayFire());
    ASSERT_EQ(Fire(winner, 3, 3), TShotOutcome::Won);
    DeliverAll();
    ASSERT_EQ(winner.Flow.End(), TGameEnd::Won);
    ASSERT_EQ(Other(winner).Flow.End(), TGameEnd::Lost);
  }
  static bool Saw(const TCopy& c, const std::string& line) {
    return std::find(c.Sink.Lines.begin(), c.Sink.Lines.end(), line) != c.Sink.Lines.end();
  }
};

// Once both sides have offered, in any order, a new round begins on both:
// nothing exchanged, the boards cleared, the loser of the last round to fire
// first, the score told (own wins first). The side whose own offer completes
// the pair begins its round once that offer is out; the other begins it
// when the offer arrives. The new round is then played like the first.
TEST(GameFlowAgain, ANewRoundBeginsOnBothSidesInEveryOrderOfTheOffers) {
  enum Step { AOffers, BOffers, ToA, ToB };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"the winner offers first", {AOffers, ToB, BOffers, ToA}},
      {"the loser offers first", {BOffers, ToA, AOffers, ToB}},
      {"both at once, the winner reads first", {AOffers, BOffers, ToA, ToB}},
      {"both at once, the loser reads first", {AOffers, BOffers, ToB, ToA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPair pair;
    pair.PlayRound(pair.A);  // the host fires first and wins
    EXPECT_TRUE(pair.A.Flow.MayOfferAgain());
    EXPECT_TRUE(pair.B.Flow.MayOfferAgain());
    int startedByOffer = 0;
    for (const Step step : c.steps) {
      switch (step) {
        case AOffers:
        case BOffers: {
          TCopy& side = step == AOffers ? pair.A : pair.B;
          const bool theirsWaited = side.Flow.OpponentOffersAgain();
          const TAgainResult plan = pair.Offer(side);
          ASSERT_TRUE(plan.Go);
          EXPECT_EQ(plan.StartsRound, theirsWaited);
          if (plan.StartsRound) {
            ++startedByOffer;
            EXPECT_EQ(side.Flow.Round(), 2);
          } else {
            EXPECT_TRUE(side.Flow.OfferedAgain());
            EXPECT_FALSE(side.Flow.MayOfferAgain()) << "one offer a round";
          }
          break;
        }
        case ToA:
          ASSERT_TRUE(pair.DeliverNext(pair.A));
          break;
        case ToB:
          ASSERT_TRUE(pair.DeliverNext(pair.B));
          break;
      }
    }
    EXPECT_TRUE(pair.ToA.empty() && pair.ToB.empty());
    EXPECT_LE(startedByOffer, 1);
    for (TCopy* side : {&pair.A, &pair.B}) {
      const bool winner = side == &pair.A;
      SCOPED_TRACE(winner ? "winner" : "loser");
      EXPECT_EQ(side->Flow.Round(), 2);
      EXPECT_EQ(side->Flow.End(), TGameEnd::None);
      EXPECT_FALSE(side->S.OpponentReady || side->S.MapSent || side->S.GameStarted);
      EXPECT_TRUE(BoardsEmpty(side->S));
      EXPECT_EQ(side->S.MyTurn, !winner) << "the loser fires first";
      EXPECT_EQ(side->Flow.FiredFirst(), !winner);
      EXPECT_FALSE(side->Flow.MayOfferAgain() || side->Flow.OpponentOffersAgain() || side->Flow.OfferedAgain());
      EXPECT_EQ(side->Flow.Score().Own, winner ? 1 : 0);
      EXPECT_EQ(side->Flow.Score().Opponent, winner ? 0 : 1);
      // The offer that arrived is told; the score line comes through the
      // receive step on the side that began the round there.
      EXPECT_TRUE(TPair::Saw(*side, Texts::OpponentOffersAgain()));
    }
    const std::string winnerLine = Texts::NewRound(1, 0, false), loserLine = Texts::NewRound(0, 1, true);
    EXPECT_EQ(TPair::Saw(pair.A, winnerLine) + TPair::Saw(pair.B, loserLine) + startedByOffer, 2);

    // Round 2: the loser fires first and wins this time; the score is level,
    // and round 3 begins with the other side firing first.
    pair.A.PlaceFleet();
    pair.B.PlaceFleet();
    pair.PlayRound(pair.B);
    EXPECT_EQ(pair.A.Flow.Score().Own, 1);
    EXPECT_EQ(pair.A.Flow.Score().Opponent, 1);
    pair.Offer(pair.B);
    pair.Offer(pair.A);
    pair.DeliverAll();
    EXPECT_EQ(pair.A.Flow.Round(), 3);
    EXPECT_EQ(pair.B.Flow.Round(), 3);
    EXPECT_TRUE(pair.A.S.MyTurn);
    EXPECT_FALSE(pair.B.S.MyTurn);
  }
}

// An offer counts only after a game with a winner, on a connection that is
// up, once a round: an early AGAIN is dropped like an unknown command (and
// does not count later), a repeated one changes nothing, and none counts
// once the opponent has left or the connection has broken.
TEST(GameFlowAgain, AnOfferCountsOnlyOnceAfterAGameWithAWinner) {
  struct Case {
    const char* what;
    std::function<void(TPair&)> arrange;  // then B's AGAIN arrives at A
    int offerLines;                       // "Оппонент предлагает..." lines at A
    bool mayOffer;                        // A may offer afterwards
  };
  const Case cases[] = {
      {"nothing exchanged yet", [](TPair&) {}, 0, false},
      {"in the middle of the game",
       [](TPair& p) {
         p.Start(p.A);
         p.Start(p.B);
         p.DeliverAll();
       },
       0, false},
      {"after the game", [](TPair& p) { p.PlayRound(p.A); }, 1, true},
      {"repeated after the game",
       [](TPair& p) {
         p.PlayRound(p.A);
         p.ToA.push_back(Again());
       },
       1, true},
      {"the opponent left after the game",
       [](TPair& p) {
         p.PlayRound(p.A);
         TMessage exit;
         exit.Command = TCommand::Exit;
         p.A.Deliver(exit);
         p.A.Flow.ConnectionEnded(false);
       },
       0, false},
      {"the connection broke after the game",
       [](TPair& p) {
         p.PlayRound(p.A);
         p.A.Flow.ConnectionEnded(true);
       },
       0, false},
      {"the player is leaving after the game",
       [](TPair& p) {
         p.PlayRound(p.A);
         p.A.Flow.Disconnect();
       },
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPair pair;
    c.arrange(pair);
    const TGameEnd end = pair.A.Flow.End();
    const bool turn = pair.A.S.MyTurn;
    const std::size_t before = pair.A.Sink.Lines.size();
    pair.ToA.push_back(Again());
    pair.DeliverAll();
    const auto offers =
        std::count(pair.A.Sink.Lines.begin() + static_cast<std::ptrdiff_t>(before), pair.A.Sink.Lines.end(),
                   Texts::OpponentOffersAgain());
    EXPECT_EQ(offers, c.offerLines);
    EXPECT_EQ(pair.A.Sink.Lines.size(), before + static_cast<std::size_t>(c.offerLines)) << "no other line";
    EXPECT_EQ(pair.A.Flow.Round(), 1);
    EXPECT_EQ(pair.A.Flow.End(), end);
    EXPECT_EQ(pair.A.S.MyTurn, turn);
    EXPECT_EQ(pair.A.Flow.OpponentOffersAgain(), c.offerLines > 0);
    EXPECT_EQ(pair.A.Flow.MayOfferAgain(), c.mayOffer);
    if (!c.mayOffer) {
      EXPECT_FALSE(pair.Offer(pair.A).Go);
      EXPECT_TRUE(pair.ToB.empty()) << "nothing goes out";
      continue;
    }
    // The offer that counted starts the round at the player's offer, once.
    const TAgainResult plan = pair.Offer(pair.A);
    EXPECT_TRUE(plan.Go && plan.StartsRound);
    EXPECT_EQ(pair.A.Flow.Round(), 2);
    EXPECT_FALSE(pair.Offer(pair.A).Go) << "no offer at the start of a round";
  }

  // An offer made in the middle of a game does not count after it: the
  // player's offer then waits for a new one.
  TPair pair;
  pair.Start(pair.A);
  pair.Start(pair.B);
  pair.DeliverAll();
  pair.A.Deliver(Again());
  ASSERT_EQ(pair.Fire(pair.A, 3, 3), TShotOutcome::Won);
  EXPECT_FALSE(pair.A.Flow.OpponentOffersAgain());
  const TAgainResult plan = pair.Offer(pair.A);
  EXPECT_TRUE(plan.Go);
  EXPECT_FALSE(plan.StartsRound);
  EXPECT_EQ(pair.A.Flow.Round(), 1);
  EXPECT_FALSE(pair.Offer(pair.A).Go) << "a second offer of the player's is not made";
}

// The loser may offer the moment the winning shot arrives: the offer finds
// the winner's game over (the shot was resolved as it went out) and counts
// once; a winning shot that could not go out ended nothing before it.
TEST(GameFlowAgain, TheLosersOfferAtOnceAfterTheWinningShotCounts) {
  TPair pair;
  pair.Start(pair.A);
  pair.Start(pair.B);
  pair.DeliverAll();
  pair.A.Wire.Fail = TSendResult::NotSent;
  ASSERT_EQ(pair.A.Flow.Fire(3, 3), TShotOutcome::NotSent);
  EXPECT_EQ(pair.A.Flow.End(), TGameEnd::None);
  EXPECT_EQ(pair.A.Flow.Score().Own, 0);
  EXPECT_TRUE(pair.A.Flow.MayFire());

  ASSERT_EQ(pair.Fire(pair.A, 3, 3), TShotOutcome::Won);
  ASSERT_TRUE(pair.DeliverNext(pair.B));  // the shot arrives; B has lost and offers at once
  ASSERT_EQ(pair.B.Flow.End(), TGameEnd::Lost);
  ASSERT_TRUE(pair.Offer(pair.B).Go);
  ASSERT_TRUE(pair.DeliverNext(pair.A));
  EXPECT_TRUE(pair.A.Flow.OpponentOffersAgain());
  EXPECT_EQ(pair.A.Flow.Score().Own, 1) << "counted once";
  EXPECT_TRUE(pair.Offer(pair.A).StartsRound);
}

// The round begins where its offer arrives, in the receive step: a fleet of
// the new round that follows at once is kept, however late the window looks;
// a shot of the old game that comes after the new round began never lands.
TEST(GameFlowAgain, TheNewRoundKeepsItsFleetAndNoOldShotLands) {
  TPair pair;
  pair.PlayRound(pair.A);
  pair.Offer(pair.A);
  pair.DeliverAll();
  ASSERT_TRUE(pair.B.Flow.OpponentOffersAgain());
  ASSERT_TRUE(pair.Offer(pair.B).StartsRound);
  pair.B.PlaceFleet();
  pair.Start(pair.B);  // B's fleet follows its AGAIN on the wire
  ASSERT_EQ(pair.ToA.size(), 2u);
  const int beeps = pair.A.Sink.Beeps;
  pair.A.PlaceFleet();
  ASSERT_TRUE(pair.DeliverNext(pair.A));  // AGAIN: the round begins, A's board cleared
  EXPECT_EQ(pair.A.Flow.Round(), 2);
  EXPECT_EQ(pair.A.Sink.Lines.back(), Texts::NewRound(1, 0, false));
  pair.A.PlaceFleet();                    // Generate
  ASSERT_TRUE(pair.DeliverNext(pair.A));  // the new fleet
  EXPECT_TRUE(pair.A.S.OpponentReady);
  EXPECT_FALSE(pair.A.S.GameStarted);
  {
    std::lock_guard<std::mutex> lock(pair.A.S.MapLock);
    EXPECT_EQ(pair.A.S.EnemyMap.Cell(3, 3), sbsYes);
  }
  // A shot of the old game (a hostile peer's: an honest one's all came
  // before its offer) lands nowhere, before and after the game starts.
  pair.A.Deliver(Bomb(3, 3));
  EXPECT_EQ(pair.A.S.OwnMap.Cell(3, 3), sbsYes);
  EXPECT_EQ(pair.A.Sink.Beeps, beeps);
  // The new round is played as usual: B, the loser, fires first.
  pair.Start(pair.A);
  EXPECT_TRUE(pair.A.S.GameStarted);
  EXPECT_FALSE(pair.A.Flow.MayFire());
  pair.A.Deliver(Bomb(3, 3));
  EXPECT_EQ(pair.A.Flow.End(), TGameEnd::Lost);
  EXPECT_EQ(pair.A.Flow.Score().Own, 1);
  EXPECT_EQ(pair.A.Flow.Score().Opponent, 1);
}

}  // namespace
