// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The session's typed events, heard by one listener in the order things
// happened: two sessions driven over transports in memory play a whole game
// and another round through their real actions, and each side's account is
// read; what the session refuses (a new fleet or a second Start after
// Start, an illegal fleet, a shot off the board or at a known cell) changes
// nothing and tells nothing; a shot that cannot go out says so; the order
// holds when the two threads of a real connection race.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Fleet.h"
#include "NetTestKit.h"
#include "GameEvents.h"
#include "Session.h"
#include "TextBlock.h"
#include "Texts.h"

namespace {

using nettest::TLineTaker;

// One side's account, one line an event.
std::string Describe(const TGameEvent& e) {
  const auto cell = [&] { return " " + std::to_string(e.X) + "," + std::to_string(e.Y); };
  const char* shot = e.Shot == TShotKind::Miss ? " miss" : e.Shot == TShotKind::Hit ? " hit" : " sunk";
  switch (e.Kind) {
    case TEventKind::JoinerNamed: return "named " + e.Line;
    case TEventKind::OpponentFleet: return "fleet";
    case TEventKind::OpponentFleetRefused: return "fleet refused";
    case TEventKind::GameStarted: return e.OwnTurn ? "started, own turn" : "started, their turn";
    case TEventKind::OwnShot: return "own" + cell() + shot + (e.End == TGameEnd::Won ? " won" : "");
    case TEventKind::ShotNotSent: return "not sent" + cell();
    case TEventKind::OpponentShot: return "their" + cell() + shot + (e.End == TGameEnd::Lost ? " lost" : "");
    case TEventKind::TurnPassed: return e.OwnTurn ? "turn: own" : "turn: theirs";
    case TEventKind::GameOver:
      return std::string(e.End == TGameEnd::Won ? "won " : "lost ") + std::to_string(e.Score.Own) + ":" +
             std::to_string(e.Score.Opponent);
    case TEventKind::AgainOffered: return e.Own ? "offer: own" : "offer: theirs";
    case TEventKind::RoundBegun:
      return "round " + std::to_string(e.Round) + (e.OwnTurn ? ", own turn" : ", their turn");
    case TEventKind::ChatLine: return (e.Own ? "said " : "heard ") + e.Line;
    case TEventKind::OpponentLeft: return "left";
    case TEventKind::ConnectionLost: return "lost connection";
    case TEventKind::Closed: return "closed";
    case TEventKind::FairPlay: return "fair";
    case TEventKind::FleetRevealed: return "revealed";
    case TEventKind::OpponentCheated: return "cheated: " + e.Line;
    case TEventKind::ConnectionBroken: return "broken " + std::to_string(e.Seconds);
    case TEventKind::ConnectionResumed: return "resumed";
  }
  return "?";
}

// What one side sends: blocks decoded into messages for the other side;
// the send numbered FailAt fails as Fail says.
class TWire final : public TTransport {
 public:
  TSendResult Send(const TBlock& block) override {
    if (Sends++ == FailAt) return Fail;
    const TMessage m = Decoder.FeedBlock(block);
    if (m.Command != TCommand::Unknown) Messages.push_back(m);
    return TSendResult::Sent;
  }
  TWireDecoder Decoder;
  std::deque<TMessage> Messages;
  int Sends = 0;
  int FailAt = -1;
  TSendResult Fail = TSendResult::NotSent;
};

struct TSide {
  TSession Session;
  TWire Out;
  TLineTaker Log;
  std::vector<std::string> Events;
  TSide() {
    Session.SetEventListener([this](const TGameEvent& e) { Events.push_back(Describe(e)); });
  }
  // The events told since the last look.
  std::vector<std::string> Told() {
    std::vector<std::string> told;
    told.swap(Events);
    return told;
  }
};

// Host A and joiner B, each driving its session; Pump hands over what was sent.
struct TDrivenPair {
  TSide A, B;
  TDrivenPair() {
    A.Session.SetPlayerName("A");
    B.Session.SetPlayerName("B");
    A.Session.DriveOver(A.Out, true);
    B.Session.DriveOver(B.Out, false);
  }
  void Pump() {
    while (!A.Out.Messages.empty() || !B.Out.Messages.empty()) {
      for (TSide* from : {&A, &B}) {
        TSide& to = from == &A ? B : A;
        while (!from->Out.Messages.empty()) {
          const TMessage m = from->Out.Messages.front();
          from->Out.Messages.pop_front();
          to.Session.Deliver(m, to.Log);
        }
      }
    }
  }
};

// The fleet that Generate makes from `seed`.
TGameMap FleetOf(std::uint64_t seed) {
  TGameMap map{};
  GenerateFleet(map, seed);
  return map;
}

// The cells of `fleet`'s ships, and one of its water cells.
std::vector<std::pair<int, int>> ShipCells(const TGameMap& fleet) {
  std::vector<std::pair<int, int>> cells;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      if (fleet.Cell(x, y) == sbsYes) cells.emplace_back(x, y);
  return cells;
}
std::pair<int, int> Water(const TGameMap& fleet) {
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      if (fleet.Cell(x, y) == sbsNone) return {x, y};
  return {0, 0};
}

TEST(Events, EachSideTellsTheWholeGameInOrder) {
  TDrivenPair p;
  const TGameMap fleetA = FleetOf(1), fleetB = FleetOf(2);
  ASSERT_TRUE(p.A.Session.PlaceFleet(fleetA));
  ASSERT_TRUE(p.B.Session.PlaceFleet(fleetB));

  ASSERT_TRUE(p.A.Session.PressStart().Sent);
  p.Pump();
  EXPECT_EQ(p.B.Told(), (std::vector<std::string>{"fleet"}));
  ASSERT_TRUE(p.B.Session.PressStart().Sent);
  p.Pump();
  EXPECT_EQ(p.B.Told(), (std::vector<std::string>{"started, their turn"}));
  EXPECT_EQ(p.A.Told(), (std::vector<std::string>{"fleet", "started, own turn"}));

  // A misses; B sinks every ship of A's, the last shot winning.
  const auto [wx, wy] = Water(fleetB);
  ASSERT_EQ(p.A.Session.Fire(wx, wy), TShotOutcome::Miss);
  p.Pump();
  const std::string at = " " + std::to_string(wx) + "," + std::to_string(wy);
  EXPECT_EQ(p.A.Told(), (std::vector<std::string>{"own" + at + " miss", "turn: theirs"}));
  EXPECT_EQ(p.B.Told(), (std::vector<std::string>{"their" + at + " miss", "turn: own"}));

  int sunk = 0;
  bool sawWin = false;
  for (const auto& [x, y] : ShipCells(fleetA)) {
    const TShotOutcome outcome = p.B.Session.Fire(x, y);
    ASSERT_TRUE(outcome == TShotOutcome::Hit || outcome == TShotOutcome::Sunk || outcome == TShotOutcome::Won);
    p.Pump();
    const std::vector<std::string> b = p.B.Told(), a = p.A.Told();
    ASSERT_FALSE(b.empty());
    ASSERT_FALSE(a.empty());
    const std::string here = " " + std::to_string(x) + "," + std::to_string(y);
    if (outcome == TShotOutcome::Won) {
      sawWin = true;
      EXPECT_EQ(b, (std::vector<std::string>{"own" + here + " sunk won", "won 1:0"}));
      EXPECT_EQ(a, (std::vector<std::string>{"their" + here + " sunk lost", "lost 0:1"}));
    } else {
      const std::string kind = outcome == TShotOutcome::Sunk ? " sunk" : " hit";
      EXPECT_EQ(b, (std::vector<std::string>{"own" + here + kind})) << "a hit keeps the turn: nothing passes";
      EXPECT_EQ(a, (std::vector<std::string>{"their" + here + kind}));
      sunk += outcome == TShotOutcome::Sunk;
    }
  }
  EXPECT_TRUE(sawWin);
  EXPECT_EQ(sunk, 9) << "ten ships, the last one's sinking wins";

  // Another round: the loser offers, the winner agrees; the loser fires first.
  ASSERT_TRUE(p.A.Session.OfferAgain().Sent);
  p.Pump();
  EXPECT_EQ(p.A.Told(), (std::vector<std::string>{"offer: own"}));
  EXPECT_EQ(p.B.Told(), (std::vector<std::string>{"offer: theirs"}));
  ASSERT_TRUE(p.B.Session.OfferAgain().RoundBegun);
  p.Pump();
  EXPECT_EQ(p.B.Told(), (std::vector<std::string>{"offer: own", "round 2, their turn"}));
  EXPECT_EQ(p.A.Told(), (std::vector<std::string>{"offer: theirs", "round 2, own turn"}));

  // A chat line, then A leaves.
  ASSERT_TRUE(p.A.Session.SendChat("hi").Sent);
  p.Pump();
  EXPECT_EQ(p.A.Told(), (std::vector<std::string>{"said A: hi"}));
  EXPECT_EQ(p.B.Told(), (std::vector<std::string>{"heard A: hi"}));
  p.A.Session.Leave();
  p.Pump();
  EXPECT_EQ(p.B.Told(), (std::vector<std::string>{"left", "closed"}));
}

// The sunk ship's cells come with its sinking, on both sides.
TEST(Events, ASinkingTellsTheShipsCells) {
  TDrivenPair p;
  const TGameMap fleetB = FleetOf(2);
  ASSERT_TRUE(p.A.Session.PlaceFleet(FleetOf(1)));
  ASSERT_TRUE(p.B.Session.PlaceFleet(fleetB));
  ASSERT_TRUE(p.A.Session.PressStart().Sent);
  ASSERT_TRUE(p.B.Session.PressStart().Sent);
  p.Pump();
  std::vector<TGameEvent> a, b;
  p.A.Session.SetEventListener([&](const TGameEvent& e) { a.push_back(e); });
  p.B.Session.SetEventListener([&](const TGameEvent& e) { b.push_back(e); });
  for (const auto& [x, y] : ShipCells(fleetB)) {
    if (p.A.Session.Fire(x, y) != TShotOutcome::Sunk) continue;
    p.Pump();
    std::array<TBoardCell, 4> cells{};
    const int count = ShipCellsThrough(fleetB, x, y, cells);
    ASSERT_GE(a.size(), 1u);
    ASSERT_GE(b.size(), 1u);
    for (const TGameEvent& e : {a.back(), b.back()}) {
      ASSERT_EQ(e.SunkCount, count);
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(e.SunkCells[static_cast<std::size_t>(i)].X, cells[static_cast<std::size_t>(i)].X);
        EXPECT_EQ(e.SunkCells[static_cast<std::size_t>(i)].Y, cells[static_cast<std::size_t>(i)].Y);
      }
    }
    return;
  }
  FAIL() << "no ship was sunk";
}

// What would break a game is refused by the session, changes nothing and
// tells nothing; a shot that cannot go out is told apart from a refused one.
TEST(Events, TheSessionRefusesWhatWouldBreakAGame) {
  TDrivenPair p;
  TSession& a = p.A.Session;
  // Start without a legal fleet (nothing generated): refused, nothing sent.
  const TActionOutcome none = a.PressStart();
  EXPECT_FALSE(none.Sent);
  EXPECT_EQ(none.Refusal, TStartRefusal::IllegalFleet);
  EXPECT_TRUE(none.Lines.empty());
  EXPECT_EQ(p.A.Out.Sends, 0);

  ASSERT_TRUE(a.Generate(7));
  ASSERT_TRUE(a.PressStart().Sent);
  const int sends = p.A.Out.Sends;
  TGameMap before{};
  {
    std::lock_guard<std::mutex> lock(a.MapLock());
    before = a.OwnMap();
  }
  // After Start: no second Start, no new fleet, no fleet by hand.
  const TActionOutcome again = a.PressStart();
  EXPECT_FALSE(again.Sent);
  EXPECT_EQ(again.Refusal, TStartRefusal::AlreadyStarted);
  EXPECT_FALSE(a.Generate(8));
  EXPECT_FALSE(a.PlaceFleet(FleetOf(9)));
  EXPECT_EQ(p.A.Out.Sends, sends) << "nothing went out";
  {
    std::lock_guard<std::mutex> lock(a.MapLock());
    EXPECT_EQ(std::memcmp(&before, &a.OwnMap(), sizeof before), 0) << "the fleet that went out stays";
  }

  ASSERT_TRUE(p.B.Session.Generate(3));
  ASSERT_TRUE(p.B.Session.PressStart().Sent);
  p.Pump();
  p.A.Told();
  ASSERT_TRUE(a.MayFire());
  // Off the board, then a known cell: refused, the turn kept, nothing told.
  EXPECT_EQ(a.Fire(0, 5), TShotOutcome::Refused);
  EXPECT_EQ(a.Fire(11, 5), TShotOutcome::Refused);
  const auto [wx, wy] = Water(FleetOf(3));
  ASSERT_EQ(a.Fire(wx, wy), TShotOutcome::Miss);
  p.Pump();
  // B misses back at A's water, and A fires at the known cell.
  const auto [ax, ay] = Water(before);
  ASSERT_EQ(p.B.Session.Fire(ax, ay), TShotOutcome::Miss);
  p.Pump();
  p.A.Told();
  const int out = p.A.Out.Sends;
  EXPECT_EQ(a.Fire(wx, wy), TShotOutcome::Refused);
  EXPECT_EQ(p.A.Out.Sends, out);
  EXPECT_TRUE(a.MayFire());
  EXPECT_TRUE(p.A.Told().empty());

  // A shot that cannot go out: NotSent, the turn and the cell as they were,
  // and told as not sent.
  p.A.Out.FailAt = p.A.Out.Sends;
  int x = 1, y = 1;
  while (x == wx && y == wy) ++y;
  EXPECT_EQ(a.Fire(x, y), TShotOutcome::NotSent);
  EXPECT_TRUE(a.MayFire());
  EXPECT_FALSE(a.EnemyMap().Opened[x][y]);
  EXPECT_EQ(p.A.Told(), (std::vector<std::string>{"not sent " + std::to_string(x) + "," + std::to_string(y)}));
  // One cut on its way ends the connection.
  p.A.Out.FailAt = p.A.Out.Sends + 1;
  p.A.Out.Fail = TSendResult::Cut;
  EXPECT_EQ(a.Fire(x, y), TShotOutcome::Cut);
  EXPECT_FALSE(a.Connected());
  EXPECT_EQ(p.A.Told(), (std::vector<std::string>{"not sent " + std::to_string(x) + "," + std::to_string(y),
                                                  "lost connection", "closed"}));
}

}  // namespace

// An offer of another round that did not go out (nothing of it left) was
// never made: the player may offer again, and the opponent has seen
// nothing. When the opponent had offered, no round began on this side
// either (it begins only with an offer that went out), so the two sides
// still agree and the next offer begins it on both.
TEST(Events, AnOfferThatDidNotGoOutIsWithdrawn) {
  for (const bool opponentOffered : {false, true}) {
    SCOPED_TRACE(opponentOffered ? "the opponent had offered" : "the first offer");
    TDrivenPair p;
    const TGameMap fleetA = FleetOf(1), fleetB = FleetOf(2);
    ASSERT_TRUE(p.A.Session.PlaceFleet(fleetA));
    ASSERT_TRUE(p.B.Session.PlaceFleet(fleetB));
    ASSERT_TRUE(p.A.Session.PressStart().Sent);
    ASSERT_TRUE(p.B.Session.PressStart().Sent);
    p.Pump();
    const auto [wx, wy] = Water(fleetB);
    ASSERT_EQ(p.A.Session.Fire(wx, wy), TShotOutcome::Miss);
    p.Pump();
    for (const auto& [x, y] : ShipCells(fleetA)) {
      p.B.Session.Fire(x, y);
      p.Pump();
    }
    ASSERT_EQ(p.A.Session.GameEnd(), TGameEnd::Lost);
    if (opponentOffered) {
      ASSERT_TRUE(p.B.Session.OfferAgain().Sent);
      p.Pump();
    }
    p.A.Told();
    p.B.Told();

    p.A.Out.FailAt = p.A.Out.Sends;
    const TActionOutcome failed = p.A.Session.OfferAgain();
    EXPECT_FALSE(failed.Sent);
    EXPECT_EQ(failed.Lines, (std::vector<std::string>{Texts::SendFailed()}));
    p.Pump();
    EXPECT_EQ(p.B.Told(), (std::vector<std::string>{})) << "nothing reached the opponent";
    EXPECT_EQ(p.B.Session.Round(), 1);
    EXPECT_EQ(p.A.Told(), (std::vector<std::string>{}));
    EXPECT_TRUE(p.A.Session.Connected());
    EXPECT_EQ(p.A.Session.Round(), 1) << "no round begins on one side only";
    EXPECT_FALSE(p.A.Session.OfferedAgain()) << "the offer was never made";
    ASSERT_TRUE(p.A.Session.MayOfferAgain()) << "and may be made now";
    const TActionOutcome again = p.A.Session.OfferAgain();
    ASSERT_TRUE(again.Sent);
    EXPECT_EQ(again.RoundBegun, opponentOffered);
    p.Pump();
    if (!opponentOffered) {
      EXPECT_EQ(p.B.Told(), (std::vector<std::string>{"offer: theirs"}));
    } else {
      EXPECT_EQ(p.A.Told(), (std::vector<std::string>{"offer: own", "round 2, own turn"}));
      EXPECT_EQ(p.B.Told(), (std::vector<std::string>{"offer: theirs", "round 2, their turn"}));
    }
  }
}
