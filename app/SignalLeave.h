// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Logout, shutdown or Ctrl+C: SIGTERM, SIGHUP and SIGINT leave the game as
// Cancel does (EXIT to the opponent when connected, the connection closed)
// and then end the program by the same signal, so its status is the usual
// one. The settings file is not touched.
#pragma once

#include <memory>

class QSocketNotifier;
class TSession;

// While it lives, the three signals leave the game of `session` and end the
// event loop; the user-interface thread does the leaving, between events.
// One at a time. Needs the application object.
class TSignalLeave {
 public:
  explicit TSignalLeave(TSession& session);
  // Gives the signals their default action back.
  ~TSignalLeave();
  TSignalLeave(const TSignalLeave&) = delete;
  TSignalLeave& operator=(const TSignalLeave&) = delete;

  // The signal that ended the event loop, or 0.
  int EndingSignal() const { return Ending_; }

 private:
  std::unique_ptr<QSocketNotifier> Notifier_;
  int Ending_ = 0;
};

// Ends the process by `signal` with the default action (the usual status).
[[noreturn]] void EndBySignal(int signal);
