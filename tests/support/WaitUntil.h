// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The one wait of the tests: poll a condition until it holds or a deadline
// passes, never a fixed sleep.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// A hang must fail fast, but a loaded sanitizer build must not fail at all.
inline constexpr auto kDeadline = std::chrono::milliseconds(15000);

struct TNoIdle {
  void operator()() const {}
};

// Polls `condition` until it holds (true) or `limit` has passed (false).
// `idle` runs between the polls: a window test keeps its event loop turning
// there.
template <class F, class Idle = TNoIdle>
bool WaitUntil(F condition, std::chrono::milliseconds limit = kDeadline, Idle idle = {}) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testsupport
