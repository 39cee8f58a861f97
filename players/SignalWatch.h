// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TSignalWatch: SIGTERM, SIGHUP and SIGINT for a headless program, without
// a thread that wakes to look for them. Made first in main(), before any
// other thread, it blocks the three signals in every thread to come and
// waits for them on a thread of its own, which sleeps until one arrives;
// then it tells the program through a callback.
#pragma once

#include <atomic>
#include <functional>
#include <pthread.h>
#include <thread>

namespace players {

class TSignalWatch {
 public:
  TSignalWatch();
  ~TSignalWatch() { Stop(); }
  TSignalWatch(const TSignalWatch&) = delete;
  TSignalWatch& operator=(const TSignalWatch&) = delete;

  // `onSignal` runs on the waiting thread, once, with the first signal.
  void Start(std::function<void(int)> onSignal);
  // Ends the waiting thread; once it returns, `onSignal` never runs again.
  // A signal that comes later stays blocked until the program ends.
  void Stop();
  // The signal that came, 0 while none has.
  int Signal() const { return Signal_.load(); }
  // Ends the program as the signal would have, had it not been caught:
  // the default action, unblocked. Returns only when no signal came.
  void RaiseAgain();

 private:
  std::atomic<int> Signal_{0};
  std::thread Thread_;
  pthread_t Handle_{};
};

}  // namespace players
