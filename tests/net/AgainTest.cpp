// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Another round on the same connection, over a real socket against a raw
// peer: AGAIN on the wire byte for byte, the round begun on the player's
// side or on the network thread, the loser firing first, the score told.
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "NetTestKit.h"
#include "Protocol.h"
#include "Texts.h"

namespace {

using namespace nettest;


std::vector<std::pair<int, int>> OwnShipCells(const TGameState& s) {
  std::vector<std::pair<int, int>> cells;
  std::lock_guard<std::mutex> lock(s.MapLock);
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      if (s.OwnMap.Cell(x, y) == sbsYes) cells.emplace_back(x, y);
  return cells;
}

bool BoardsEmpty(const TGameState& s) {
  std::lock_guard<std::mutex> lock(s.MapLock);
  const TGameMap empty{};
  return std::memcmp(&s.OwnMap, &empty, sizeof empty) == 0 && std::memcmp(&s.EnemyMap, &empty, sizeof empty) == 0;
}

TEST_F(NetTest, ThreeRoundsOnOneConnectionWithTheLoserFiringFirst) {
  Session.Generate(5);
  TRawPeer joiner = HostStartedGame(LegalFleet());
  EXPECT_FALSE(Session.MayOfferAgain()) << "not while the game goes on";
  EXPECT_FALSE(Session.OfferAgain().Sent);

  // Round 1: the host sinks all twenty cells.
  for (const auto& [x, y] : LegalFleetCells()) {
    ASSERT_TRUE(Fired(Session.Fire(x, y)));
    ASSERT_EQ(joiner.ReadText(), "BOMB");
    ASSERT_TRUE(joiner.Read());
  }
  ASSERT_EQ(Session.GameEnd(), TGameEnd::Won);
  EXPECT_TRUE(Session.MayOfferAgain());

  // The opponent offers first: its line, then the player's offer begins
  // round 2 at once, and the offer goes out as the bare command block.
  std::size_t lines = Timer->Count();
  ASSERT_TRUE(joiner.Send("AGAIN"));
  ASSERT_TRUE(Timer->WaitForLines(lines + 1));
  EXPECT_EQ(Timer->Lines().back(), Texts::OpponentOffersAgain());
  EXPECT_TRUE(Session.OpponentOffersAgain());
  TActionOutcome offer = Session.OfferAgain();
  EXPECT_TRUE(offer.Sent);
  EXPECT_EQ(offer.Lines, (std::vector<std::string>{Texts::OfferAgain(), Texts::NewRound(1, 0, false)}));
  EXPECT_EQ(Session.Round(), 2);
  const auto again = joiner.Read();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, CommandBlock("AGAIN"));
  EXPECT_EQ(BlockToText(*again), "AGAIN");
  EXPECT_TRUE(BoardsEmpty(S));
  EXPECT_FALSE(Session.Status().MyTurn) << "the loser fires first";
  EXPECT_FALSE(Session.OpponentReady() || Session.GameStarted());

  // Round 2: the opponent's fleet comes first, the player's Start starts the
  // game, the opponent fires first and sinks the whole own fleet.
  lines = Timer->Count();
  ASSERT_TRUE(joiner.SendMap(LegalFleet()));
  ASSERT_TRUE(Timer->WaitForLines(lines + 1));
  Session.Generate(6);
  EXPECT_EQ(PressStartOnBoard(Session).Lines.back(), Texts::GameBegun());
  ASSERT_EQ(joiner.ReadText(), "MAP");
  ASSERT_TRUE(joiner.Read());
  EXPECT_FALSE(Session.MayFire());
  for (const auto& [x, y] : OwnShipCells(S))
    ASSERT_TRUE(joiner.SendBomb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)));
  ASSERT_TRUE(WaitUntil([&] { return Session.GameEnd() == TGameEnd::Lost; }));
  ASSERT_TRUE(WaitUntil([&] { return Timer->Lines().back().ends_with(Texts::LoserSuffix()); }));
  EXPECT_EQ(Session.Score().Own, 1);
  EXPECT_EQ(Session.Score().Opponent, 1);

  // Round 3: the player offers first; the opponent's offer and its new fleet
  // follow at once, and the fleet is kept by the round the offer began.
  offer = Session.OfferAgain();
  EXPECT_EQ(offer.Lines, std::vector<std::string>{Texts::OfferAgain()});
  EXPECT_FALSE(Session.OfferAgain().Sent) << "one offer a round";
  EXPECT_EQ(joiner.Read(), CommandBlock("AGAIN"));
  EXPECT_EQ(Session.Round(), 2);
  lines = Timer->Count();
  ASSERT_TRUE(joiner.Send("AGAIN"));
  ASSERT_TRUE(joiner.SendMap(LegalFleet()));
  ASSERT_TRUE(Timer->WaitForLines(lines + 3));
  const std::vector<std::string> taken = Timer->Lines();
  EXPECT_EQ(std::vector<std::string>(taken.end() - 3, taken.end()),
            (std::vector<std::string>{Texts::OpponentOffersAgain(), Texts::NewRound(1, 1, true),
                                      Texts::OpponentOffers()}));
  EXPECT_EQ(Session.Round(), 3);
  EXPECT_TRUE(Session.OpponentReady());
  EXPECT_TRUE(Session.Status().MyTurn) << "the loser of round 2 fires first";
  Session.Generate(7);
  EXPECT_TRUE(PressStartOnBoard(Session).Sent);
  ASSERT_EQ(joiner.ReadText(), "MAP");
  ASSERT_TRUE(joiner.Read());
  EXPECT_EQ(Session.Fire(1, 1), TShotOutcome::Hit);
}

// A peer that knows nothing of another round: the offer goes unanswered,
// the game stays over and the connection stays up until someone leaves.
TEST_F(NetTest, AnOfferThatIsNeverAnsweredChangesNothing) {
  TRawPeer joiner = HostStartedGame(LegalFleet());
  for (const auto& [x, y] : LegalFleetCells()) {
    ASSERT_TRUE(Fired(Session.Fire(x, y)));
    ASSERT_EQ(joiner.ReadText(), "BOMB");
    ASSERT_TRUE(joiner.Read());
  }
  EXPECT_TRUE(Session.OfferAgain().Sent);
  EXPECT_EQ(joiner.ReadText(), "AGAIN");
  const std::size_t lines = Timer->Count();
  ASSERT_TRUE(joiner.SendChat("Peer: ?"));
  ASSERT_TRUE(Timer->WaitForLines(lines + 1));
  EXPECT_EQ(Session.Round(), 1);
  EXPECT_EQ(Session.GameEnd(), TGameEnd::Won);
  EXPECT_TRUE(Session.Connected());
  ASSERT_TRUE(joiner.Send("EXIT"));
  ASSERT_TRUE(WaitUntil([&] { return Session.Status().Disconnected; }));
  EXPECT_FALSE(Session.MayOfferAgain());
}

}  // namespace
