// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every level plays whole games: it never fires at a known cell and sinks
// every fleet within 100 shots, against generated and uniform fleets and
// against fleets the rules do not allow (a received fleet is not checked).
#include <gtest/gtest.h>

#include "BotTestKit.h"
#include "GameSim.h"
#include "Levels.h"
#include "Strategy.h"
#include "UniformFleet.h"

using namespace bot;

namespace {

const TBotLevel kLevels[] = {TBotLevel::Easy, TBotLevel::Normal, TBotLevel::Hard};

void ExpectCleanGame(TBotLevel level, const TGameMap& fleet, std::uint64_t seed, const char* what) {
  auto strategy = MakeStrategy(level, seed);
  const TGameRecord r = PlayGame(*strategy, fleet);
  EXPECT_EQ(r.fault, "") << LevelName(level) << " " << what << " seed " << seed;
  EXPECT_TRUE(r.finished) << LevelName(level) << " " << what << " seed " << seed;
  EXPECT_TRUE(r.recordMatches) << LevelName(level) << " " << what << " seed " << seed;
  EXPECT_GE(r.shots, FleetCells);
}

TEST(Strategy, EveryLevelFinishesGeneratedAndUniformFleets) {
  for (const TBotLevel level : kLevels) {
    for (const std::uint64_t seed : {1u, 2u, 3u, 1234u}) {
      ExpectCleanGame(level, bottest::GeneratedFleet(seed), seed, "generator");
      TBotRandom random(seed);
      ExpectCleanGame(level, bottest::FleetOf(DrawUniformFleet(random)), seed, "uniform");
    }
  }
}

// Illegal fleets of 20 ship cells: a solid block, two diagonals touching
// at every corner, ships of five cells. No fleet agrees with what the hard
// level learns of them; it must still go on shooting at unknown cells. The
// game's own rules may open intact ship cells around a "sunk" part, so such a
// game may end with every cell known instead of every ship cell dead.
TEST(Strategy, EveryLevelFinishesFleetsTheRulesDoNotAllow) {
  TCellMask block = 0, diagonals = 0, fives = 0;
  for (int x = 1; x <= 5; ++x)
    for (int y = 1; y <= 4; ++y) block |= CellBit(x, y);
  for (int x = 1; x <= BoardSize; ++x) diagonals |= CellBit(x, x) | CellBit(x, BoardSize + 1 - x);
  for (int x = 1; x <= 5; ++x)
    for (const int y : {1, 3, 5, 7}) fives |= CellBit(x, y);

  const struct {
    const char* name;
    TCellMask cells;
  } fleets[] = {{"block", block}, {"diagonals", diagonals}, {"fives", fives}};
  for (const auto& f : fleets) {
    ASSERT_EQ(CountCells(f.cells), FleetCells) << f.name;
    for (const TBotLevel level : kLevels) {
      auto strategy = MakeStrategy(level, 5);
      const TGameRecord r = PlayGame(*strategy, bottest::FleetOf(f.cells));
      EXPECT_EQ(r.fault, "") << LevelName(level) << " " << f.name;
      // Ended by the fleet or by the board, never by the bound on shots.
      EXPECT_TRUE(r.finished || r.exhausted) << LevelName(level) << " " << f.name << ": " << r.shots << " shots";
    }
  }
}

TEST(Strategy, ABoardWithNothingUnknownGivesNoCell) {
  TGameMap map{};
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y) map.Opened[x][y] = true;
  for (const TBotLevel level : kLevels)
    EXPECT_EQ(MakeStrategy(level, 1)->NextShot(TKnownBoard::FromOpened(map)), (TCell{0, 0})) << LevelName(level);
}

TEST(Strategy, LevelNamesRoundTrip) {
  for (const TBotLevel level : kLevels) EXPECT_EQ(ParseLevel(LevelName(level)), level);
  EXPECT_FALSE(ParseLevel("Hard"));
  EXPECT_FALSE(ParseLevel(""));
}

}  // namespace
