// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The shooter's side of a shot on a board the caller owns, in the terms of
// the computer player's known board: the game's own shot rules, with no
// lock, message or turn involved.
#pragma once

#include "GameTypes.h"
#include "KnownBoard.h"

namespace bot {

// Fires at (x, y), 1..10, on `map`: opens the cell, turns an intact ship
// cell into a dead one, and on a sinking opens the water around the ship.
// A cell already opened is a miss that changes nothing, as the game would
// never send it. What the shooter learns has no "won": a strategy only
// needs to know that a ship sank.
TShotKind ShootAt(TGameMap& map, int x, int y);

}  // namespace bot
