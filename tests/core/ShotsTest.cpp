// The rules of a shot, on the target's side and on the shooter's board.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Cp1251.h"
#include "GameState.h"
#include "Shots.h"

namespace {

// Exercises the shot rules on the global boards: sinking and opening on EnemyMap, incoming bombs
// and defeat on OwnMap. The fixture resets that state before each test and installs a hook that
// counts beeps here, so a test can tell whether a bomb took effect. Tests that run several cases
// repeat the reset themselves. The counter is atomic because the last test receives its bomb on a
// second thread while the main thread reads the count.
std::atomic<int> beeps{0};

class ShotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    beeps = 0;
    SetBeepHook([] { ++beeps; });
  }
  // The hook is global, so it is removed to keep it from outliving the fixture.
  void TearDown() override { SetBeepHook(nullptr); }

  // A ship on EnemyMap from (x, y) with `len` cells along x or y.
  static void EnemyShip(int x, int y, int len, bool horizontal) {
    // Nothing is clipped here: the caller must choose a start and length that keep the ship within
    // 1 to 10.
    for (int k = 0; k < len; ++k) EnemyMap.Cell(horizontal ? x + k : x, horizontal ? y : y + k) = sbsYes;
  }
  static void Hit(int x, int y) {
    EnemyMap.Cell(x, y) = sbsDead;
    // Opened takes the board coordinates directly and has a border at 0 and 11.
    EnemyMap.Opened[x][y] = true;
  }
};

TEST_F(ShotsTest, FourCellShipHitInOrderTwoFourOneThreeSinksOnlyAtTheLast) {
  EnemyShip(3, 5, 4, true);  // cells 1..4 along x: (3,5) (4,5) (5,5) (6,5)
  const int order[] = {2, 4, 1, 3};
  for (int n = 0; n < 4; ++n) {
    // The order 2, 4, 1, 3 becomes x = 4, 6, 3, 5. After the third hit only (5,5) is alive, and
    // the query from (3,5) must look past the dead (4,5) to find it.
    const int x = 3 + order[n] - 1;
    Hit(x, 5);
    EXPECT_EQ(IsShipSunk(x, 5), n == 3) << "hit " << n + 1;
  }
}

TEST_F(ShotsTest, MiddleHitWithBothEndsDeadSinksAThreeCellShip) {
  EnemyShip(7, 2, 3, false);
  Hit(7, 2);
  Hit(7, 4);
  // The query starts at the middle cell, so the search has to run both ways along y.
  Hit(7, 3);
  EXPECT_TRUE(IsShipSunk(7, 3));
}

TEST_F(ShotsTest, SinkingOpensTheShipAndTheWaterAroundItOnly) {
  struct Case {
    int x, y, len;
    bool horizontal;
  };
  // Mid-board, along an edge, in a corner, a single cell.
  for (const Case c : {Case{4, 4, 3, true}, Case{1, 3, 2, false}, Case{9, 10, 2, true}, Case{10, 1, 1, true}}) {
    // Without a reset in each round, water opened around the previous ship would fail the
    // comparison below.
    ResetGameState();
    EnemyShip(c.x, c.y, c.len, c.horizontal);
    for (int k = 0; k < c.len; ++k) Hit(c.horizontal ? c.x + k : c.x, c.horizontal ? c.y : c.y + k);
    ASSERT_TRUE(IsShipSunk(c.x, c.y));
    MarkAroundSunkShip(c.x, c.y);
    // The expected area is the ship's rectangle grown by one cell on each side. For the ship at
    // (4,4) with length 3 along x it is x 3 to 7 and y 3 to 5. In the corner case at (10,1) it is
    // x 9 to 11 and y 0 to 2, which reaches into the border.
    const int x1 = c.x - 1, y1 = c.y - 1;
    const int x2 = (c.horizontal ? c.x + c.len - 1 : c.x) + 1;
    const int y2 = (c.horizontal ? c.y : c.y + c.len - 1) + 1;
    for (int x = 0; x <= BoardSize + 1; ++x)
      for (int y = 0; y <= BoardSize + 1; ++y)
        EXPECT_EQ(EnemyMap.Opened[x][y], x >= x1 && x <= x2 && y >= y1 && y <= y2)
            << "ship at " << c.x << "," << c.y << " cell " << x << "," << y;
  }
}

TEST_F(ShotsTest, AllShipsDeadCountsExactlyTwenty) {
  int placed = 0;
  for (int x = 1; x <= BoardSize && placed < 21; x += 2)
    for (int y = 1; y <= BoardSize && placed < 21; ++y, ++placed) {
      // The check runs before the next cell is marked, so placed equals the number of dead cells.
      // It must hold at 20 and fail at every count from 0 to 19.
      EXPECT_EQ(AllShipsDead(OwnMap), placed == 20);
      OwnMap.Cell(x, y) = sbsDead;
    }
  EXPECT_FALSE(AllShipsDead(OwnMap));  // 21 is not 20
}

TEST_F(ShotsTest, ReceiveBombTable) {
  struct Case {
    int x, y;
    TShipBlokState before, after;
    bool myTurnAfter;
    int beeps;
  };
  const Case cases[] = {
      {3, 7, sbsNone, sbsNone, true, 1},    // miss gives the turn
      {3, 7, sbsYes, sbsDead, false, 1},    // hit keeps it with the opponent
      {3, 7, sbsDead, sbsDead, true, 1},    // a dead cell counts as a miss
      {0, 7, sbsYes, sbsYes, false, 0},     // off the board: nothing at all
      {3, 11, sbsYes, sbsYes, false, 0},
      {255, 255, sbsYes, sbsYes, false, 0},
  };
  for (const Case& c : cases) {
    ResetGameState();
    beeps = 0;
    OwnBoardDrawn = true;
    // A bomb off the board has no cell to inspect, so the bad coordinate is swapped for 3 or 7.
    // For (0,7) the test watches (3,7), whose live ship cell must stay untouched.
    const int cx = c.x >= 1 && c.x <= 10 ? c.x : 3, cy = c.y >= 1 && c.y <= 10 ? c.y : 7;
    OwnMap.Cell(cx, cy) = c.before;
    ReceiveBomb(static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y));
    const bool applied = c.beeps > 0;
    EXPECT_EQ(OwnMap.Cell(cx, cy), c.after) << c.x << "," << c.y;
    EXPECT_EQ(OwnMap.Opened[cx][cy], applied) << c.x << "," << c.y;
    EXPECT_EQ(MyTurn.load(), c.myTurnAfter) << c.x << "," << c.y;
    EXPECT_EQ(beeps.load(), c.beeps) << c.x << "," << c.y;
    // The flag was set to true above; an applied bomb clears it, and a refused one leaves it
    // alone.
    EXPECT_EQ(OwnBoardDrawn.load(), !applied) << c.x << "," << c.y;
  }
}

TEST_F(ShotsTest, TheTwentiethHitPostsTheTwoLossLinesThenBeeps) {
  PlayerName = Utf8ToCp1251("Вася");
  int cells = 0;
  // Columns 1 and 3 are filled with ten cells each: the first 19 are dead and the last is alive,
  // so one more hit reaches 20.
  for (int x = 1; x <= BoardSize && cells < 20; x += 2)
    for (int y = 1; y <= BoardSize && cells < 20; ++y, ++cells) OwnMap.Cell(x, y) = cells < 19 ? sbsDead : sbsYes;
  // The 20th ship cell is (3, 10).
  std::vector<std::string> lines;
  std::vector<int> beepsAtTake;
  // The bomb runs on its own thread while this one takes the chat lines, so the beep count can be
  // sampled as each line arrives.
  std::thread net([] { ReceiveBomb(3, 10); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (lines.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    TakeChatLine([&](const std::string& t) {
      lines.push_back(Cp1251ToUtf8(t));
      beepsAtTake.push_back(beeps.load());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Joining first means ReceiveBomb has returned before the final beep count, turn and cell are
  // read.
  net.join();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "К сожалению вы проиграли...");
  EXPECT_EQ(lines[1], "Хреновый из тебя моряк, Вася!  :)");
  EXPECT_EQ(beepsAtTake, (std::vector<int>{0, 0}));  // the beep comes after both lines
  EXPECT_EQ(beeps.load(), 1);
  EXPECT_FALSE(MyTurn.load());
  EXPECT_EQ(OwnMap.Cell(3, 10), sbsDead);
}

}  // namespace
