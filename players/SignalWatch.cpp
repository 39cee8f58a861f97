// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The signal watch: sigwait on a thread of its own.
#include "SignalWatch.h"

#include <csignal>
#include <utility>

namespace players {

namespace {

// The signals that end the program, and the one that ends the watch.
sigset_t Watched() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGUSR2}) sigaddset(&set, signal);
  return set;
}

}  // namespace

TSignalWatch::TSignalWatch() {
  const sigset_t set = Watched();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void TSignalWatch::Stop() {
  if (Thread_.joinable()) {
    if (Signal_.load() == 0) pthread_kill(Handle_, SIGUSR2);
    Thread_.join();
  }
}

void TSignalWatch::Start(std::function<void(int)> onSignal) {
  Thread_ = std::thread([this, onSignal = std::move(onSignal)] {
    const sigset_t set = Watched();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    if (signal == SIGUSR2) return;  // the watch ends
    Signal_ = signal;
    if (onSignal) onSignal(signal);
  });
  Handle_ = Thread_.native_handle();
}

void TSignalWatch::RaiseAgain() {
  const int signal = Signal_.load();
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
}

}  // namespace players
