// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a game state back to its values at program start between the cases
// of a test that reuses one session: the program itself never needs to.
#pragma once

#include <memory>

#include "GameState.h"

namespace testsupport {

// A new state in the place of the old one, so every member, present and
// future, takes its initial value. No network thread may be running and
// MapLock must not be held.
inline void FreshState(TGameState& state) {
  std::destroy_at(&state);
  std::construct_at(&state);
}

}  // namespace testsupport
