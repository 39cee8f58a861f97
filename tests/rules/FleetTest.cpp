// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Random fleet placement.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "FleetCheck.h"
#include "Fleet.h"

namespace {

class FleetTest : public ::testing::Test {
 protected:
  TGameMap OwnMap{};
  TGameMap EnemyMap{};
};

TEST_F(FleetTest, EverySeedGivesALegalFleet) {
  bool edge[4] = {};  // some ship lies along each edge, somewhere in the sweep
  for (std::uint64_t seed = 0; seed < 20000; ++seed) {
    ClearMaps(OwnMap, EnemyMap);
    GenerateFleet(OwnMap, seed);
    const std::string problem = CheckFleet(OwnMap);
    ASSERT_EQ(problem, "") << "seed " << seed;
    for (int k = 1; k <= BoardSize; ++k) {
      edge[0] |= OwnMap.Cell(1, k) == sbsYes;
      edge[1] |= OwnMap.Cell(BoardSize, k) == sbsYes;
      edge[2] |= OwnMap.Cell(k, 1) == sbsYes;
      edge[3] |= OwnMap.Cell(k, BoardSize) == sbsYes;
    }
  }
  EXPECT_TRUE(edge[0] && edge[1] && edge[2] && edge[3]);
}

TEST_F(FleetTest, SameSeedSameFleetOtherSeedOtherFleet) {
  GenerateFleet(OwnMap, 42);
  const TGameMap first = OwnMap;
  ClearMaps(OwnMap, EnemyMap);
  GenerateFleet(OwnMap, 42);
  EXPECT_EQ(std::memcmp(first.Cells, OwnMap.Cells, sizeof first.Cells), 0);
  ClearMaps(OwnMap, EnemyMap);
  GenerateFleet(OwnMap, 43);
  EXPECT_NE(std::memcmp(first.Cells, OwnMap.Cells, sizeof first.Cells), 0);
}

// The scan keeps the orientation and wraps from the highest start of row (or
// column) 10 to (1, 1).
struct ScanCase {
  int len, highest;
  bool horizontal;
};
class FleetScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(FleetScan, WrapsFromTheLastStartToTheFirst) {
  const auto [len, highest, horizontal] = GetParam();
  TBusyGrid busy{};
  // The candidate (highest, 10) has its far end cell busy: (10, 10) either way.
  busy.Busy[BoardSize][BoardSize] = true;
  int a = highest, b = 10;
  ASSERT_TRUE(FindFreeStart(busy, a, b, horizontal, len, highest));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, FleetScan,
                         ::testing::Values(ScanCase{3, 8, true}, ScanCase{3, 8, false},
                                           ScanCase{2, 9, true}, ScanCase{2, 9, false}),
                         [](const auto& p) {
                           return "Length" + std::to_string(p.param.len) +
                                  (p.param.horizontal ? "Horizontal" : "Vertical");
                         });

TEST_F(FleetTest, ScanTakesTheNextFreeStartInTheDrawnOrientation) {
  TBusyGrid busy{};
  for (int x = 0; x <= 5; ++x)
    for (int y = 0; y <= 2; ++y) busy.Busy[x][y] = true;  // around a ship at (1..4, 1)
  int a = 1, b = 1;
  ASSERT_TRUE(FindFreeStart(busy, a, b, true, 3, 8));
  EXPECT_EQ(a, 6);  // (4,1) busy, (5,1) busy, (6,1)..(8,1) free
  EXPECT_EQ(b, 1);
}

TEST_F(FleetTest, ScanGivesUpOnAFullBoardInsteadOfLoopingForever) {
  TBusyGrid busy;
  std::memset(&busy, 1, sizeof busy);
  int a = 3, b = 4;
  EXPECT_FALSE(FindFreeStart(busy, a, b, false, 2, 9));
}

// A source that keeps drawing the same busy cell for a one-cell ship forces
// the generation to begin again; it still ends with a legal fleet.
TEST_F(FleetTest, AOneCellShipWithoutRoomRestartsTheGeneration) {
  std::mt19937 engine(7);
  long calls = 0;
  const long trapped = 3 + 2 * 3 + 3 * 3 + 2 * (MaxSingleCellRedraws + 1);
  const TRandom random = [&](int n) {
    if (calls++ < trapped) return 0;  // every ship at its first start; then (1, 1) again and again
    return std::uniform_int_distribution<int>(0, n - 1)(engine);
  };
  const int restarts = GenerateFleetWith(OwnMap, random);
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(CheckFleet(OwnMap), "");
}

TEST_F(FleetTest, DrawOrderIsStartThenAcrossThenOrientation) {
  // Four-cell ship: a = R(7)+1 = 3, b = R(10)+1 = 5, horizontal (R(2) = 1).
  std::vector<int> script = {2, 4, 1};
  std::mt19937 engine(1);
  std::size_t next = 0;
  const TRandom random = [&](int n) {
    if (next < script.size()) return script[next++];
    return std::uniform_int_distribution<int>(0, n - 1)(engine);
  };
  GenerateFleetWith(OwnMap, random);
  for (int x = 3; x <= 6; ++x) EXPECT_EQ(OwnMap.Cell(x, 5), sbsYes) << x;
  EXPECT_EQ(OwnMap.Cell(2, 5), sbsNone);
  EXPECT_EQ(OwnMap.Cell(7, 5), sbsNone);
  EXPECT_EQ(CheckFleet(OwnMap), "");
}

TEST_F(FleetTest, ClearMapsKeepsTheOpponentsFleetAndTheBorders) {
  GenerateFleet(OwnMap, 5);
  for (int x = 0; x <= BoardSize + 1; ++x)
    for (int y = 0; y <= BoardSize + 1; ++y) {
      OwnMap.Opened[x][y] = true;
      EnemyMap.Opened[x][y] = true;
    }
  EnemyMap.Cell(2, 3) = sbsYes;
  EnemyMap.Cell(9, 9) = sbsDead;
  ClearMaps(OwnMap, EnemyMap);
  for (int x = 0; x <= BoardSize + 1; ++x)
    for (int y = 0; y <= BoardSize + 1; ++y) {
      const bool inside = x >= 1 && x <= BoardSize && y >= 1 && y <= BoardSize;
      EXPECT_EQ(OwnMap.Opened[x][y], !inside) << x << "," << y;
      EXPECT_EQ(EnemyMap.Opened[x][y], !inside) << x << "," << y;
      if (inside) {
        EXPECT_EQ(OwnMap.Cell(x, y), sbsNone);
      }
    }
  EXPECT_EQ(EnemyMap.Cell(2, 3), sbsYes);
  EXPECT_EQ(EnemyMap.Cell(9, 9), sbsDead);
}

}  // namespace
