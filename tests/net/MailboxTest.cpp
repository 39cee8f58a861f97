// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The chat-log mailbox between a network thread and the user interface.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Mailbox.h"
#include "TextBlock.h"
#include "WaitUntil.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The user-interface side of the test: takes lines as the game window's timer
// does, until `count` lines are in or the deadline passes.
std::vector<std::string> TakeLines(TMailbox& mailbox, std::size_t count, std::chrono::milliseconds tick) {
  std::vector<std::string> lines;
  const auto deadline = Clock::now() + 20s;
  while (lines.size() < count && Clock::now() < deadline) {
    mailbox.Take([&](const std::string& text) {
      lines.push_back(text);
      // The buffer is still intact while the line is appended...
      EXPECT_EQ(BlockToText(mailbox.ReceiveBuffer), text);
    });
    std::this_thread::sleep_for(tick);
  }
  return lines;
}

TEST(Mailbox, LinesArriveInOrderNoneLostAndTheBufferIsZeroedAfterEach) {
  TMailbox mailbox;
  constexpr int kLines = 40;
  std::thread poster([&mailbox] {
    for (int i = 0; i < kLines; ++i) {
      EXPECT_TRUE(mailbox.Post("line " + std::to_string(i)));
      // ...and zeroed by the time the poster is released.
      EXPECT_FALSE(mailbox.MessagePending.load(std::memory_order_acquire));
      EXPECT_EQ(mailbox.ReceiveBuffer, TBlock{});
    }
  });
  const auto lines = TakeLines(mailbox, kLines, 1ms);
  poster.join();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)], "line " + std::to_string(i));
}

// A take wakes the poster at once: with steps far longer than the test's
// deadline, every poster is still released by the takes alone.
TEST(Mailbox, ATakeReleasesThePosterWithoutWaitingForItsStep) {
  TMailbox mailbox(std::chrono::hours(1));
  std::atomic<int> released{0};
  std::thread poster([&] {
    for (int i = 0; i < 5; ++i) {
      mailbox.Post("x");
      ++released;
    }
  });
  const auto lines = TakeLines(mailbox, 5, 1ms);
  const bool all = testsupport::WaitUntil([&] { return released.load() == 5; });
  mailbox.Release();  // frees a poster the takes did not wake
  poster.join();
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_TRUE(all) << "a poster waited for its step: " << released.load() << " of 5 released";
}

// A connection that closes releases its thread's wait; a new connection
// drops what the old one left in the slot and accepts posts again.
TEST(Mailbox, ReleaseFreesAPosterNobodyServesAndOpenStartsAfresh) {
  TMailbox mailbox;
  std::atomic<bool> done{false};
  bool delivered = true;
  std::thread poster([&] {
    delivered = mailbox.Post("nobody takes this");
    done = true;
  });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return mailbox.Pending(); }, 10s));
  EXPECT_FALSE(done.load());
  mailbox.Release();
  poster.join();
  EXPECT_TRUE(done.load());
  EXPECT_FALSE(delivered);
  EXPECT_TRUE(mailbox.Pending()) << "a line already posted stays to be taken";
  EXPECT_FALSE(mailbox.Post("after the close")) << "posts after the release are dropped at once";

  mailbox.Open();
  EXPECT_FALSE(mailbox.Pending()) << "the old connection's line is gone";
  EXPECT_EQ(mailbox.ReceiveBuffer, TBlock{});
  std::thread next([&] { EXPECT_TRUE(mailbox.Post("new game")); });
  const auto lines = TakeLines(mailbox, 1, 1ms);
  next.join();
  EXPECT_EQ(lines, (std::vector<std::string>{"new game"}));
}

TEST(Mailbox, TakingAnEmptyMailboxDoesNothing) {
  TMailbox mailbox;
  bool called = false;
  EXPECT_FALSE(mailbox.Take([&](const std::string&) { called = true; }));
  EXPECT_FALSE(called);
}

}  // namespace
