// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The shot rules as pure functions on a board. Each side holds the other's
// fleet, so a shot is resolved by the shooter against its copy of the
// opponent's board, and from the coordinates alone by the target against its
// own board. Callers that share a board with another thread hold its lock.
#pragma once

#include <array>
#include <optional>

#include "GameTypes.h"

// The shooter's side, on the opponent's board: opens (x, y), both 1..10 and
// not opened yet, and resolves it. A hit keeps the turn, a miss (water, or
// anything but an intact ship cell) passes it; a sunk ship has the water
// around it opened.
TShotResult ResolveShot(TGameMap& enemy, int x, int y);

// The target's side, on the own board: records the opponent's shot at
// (x, y), any bytes 0..255. Only the cell fired at is opened; nothing
// around a sunk ship is. Nothing at all (nullopt) for a coordinate outside
// 1..10.
std::optional<TShotResult> ApplyIncomingShot(TGameMap& own, int x, int y);

// True when no intact, unopened cell of the ship through (x, y) is left.
// Walks up to three cells each way, over dead cells, stopping at water.
bool IsShipSunk(const TGameMap& map, int x, int y);
// The cells of the ship through (x, y) (any ship cell, intact or dead), in
// order along it; how many there are (0 when (x, y) is water).
int ShipCellsThrough(const TGameMap& map, int x, int y, std::array<TBoardCell, 4>& cells);
// Opens the ship through (x, y) and every cell around it.
void MarkAroundSunkShip(TGameMap& map, int x, int y);
// Opens the 3x3 block around (x, y); the border of Opened takes the overhang.
void MarkAround(TGameMap& map, int x, int y);
// How many cells are sbsDead (cells hold sbsNone, sbsYes or sbsDead only).
int DeadCells(const TGameMap& map);
// True when exactly 20 cells are sbsDead.
bool AllShipsDead(const TGameMap& map);
