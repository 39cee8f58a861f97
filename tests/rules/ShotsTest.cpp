// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of a shot, on the shooter's copy of the opponent's board and on
// the target's own board.
#include <gtest/gtest.h>

#include "Shots.h"

namespace {

class ShotsTest : public ::testing::Test {
 protected:
  // A ship on the board from (x, y) with `len` cells along x or y.
  void Ship(int x, int y, int len, bool horizontal) {
    for (int k = 0; k < len; ++k) Board.Cell(horizontal ? x + k : x, horizontal ? y : y + k) = sbsYes;
  }
  void Hit(int x, int y) {
    Board.Cell(x, y) = sbsDead;
    Board.Opened[x][y] = true;
  }
  TGameMap Board{};
};

TEST_F(ShotsTest, FourCellShipHitInOrderTwoFourOneThreeSinksOnlyAtTheLast) {
  Ship(3, 5, 4, true);  // cells 1..4 along x: (3,5) (4,5) (5,5) (6,5)
  const int order[] = {2, 4, 1, 3};
  for (int n = 0; n < 4; ++n) {
    const int x = 3 + order[n] - 1;
    Hit(x, 5);
    EXPECT_EQ(IsShipSunk(Board, x, 5), n == 3) << "hit " << n + 1;
  }
}

TEST_F(ShotsTest, MiddleHitWithBothEndsDeadSinksAThreeCellShip) {
  Ship(7, 2, 3, false);
  Hit(7, 2);
  Hit(7, 4);
  Hit(7, 3);
  EXPECT_TRUE(IsShipSunk(Board, 7, 3));
}

TEST_F(ShotsTest, SinkingOpensTheShipAndTheWaterAroundItOnly) {
  struct Case {
    int x, y, len;
    bool horizontal;
  };
  // Mid-board, along an edge, in a corner, a single cell.
  for (const Case c : {Case{4, 4, 3, true}, Case{1, 3, 2, false}, Case{9, 10, 2, true}, Case{10, 1, 1, true}}) {
    Board = TGameMap{};
    Ship(c.x, c.y, c.len, c.horizontal);
    for (int k = 0; k < c.len; ++k) Hit(c.horizontal ? c.x + k : c.x, c.horizontal ? c.y : c.y + k);
    ASSERT_TRUE(IsShipSunk(Board, c.x, c.y));
    MarkAroundSunkShip(Board, c.x, c.y);
    const int x1 = c.x - 1, y1 = c.y - 1;
    const int x2 = (c.horizontal ? c.x + c.len - 1 : c.x) + 1;
    const int y2 = (c.horizontal ? c.y : c.y + c.len - 1) + 1;
    for (int x = 0; x <= BoardSize + 1; ++x)
      for (int y = 0; y <= BoardSize + 1; ++y)
        EXPECT_EQ(Board.Opened[x][y], x >= x1 && x <= x2 && y >= y1 && y <= y2)
            << "ship at " << c.x << "," << c.y << " cell " << x << "," << y;
  }
}

TEST_F(ShotsTest, AllShipsDeadCountsExactlyTwenty) {
  int placed = 0;
  for (int x = 1; x <= BoardSize && placed < 21; x += 2)
    for (int y = 1; y <= BoardSize && placed < 21; ++y, ++placed) {
      EXPECT_EQ(AllShipsDead(Board), placed == 20);
      Board.Cell(x, y) = sbsDead;
    }
  EXPECT_FALSE(AllShipsDead(Board));  // 21 is not 20
}

// The shooter's side: a whole small fleet shot through, miss, hit, sunk and won.
TEST_F(ShotsTest, ResolveShotTellsMissHitSunkAndTheWin) {
  // 18 dead cells already, and a two-cell ship at (5,8)-(6,8) still afloat.
  int dead = 0;
  for (int x = 1; x <= BoardSize && dead < 18; x += 2)
    for (int y = 1; y <= 4 && dead < 18; ++y, ++dead) Board.Cell(x, y) = sbsDead;
  Ship(5, 8, 2, true);
  EXPECT_EQ(ResolveShot(Board, 9, 9), TShotResult{TShotKind::Miss});
  EXPECT_TRUE(Board.Opened[9][9]);
  EXPECT_EQ(ResolveShot(Board, 5, 8), TShotResult{TShotKind::Hit});
  EXPECT_EQ(Board.Cell(5, 8), sbsDead);
  EXPECT_FALSE(Board.Opened[4][8]) << "nothing around a ship still afloat";
  EXPECT_EQ(ResolveShot(Board, 6, 8), (TShotResult{TShotKind::Sunk, true})) << "sunk, and the last ship cell";
  EXPECT_TRUE(Board.Opened[4][7] && Board.Opened[7][9]) << "the water around the sunk ship";

  Board = TGameMap{};
  Ship(2, 2, 1, true);
  EXPECT_EQ(ResolveShot(Board, 2, 2), TShotResult{TShotKind::Sunk});
}

// The target's side: what the opponent's shot does to the own board. A
// two-cell ship stands at (3, 7)-(4, 7) unless the case says otherwise.
TEST_F(ShotsTest, ApplyIncomingShotTable) {
  using TResult = std::optional<TShotResult>;
  struct Case {
    int x, y;
    TShipBlokState before, after;
    TResult result;
  };
  const TResult miss = TShotResult{TShotKind::Miss}, hit = TShotResult{TShotKind::Hit};
  const Case cases[] = {
      {3, 7, sbsNone, sbsNone, miss},        // the turn comes to the target
      {3, 7, sbsYes, sbsDead, hit},          // the shooter fires again
      {3, 7, sbsDead, sbsDead, miss},        // a dead cell counts as a miss
      {0, 7, sbsYes, sbsYes, std::nullopt},  // off the board: nothing at all
      {3, 11, sbsYes, sbsYes, std::nullopt},
      {255, 255, sbsYes, sbsYes, std::nullopt},
  };
  for (const Case& c : cases) {
    Board = TGameMap{};
    Board.Cell(4, 7) = sbsYes;
    const int cx = c.x >= 1 && c.x <= 10 ? c.x : 3, cy = c.y >= 1 && c.y <= 10 ? c.y : 7;
    Board.Cell(cx, cy) = c.before;
    EXPECT_EQ(ApplyIncomingShot(Board, c.x, c.y), c.result) << c.x << "," << c.y;
    EXPECT_EQ(Board.Cell(cx, cy), c.after) << c.x << "," << c.y;
    EXPECT_EQ(Board.Opened[cx][cy], c.result.has_value()) << c.x << "," << c.y;
  }
  // The ship's last intact cell sinks it: only the cell fired at is opened.
  EXPECT_EQ(ApplyIncomingShot(Board, 3, 7), hit);
  EXPECT_EQ(ApplyIncomingShot(Board, 4, 7), TResult(TShotResult{TShotKind::Sunk}));
  EXPECT_FALSE(Board.Opened[5][7]) << "nothing around a sunk ship on the own board";
  // The 20th dead cell loses the game.
  Board = TGameMap{};
  int cells = 0;
  for (int x = 1; x <= BoardSize && cells < 20; x += 2)
    for (int y = 1; y <= BoardSize && cells < 20; ++y, ++cells) Board.Cell(x, y) = cells < 19 ? sbsDead : sbsYes;
  EXPECT_EQ(ApplyIncomingShot(Board, 3, 10), TResult(TShotResult{TShotKind::Sunk, true}));
  EXPECT_FALSE(Board.Opened[3][9]);
}

}  // namespace
