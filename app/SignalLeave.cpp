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
#include <cstdlib>

#include "Session.h"

namespace {

int Pipe[2] = {-1, -1};
std::atomic<int> Ending{0};

void OnSignal(int signal) {
  const unsigned char number = static_cast<unsigned char>(signal);
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = write(Pipe[1], &number, 1);
  errno = saved;
}

}  // namespace

void LeaveOnSignals(TSession& session) {
  if (pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [&session] {
    unsigned char number = 0;
    if (read(Pipe[0], &number, 1) != 1 || Ending.load() != 0) return;
    Ending = number;
    session.Leave();  // EXIT when connected; the connection and its thread end
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

int EndingSignal() { return Ending.load(); }

void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
  std::_Exit(128 + signal);  // in case the signal is blocked
}
