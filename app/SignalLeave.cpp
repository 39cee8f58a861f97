// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Leaving on a signal through a self-pipe: the handler only writes the
// signal's number; a socket notifier on the user-interface thread reads it.
#include "SignalLeave.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "Session.h"

namespace {

constexpr int Signals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end of the self-pipe: all a signal handler may reach. Lock-free,
// so the handler reads it safely whichever thread it interrupts.
std::atomic<int> PipeWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int signal) {
  const unsigned char number = static_cast<unsigned char>(signal);
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = write(PipeWriteEnd.load(), &number, 1);
  errno = saved;
}

void SetAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : Signals) sigaction(signal, &action, nullptr);
}

}  // namespace

TSignalLeave::TSignalLeave(TSession& session) {
  int pipeEnds[2] = {-1, -1};
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  const int readEnd = pipeEnds[0];
  PipeWriteEnd = pipeEnds[1];
  Notifier_ = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
  QObject::connect(Notifier_.get(), &QSocketNotifier::activated, [this, readEnd, &session] {
    unsigned char number = 0;
    if (read(readEnd, &number, 1) != 1 || Ending_ != 0) return;
    Ending_ = number;
    session.Leave();  // EXIT when connected; the connection and its thread end
    QCoreApplication::exit(0);
  });
  SetAction(&OnSignal);
}

TSignalLeave::~TSignalLeave() {
  if (!Notifier_) return;
  // From here a signal has its usual effect at once: the program is ending.
  SetAction(SIG_DFL);
  const int readEnd = static_cast<int>(Notifier_->socket());
  Notifier_.reset();
  close(PipeWriteEnd.exchange(-1));
  close(readEnd);
}

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
  std::_Exit(128 + signal);  // in case the signal is blocked
}
