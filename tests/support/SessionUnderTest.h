// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A session whose game state a test may set up directly (a position with
// hits taken, boards that no action would leave) and whose sockets a test
// may break, fill or inspect. The program's own callers
// see only the session's actions, queries and events.
#pragma once

#include "Session.h"

class TSessionUnderTest : public TSession {
 public:
  using TSession::TSession;
  using TSession::GameSocket;
  using TSession::ListenSocket;
  TGameState& State = StateForSetUp();
};
