// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-off from another thread to a window's thread (THandOff), as
// ThreadSanitizer sees it. "ordered": the other thread writes, then posts;
// the step reads what was written, and nothing may be reported. "racy" (the
// canary): the other thread posts, then writes; the step reads, and a race
// must be reported, which shows that the hand-off is checked at all (a
// suppression that hid Qt's frames would hide this one too). The canary's
// write waits until the step has read, through a relaxed flag that orders
// nothing for TSan, so the race is there in every run, not only when the
// two threads happen to meet.
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "HandOff.h"

namespace {
int Value = 0;  // plain, on purpose: only the hand-off orders it
std::atomic<bool> Read{false};
}  // namespace

int main(int argc, char** argv) {
  const bool racy = argc > 1 && std::strcmp(argv[1], "racy") == 0;
  QCoreApplication app(argc, argv);
  int seen = -1;
  THandOff handOff([&] {
    seen = Value;
    Read.store(true, std::memory_order_relaxed);
    app.quit();
  });
  // A hang fails instead of stalling the test run.
  QTimer::singleShot(10000, &app, [&] { app.exit(2); });
  std::thread other([&] {
    if (racy) {
      handOff.Post();
      while (!Read.load(std::memory_order_relaxed)) std::this_thread::yield();
      Value = 42;
    } else {
      Value = 42;
      handOff.Post();
    }
  });
  const int code = app.exec();
  other.join();
  if (code != 0) {
    std::fprintf(stderr, "handoff_check: the step never ran\n");
    return code;
  }
  if (!racy && seen != 42) {
    std::fprintf(stderr, "handoff_check: the step read %d, not what was written before the post\n", seen);
    return 1;
  }
  std::printf("handoff_check: %s hand-off done\n", racy ? "racy" : "ordered");
  return 0;
}
