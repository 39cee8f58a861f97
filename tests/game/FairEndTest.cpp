// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Bounds on a fair opponent between two deciders, on a clock of the test's
// own: a shot's answer is owed in time; a loss counts once the winner's
// fleet is checked; a fleet not shown (in time, before leaving, before
// another round) loses the round; a connection lost before leaves it
// unconfirmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "Cp1251.h"
#include "Fleet.h"
#include "GameFlow.h"
#include "Protocol.h"
#include "TextBlock.h"

namespace {

using TClock = TGameFlow::TClock;
using namespace std::chrono_literals;

TClock::time_point FakeTime{};
TClock::time_point FakeNow() { return FakeTime; }

class TTaker final : public TReceiveSink {
 public:
  bool Post(const TBlock& line) override {
    Lines.push_back(Cp1251ToUtf8(BlockToText(line)));
    return true;
  }
  void Beep() override {}
  void Wake() override {}
  std::vector<std::string> Lines;
};

class TWire final : public TMessageSender {
 public:
  TWire() { Decoder.AllowFairWords(true); }
  // As the receiver reads it between two copies of Velmora.
  TSendResult Send(const TOutgoing& out) override {
    TMessage m = Decoder.FeedBlock(out.Command);
    if (out.HasPayload) m = Decoder.FeedBlock(out.Payload);
    To->push_back(m);
    return TSendResult::Sent;
  }
  std::deque<TMessage>* To = nullptr;
  TWireDecoder Decoder;
};

struct TSide {
  TGameState S;
  TEventLog Events;
  TWire Wire;
  TGameFlow Flow{S, Events, Wire};
  TTaker Sink;
  std::vector<TGameEvent> Told;
  std::deque<TMessage> Inbox;

  TSide(bool host, std::uint64_t seed) {
    Events.SetListener([this](const TGameEvent& e) { Told.push_back(e); });
    GenerateFleet(S.OwnMap, seed);
    Flow.SetClock(&FakeNow);
    Flow.Connect(host, "P");
    Flow.AwaitMode();
  }
  void Deliver(const TMessage& m) {
    DeliverMessage(Flow, m, Sink);
    Events.Deliver();
  }
  const TGameEvent* Last(TEventKind kind) const {
    for (auto e = Told.rbegin(); e != Told.rend(); ++e)
      if (e->Kind == kind) return &*e;
    return nullptr;
  }
};

// A step of the side's own (a bound that ran out), its lines taken.
void DeliverStep(TSide& side, const TStepOutcome& step) {
  PostStep(step, side.Sink);
  side.Events.Deliver();
}

TMessage Word(TCommand command) {
  TMessage m;
  m.Command = command;
  return m;
}

// Host A and joiner B agree fair play and start; then `winner` sinks the
// other's fleet (A misses once first when B is to win). What the winner
// sends after its last shot is left in the loser's inbox.
struct TFairRound {
  TSide A{true, 11};
  TSide B{false, 12};

  TFairRound() {
    A.Wire.To = &B.Inbox;
    B.Wire.To = &A.Inbox;
    FakeTime = TClock::time_point{} + 1h;
  }
  void DeliverAll() {
    for (bool any = true; any;) {
      any = false;
      for (TSide* side : {&A, &B}) {
        if (side->Inbox.empty()) continue;
        const TMessage m = side->Inbox.front();
        side->Inbox.pop_front();
        side->Deliver(m);
        any = true;
      }
    }
  }
  void Begin() {
    B.Deliver(Word(TCommand::Fair));  // the host's offer, as its session writes it
    DeliverAll();
    ASSERT_EQ(A.Flow.Mode(), TPlayMode::Fair);
    ASSERT_EQ(B.Flow.Mode(), TPlayMode::Fair);
    ASSERT_EQ(A.Flow.Start(true).Sent, TSendResult::Sent);
    ASSERT_EQ(B.Flow.Start(true).Sent, TSendResult::Sent);
    DeliverAll();
    ASSERT_TRUE(A.S.GameStarted && B.S.GameStarted);
  }
  // With `loserHidesFleet`, the loser's reveal never reaches the winner.
  void Sink(TSide& winner, bool loserHidesFleet = false) {
    TSide& loser = &winner == &A ? B : A;
    if (&winner == &B) {
      for (int x = 1; x <= BoardSize && !B.Flow.MayFire(); ++x)
        for (int y = 1; y <= BoardSize && !B.Flow.MayFire(); ++y)
          if (B.S.OwnMap.Cell(x, y) == sbsNone) {
            ASSERT_EQ(A.Flow.Fire(x, y), TShotOutcome::Awaiting);
            DeliverAll();
          }
    }
    for (int x = 1; x <= BoardSize; ++x)
      for (int y = 1; y <= BoardSize; ++y) {
        if (loser.S.OwnMap.Cell(x, y) != sbsYes) continue;
        ASSERT_EQ(winner.Flow.Fire(x, y), TShotOutcome::Awaiting);
        // The answer back; the winner's reveal after the last stays in the
        // loser's inbox.
        const TMessage bomb = loser.Inbox.front();
        loser.Inbox.pop_front();
        loser.Deliver(bomb);
        while (!winner.Inbox.empty()) {
          const TMessage m = winner.Inbox.front();
          winner.Inbox.pop_front();
          if (!(loserHidesFleet && m.Command == TCommand::Reveal)) winner.Deliver(m);
        }
      }
    ASSERT_EQ(winner.Flow.End(), TGameEnd::Won);
    ASSERT_EQ(loser.Flow.End(), TGameEnd::Lost);
  }
};

TEST(FairEnd, ALossCountsOnlyOnceTheWinnersFleetIsChecked) {
  TFairRound r;
  ASSERT_NO_FATAL_FAILURE(r.Begin());
  ASSERT_NO_FATAL_FAILURE(r.Sink(r.B));
  const TGameEvent* over = r.A.Last(TEventKind::GameOver);
  ASSERT_NE(over, nullptr);
  EXPECT_TRUE(over->Unconfirmed);
  EXPECT_EQ(r.A.Flow.Score().Opponent, 0) << "not in the score before the check";
  EXPECT_FALSE(r.A.Flow.MayOfferAgain()) << "no other round before both fleets are checked";
  EXPECT_EQ(r.A.Flow.NextBound(), FakeTime + 30s);
  EXPECT_EQ(r.B.Flow.Score().Own, 1) << "the winner's win counts at once";

  ASSERT_EQ(r.A.Inbox.size(), 1u);
  EXPECT_EQ(r.A.Inbox.front().Command, TCommand::Reveal);
  r.DeliverAll();
  const TGameEvent* revealed = r.A.Last(TEventKind::FleetRevealed);
  ASSERT_NE(revealed, nullptr);
  EXPECT_EQ(revealed->End, TGameEnd::Lost);
  EXPECT_EQ(revealed->Score.Opponent, 1);
  EXPECT_EQ(r.A.Flow.Score().Opponent, 1);
  EXPECT_TRUE(r.A.Flow.MayOfferAgain());
  EXPECT_TRUE(r.B.Flow.MayOfferAgain());
  EXPECT_EQ(r.A.Flow.NextBound(), TClock::time_point::max());
  EXPECT_EQ(r.A.Last(TEventKind::OpponentCheated), nullptr);
}

// A winner that does not show its fleet: within the bound while the
// connection stands, before it leaves, before it offers another round.
// The round counts as its loss, and the line says why.
TEST(FairEnd, AWinnerThatDoesNotShowItsFleetLosesTheRound) {
  struct TCase {
    const char* what;
    TCommand then;  // what the winner sends instead (Unknown: nothing)
    const char* line;
  };
  const TCase cases[] = {
      {"silent", TCommand::Unknown, "Оппонент не показал свой флот для проверки за 30 с."},
      {"leaves", TCommand::Exit, "Оппонент вышел, не показав свой флот для проверки."},
      {"offers another round", TCommand::Again, "Оппонент предложил новый раунд, не показав свой флот для проверки."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFairRound r;
    ASSERT_NO_FATAL_FAILURE(r.Begin());
    ASSERT_NO_FATAL_FAILURE(r.Sink(r.B));
    r.A.Inbox.clear();  // the reveal never comes
    if (c.then == TCommand::Unknown) {
      FakeTime += 29s;
      r.A.Deliver(Word(TCommand::Text));  // a chat line: the connection stands
      DeliverStep(r.A, r.A.Flow.BoundRanOut());
      EXPECT_EQ(r.A.Flow.End(), TGameEnd::Lost) << "not before the bound";
      FakeTime += 1s;
      DeliverStep(r.A, r.A.Flow.BoundRanOut());
    } else {
      r.A.Deliver(Word(c.then));
    }
    EXPECT_EQ(r.A.Flow.End(), TGameEnd::Won);
    EXPECT_EQ(r.A.Flow.Score().Own, 1);
    EXPECT_EQ(r.A.Flow.Score().Opponent, 0);
    const TGameEvent* forfeit = r.A.Last(TEventKind::OpponentCheated);
    ASSERT_NE(forfeit, nullptr);
    EXPECT_EQ(Cp1251ToUtf8(forfeit->Line), c.line);
    EXPECT_NE(std::find(r.A.Sink.Lines.begin(), r.A.Sink.Lines.end(), c.line), r.A.Sink.Lines.end())
        << "the chat log says it too";
    EXPECT_EQ(r.A.Flow.NextBound(), TClock::time_point::max());
    if (c.then == TCommand::Again) {
      EXPECT_TRUE(r.A.Flow.OpponentOffersAgain()) << "the offer itself stands";
      EXPECT_TRUE(r.A.Flow.MayOfferAgain());
    }
  }
}

// The loser's fleet is owed too: not shown in time, the win stays and
// another round may be offered.
TEST(FairEnd, ALoserThatDoesNotShowItsFleetLeavesTheWinStanding) {
  TFairRound silent;
  ASSERT_NO_FATAL_FAILURE(silent.Begin());
  ASSERT_NO_FATAL_FAILURE(silent.Sink(silent.A, true));
  TSide& a = silent.A;
  EXPECT_FALSE(a.Flow.MayOfferAgain());
  FakeTime += 30s;
  DeliverStep(a, a.Flow.BoundRanOut());
  EXPECT_EQ(a.Flow.End(), TGameEnd::Won);
  EXPECT_EQ(a.Flow.Score().Own, 1);
  EXPECT_NE(a.Last(TEventKind::OpponentCheated), nullptr);
  EXPECT_TRUE(a.Flow.MayOfferAgain());
}

// While the connection is away the bound does not run; back, the winner
// has the whole bound again. Lost for good, the round stays unconfirmed:
// neither a loss nor a win.
TEST(FairEnd, TheBoundWaitsForABrokenConnectionAndALostOneLeavesTheRoundUnconfirmed) {
  TFairRound r;
  ASSERT_NO_FATAL_FAILURE(r.Begin());
  ASSERT_NO_FATAL_FAILURE(r.Sink(r.B));
  r.A.Inbox.clear();
  r.A.Flow.Suspend(true);
  EXPECT_EQ(r.A.Flow.NextBound(), TClock::time_point::max());
  FakeTime += 60s;
  r.A.Flow.Suspend(false);
  EXPECT_EQ(r.A.Flow.NextBound(), FakeTime + 30s);
  r.A.Flow.ConnectionEnded(true);
  r.A.Events.Deliver();
  EXPECT_EQ(r.A.Flow.End(), TGameEnd::ConnectionLost);
  EXPECT_EQ(r.A.Flow.Score().Own, 0);
  EXPECT_EQ(r.A.Flow.Score().Opponent, 0);
  EXPECT_EQ(r.A.Flow.NextBound(), TClock::time_point::max());
}

// A shot's answer is owed within the bound: a defender that is heard from
// (a chat line, a keep-alive) and does not answer loses the round; one that
// is not heard from at all is taken as gone (the connection as broken).
TEST(FairEnd, AShotsAnswerIsOwedInTime) {
  for (const bool heard : {true, false}) {
    SCOPED_TRACE(heard ? "heard from" : "silent");
    TFairRound r;
    ASSERT_NO_FATAL_FAILURE(r.Begin());
    ASSERT_EQ(r.A.Flow.Fire(4, 4), TShotOutcome::Awaiting);
    r.B.Inbox.clear();  // the shot is never answered
    EXPECT_EQ(r.A.Flow.NextBound(), FakeTime + 30s);
    FakeTime += 20s;
    if (heard) r.A.Deliver(Word(TCommand::Alive));
    FakeTime += 9s;
    EXPECT_EQ(r.A.Flow.BoundRanOut().Then, TStepThen::Done) << "not before the bound";
    FakeTime += 1s;
    const TStepOutcome step = r.A.Flow.BoundRanOut();
    r.A.Events.Deliver();
    if (heard) {
      EXPECT_EQ(r.A.Flow.End(), TGameEnd::Won);
      EXPECT_EQ(r.A.Flow.Score().Own, 1);
      const TGameEvent* forfeit = r.A.Last(TEventKind::OpponentCheated);
      ASSERT_NE(forfeit, nullptr);
      EXPECT_EQ(Cp1251ToUtf8(forfeit->Line), "Оппонент не ответил на выстрел в Г4 за 30 с.");
    } else {
      EXPECT_EQ(step.Then, TStepThen::Lost) << "nobody there: the connection is broken";
      EXPECT_EQ(r.A.Flow.End(), TGameEnd::None);
    }
  }
}

}  // namespace
