// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A game in memory: one strategy fires at one fleet until every ship is
// sunk. The only place in the computer player that holds a fleet; the
// strategy sees nothing but the known board built from the outcomes.
#pragma once

#include <string>

#include "GameTypes.h"
#include "Strategy.h"

namespace bot {

struct TGameRecord {
  int shots = 0;           // shots fired, hits included
  bool finished = false;   // every ship cell dead
  bool exhausted = false;  // no cell left unknown, some ship cell still intact
  bool recordMatches = true;  // recording each outcome gave the board read from the opened cells
  std::string fault;       // empty, or what went wrong (a known cell fired at, ...)
  double moveSeconds = 0;  // time spent choosing the shots
};

// Plays against the ship cells (sbsYes) of `fleet`; its Opened flags are
// ignored. The strategy gets the board read from the opened cells, as a game
// would give it. Stops when all 20 ship cells are dead, when no cell is left
// unknown (a fleet the rules do not allow can leave ship cells opened but
// intact), after `maxShots`, or at a fault. Beside it keeps the board built
// from the outcomes alone and reports whether the two always agreed (they
// do for every legal fleet).
TGameRecord PlayGame(TStrategy& strategy, const TGameMap& fleet, int maxShots = 100);

}  // namespace bot
