// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The known board: what a shot records, what the opened cells give, and the
// fence between the opponent's fleet and the strategies.
#include <gtest/gtest.h>

#include "BotTestKit.h"
#include "KnownBoard.h"
#include "Levels.h"
#include "Strategy.h"

using namespace bot;

namespace {

TEST(KnownBoard, ShotsRecordMissHitAndTheWaterAroundASunkShip) {
  // A three-cell ship along x at (8..10, 1), in the corner; sunk hitting the
  // middle last.
  TKnownBoard b;
  EXPECT_TRUE(b.RecordShot(5, 5, TShotKind::Miss));
  EXPECT_TRUE(b.RecordShot(10, 1, TShotKind::Hit));
  EXPECT_TRUE(b.RecordShot(8, 1, TShotKind::Hit));
  EXPECT_EQ(b.OpenHits(), CellBit(10, 1) | CellBit(8, 1));
  EXPECT_TRUE(b.SunkShips().empty());
  EXPECT_TRUE(b.RecordShot(9, 1, TShotKind::Sunk));

  EXPECT_EQ(b.At(5, 5), TCellKnowledge::Water);
  for (int x = 8; x <= 10; ++x) EXPECT_EQ(b.At(x, 1), TCellKnowledge::Hit);
  for (int x = 7; x <= 10; ++x) EXPECT_EQ(b.At(x, 2), TCellKnowledge::Water) << x;
  EXPECT_EQ(b.At(7, 1), TCellKnowledge::Water);
  EXPECT_EQ(b.At(6, 1), TCellKnowledge::Unknown);
  EXPECT_EQ(b.At(7, 3), TCellKnowledge::Unknown);
  EXPECT_EQ(CountCells(b.Known()), 1 + 3 + 5);
  ASSERT_EQ(b.SunkShips().size(), 1u);
  EXPECT_EQ(b.SunkShips()[0].size(), 3u);
  EXPECT_EQ(b.OpenHits(), 0);

  // Known cells and cells off the board change nothing.
  const TKnownBoard before = b;
  EXPECT_FALSE(b.RecordShot(5, 5, TShotKind::Hit));
  EXPECT_FALSE(b.RecordShot(7, 2, TShotKind::Miss));
  EXPECT_FALSE(b.RecordShot(0, 3, TShotKind::Miss));
  EXPECT_FALSE(b.RecordShot(3, 11, TShotKind::Sunk));
  EXPECT_EQ(b, before);
}

TEST(KnownBoard, FromOpenedReadsOnlyOpenedCells) {
  TGameMap map{};
  map.Cell(2, 2) = sbsDead;  // opened: a hit
  map.Opened[2][2] = true;
  map.Cell(3, 3) = sbsYes;  // opened without being dead: known water
  map.Opened[3][3] = true;
  map.Cell(6, 6) = sbsDead;  // not opened: unknown, whatever it holds
  map.Cell(7, 7) = sbsYes;
  map.Opened[0][5] = true;  // the border is no cell
  const TKnownBoard b = TKnownBoard::FromOpened(map);
  EXPECT_EQ(b.Hits(), CellBit(2, 2));
  EXPECT_EQ(b.Water(), CellBit(3, 3));
  EXPECT_EQ(b.At(6, 6), TCellKnowledge::Unknown);
  EXPECT_EQ(b.At(7, 7), TCellKnowledge::Unknown);
}

// Two fleets that agree on every opened cell give the same board and, for
// every level with the same seed, the same next shot. The second fleet is
// the first with every cell not opened turned over (water to ship and ship
// to water), so it differs wherever the shooter has not looked.
TEST(KnownBoard, FleetsAgreeingOnOpenedCellsGiveTheSameShot) {
  for (const std::uint64_t seed : {3u, 11u, 42u}) {
    for (const int shots : {0, 12, 30}) {
      TGameMap a = bottest::GeneratedFleet(seed);
      auto shooter = MakeStrategy(TBotLevel::Normal, seed);
      bottest::PlayShots(*shooter, a, shots);

      TGameMap b = a;
      int differing = 0;
      for (int x = 1; x <= BoardSize; ++x)
        for (int y = 1; y <= BoardSize; ++y)
          if (!b.Opened[x][y]) {
            b.Cell(x, y) = b.Cell(x, y) == sbsYes ? sbsNone : sbsYes;
            ++differing;
          }
      ASSERT_GT(differing, 0);

      const TKnownBoard ka = TKnownBoard::FromOpened(a);
      const TKnownBoard kb = TKnownBoard::FromOpened(b);
      ASSERT_EQ(ka, kb);
      for (const TBotLevel level : {TBotLevel::Easy, TBotLevel::Normal, TBotLevel::Hard}) {
        const TCell sa = MakeStrategy(level, 99)->NextShot(ka);
        const TCell sb = MakeStrategy(level, 99)->NextShot(kb);
        EXPECT_EQ(sa, sb) << LevelName(level) << " seed " << seed << " after " << shots;
        EXPECT_FALSE(ka.IsKnown(sa.x, sa.y));
      }
    }
  }
}

}  // namespace
