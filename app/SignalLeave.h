// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Logout, shutdown or Ctrl+C: SIGTERM, SIGHUP and SIGINT leave the game as
// Cancel does (EXIT to the opponent when connected, the connection closed)
// and then end the program by the same signal, so its status is the usual
// one. The settings file is not touched.
#pragma once

class TSession;

// Installs the handlers; the user-interface thread does the leaving, between
// events. Needs the application object.
void LeaveOnSignals(TSession& session);

// After the event loop has ended: the signal that ended it, or 0.
int EndingSignal();

// Ends the process by `signal` with the default action (the usual status).
[[noreturn]] void EndBySignal(int signal);
