// Shot resolution. Each side holds the other's fleet, so a shot is resolved
// locally by the shooter (Fire, against EnemyMap) and, from the coordinates
// alone, by the target (ReceiveBomb, against OwnMap). No reply is sent.
#pragma once

#include <cstdint>

#include "GameTypes.h"

// The local player's shot at (x, y), 1..10, user-interface thread. Sends the
// BOMB first; then opens the cell, resolves hit, sunk or miss, passes the turn
// on a miss, and on the 20th hit takes the turn, beeps and shows the victory
// dialog (through its hook). True when the shot was sent and applied.
bool Fire(int x, int y);

// The opponent's shot from a BOMB payload, network thread. Coordinates
// outside 1..10 are ignored. On the 20th hit posts the two loss lines.
void ReceiveBomb(std::uint8_t x, std::uint8_t y);

// On EnemyMap, with MapLock held by the caller.
bool IsShipSunk(int x, int y);
void MarkAroundSunkShip(int x, int y);
void MarkAround(int x, int y);

// True when exactly 20 cells of `map` are sbsDead. Caller holds MapLock.
bool AllShipsDead(const TGameMap& map);
