// The shared state's initial values and the chat-log mailbox.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "GameState.h"
#include "TextBlock.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

TEST(GameState, ResetRestoresTheInitialValues) {
  OwnMap.Cell(3, 3) = sbsYes;
  EnemyMap.Opened[0][0] = true;
  MyTurn = OpponentReady = MapSent = GameStarted = OwnBoardDrawn = MessagePending = true;
  Disconnected = false;
  PlayerName = "x";
  PeerAddress = "1.2.3.4";
  Port = 7;
  ListenSocket = 3;
  GameSocket = 4;
  SendBuffer.fill(1);
  ReceiveBuffer.fill(2);

  ResetGameState();

  EXPECT_TRUE(Disconnected);  // the only flag that starts raised
  EXPECT_FALSE(MyTurn || OpponentReady || MapSent || GameStarted || OwnBoardDrawn || MessagePending);
  EXPECT_TRUE(PlayerName.empty());
  EXPECT_TRUE(PeerAddress.empty());
  EXPECT_EQ(Port, 0u);
  EXPECT_EQ(ListenSocket, NoSocket);
  EXPECT_EQ(GameSocket, NoSocket);
  EXPECT_EQ(SendBuffer, TBlock{});
  EXPECT_EQ(ReceiveBuffer, TBlock{});
  const TGameMap empty{};
  EXPECT_EQ(std::memcmp(&OwnMap, &empty, sizeof empty), 0);
  EXPECT_EQ(std::memcmp(&EnemyMap, &empty, sizeof empty), 0);
}

// The user-interface side of the test: takes lines as the game window's timer
// does, until `count` lines are in or the deadline passes.
std::vector<std::string> TakeLines(std::size_t count, std::vector<Clock::time_point>* takenAt,
                                   std::chrono::milliseconds tick) {
  std::vector<std::string> lines;
  const auto deadline = Clock::now() + 20s;
  while (lines.size() < count && Clock::now() < deadline) {
    TakeChatLine([&](const std::string& text) {
      lines.push_back(text);
      // The buffer is still intact while the line is appended...
      EXPECT_EQ(BlockToText(ReceiveBuffer), text);
    });
    if (takenAt && takenAt->size() < lines.size()) takenAt->push_back(Clock::now());
    std::this_thread::sleep_for(tick);
  }
  return lines;
}

TEST(Mailbox, LinesArriveInOrderNoneLostAndTheBufferIsZeroedAfterEach) {
  ResetGameState();
  constexpr int kLines = 40;
  std::thread poster([] {
    for (int i = 0; i < kLines; ++i) {
      PostChatLine("line " + std::to_string(i));
      // ...and zeroed by the time the poster is released.
      EXPECT_FALSE(MessagePending.load(std::memory_order_acquire));
      EXPECT_EQ(ReceiveBuffer, TBlock{});
    }
  });
  const auto lines = TakeLines(kLines, nullptr, 1ms);
  poster.join();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)], "line " + std::to_string(i));
}

// The poster waits in steps of up to 500 ms, but a take wakes it at once:
// it must be released long before its next 500 ms step would end.
TEST(Mailbox, PosterIsReleasedWithinATickOfTheTake) {
  ResetGameState();
  std::vector<Clock::time_point> released;
  std::thread poster([&] {
    for (int i = 0; i < 5; ++i) {
      PostChatLine("x");
      released.push_back(Clock::now());
    }
  });
  std::vector<Clock::time_point> taken;
  const auto lines = TakeLines(5, &taken, 100ms);  // a real 100 ms timer
  poster.join();
  ASSERT_EQ(lines.size(), 5u);
  ASSERT_EQ(released.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const auto lag = std::chrono::duration_cast<std::chrono::milliseconds>(released[i] - taken[i]);
    EXPECT_LT(lag.count(), 250) << "poster " << i << " was not woken by the take";
  }
}

TEST(Mailbox, ReleasingTheWaitsFreesAPosterNobodyServes) {
  ResetGameState();
  std::atomic<bool> done{false};
  std::thread poster([&] {
    PostChatLine("nobody takes this");
    done = true;
  });
  const auto deadline = Clock::now() + 10s;
  while (!MessagePending.load() && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(MessagePending.load());
  EXPECT_FALSE(done.load());
  ReleaseMailboxWaits();
  poster.join();
  EXPECT_TRUE(done.load());
  ResetGameState();
}

TEST(Mailbox, TakingAnEmptyMailboxDoesNothing) {
  ResetGameState();
  bool called = false;
  EXPECT_FALSE(TakeChatLine([&](const std::string&) { called = true; }));
  EXPECT_FALSE(called);
}

TEST(Mailbox, AStaleNetworkThreadPostsNothing) {
  ResetGameState();
  const std::uint64_t old = BeginNewConnection();
  BeginNewConnection();  // a newer connection supersedes it
  std::thread stale([old] {
    BindThreadToConnection(old);
    PostChatLine("from an old game");  // returns at once, posts nothing
  });
  stale.join();
  EXPECT_FALSE(MessagePending.load());
}

}  // namespace
