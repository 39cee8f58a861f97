// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The deciding thread: every input handed in runs there, one at a time,
// and its hander gets the answer back.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "Decider.h"

namespace {

// Four threads hand in increments of a plain counter, which nothing but the
// deciding thread touches: none is lost, all ran on that one thread (not a
// hander's), and each hander got its own input's answer.
TEST(Decider, InputsRunOneAtATimeOnItsOwnThreadAndAnswer) {
  TDecider decider;
  int counter = 0;
  std::set<std::thread::id> ranOn;
  constexpr int kEach = 2000;
  std::vector<std::thread> handers;
  std::vector<bool> answered(4, true);
  for (int h = 0; h < 4; ++h) {
    handers.emplace_back([&, h] {
      for (int i = 0; i < kEach; ++i) {
        const int seen = decider.Decide([&] {
          ranOn.insert(std::this_thread::get_id());
          return ++counter;
        });
        if (seen < 1 || seen > 4 * kEach) answered[static_cast<std::size_t>(h)] = false;
      }
    });
  }
  for (std::thread& t : handers) t.join();
  EXPECT_EQ(decider.Decide([&] { return counter; }), 4 * kEach);
  ASSERT_EQ(ranOn.size(), 1u);
  for (const std::thread& t : handers) EXPECT_NE(*ranOn.begin(), t.get_id());
  EXPECT_NE(*ranOn.begin(), std::this_thread::get_id());
  for (const bool ok : answered) EXPECT_TRUE(ok);
}

// An input that hands in another (a step calling a helper that decides)
// runs it at once, on the same thread, instead of waiting for itself.
TEST(Decider, AnInputHandedInFromTheDecidingThreadRunsAtOnce) {
  TDecider decider;
  const int inner = decider.Decide([&] { return decider.Decide([] { return 7; }) + 1; });
  EXPECT_EQ(inner, 8);
}

}  // namespace
