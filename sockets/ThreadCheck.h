// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The check made wherever a thread member is given a new thread: the member
// must hold none. Assigning over a running std::jthread would join it
// silently, perhaps forever, and hide the fault; this stops the program with
// a word instead. Always on, in release builds too.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <thread>

inline void ExpectNoThread(const std::jthread& thread, const char* owner) {
  if (!thread.joinable()) return;
  std::fprintf(stderr, "velmora: %s: a thread was started while its thread still runs\n", owner);
  std::abort();
}
