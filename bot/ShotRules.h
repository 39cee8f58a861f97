// The shooter's side of a shot as pure functions of one board: the same
// hit, sunk and miss, and the same cells opened around a sunk ship, as the
// game applies to its enemy board, but on a board the caller owns and with
// no lock, message or turn involved.
#pragma once

#include "GameTypes.h"
#include "KnownBoard.h"

namespace bot {

// True when the ship through the hit cell (x, y) of `map` has no intact
// cell left that is not opened (walking up to three cells each way).
bool ShipSunkOn(const TGameMap& map, int x, int y);

// Opens the cells of the ship through (x, y) and the 3x3 block around each.
void OpenAroundSunkShip(TGameMap& map, int x, int y);

// Fires at (x, y), 1..10, on `map`: opens the cell, turns an intact ship
// cell into a dead one, and on a sinking opens the water around the ship.
// A cell already opened is a miss that changes nothing, as the game would
// never send it.
TShotResult ResolveShot(TGameMap& map, int x, int y);

// Number of dead cells on the board.
int DeadCells(const TGameMap& map);

}  // namespace bot
