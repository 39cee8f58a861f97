// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Random fleet placement on the own board: one ship of four cells, two of
// three, three of two and four of one, straight, never touching.
#pragma once

#include <cstdint>
#include <functional>

#include "GameTypes.h"

// Clears the own board's cells and the opened marks (within 1..10) of both
// boards. The enemy board's cells are kept: an opponent's fleet that already
// arrived survives.
void ClearMaps(TGameMap& own, TGameMap& enemy);

// Places a complete fleet into `map`'s cells, reseeding from the millisecond
// clock first. Expects a cleared board (it only writes sbsYes). In a running
// game the caller holds MapLock across ClearMaps and GenerateFleet.
void GenerateFleet(TGameMap& map);

// The same with a given seed, so that a layout can be reproduced.
void GenerateFleet(TGameMap& map, std::uint64_t seed);

// ---- the pieces, for tests and tools -------------------------------------

// Cells that hold a ship or touch one (including diagonally) in this run.
struct TBusyGrid {
  bool Busy[BoardSize + 2][BoardSize + 2];
};

// R(n): a uniform integer in 0..n-1.
using TRandom = std::function<int(int n)>;

// Sets cell (x, y) of `map` to sbsYes and marks the 3x3 block around it busy.
void PlaceShipCell(TGameMap& map, TBusyGrid& busy, int x, int y);

// The scan for a free start of a ship of length `len` (highest start
// `highest`) in the drawn orientation: a running fastest, b wrapping from
// (highest, 10) to (1, 1). Returns false after a full round without a free
// start, where an unbounded scan would never end.
bool FindFreeStart(const TBusyGrid& busy, int& a, int& b, bool horizontal, int len, int highest);

// The whole generation with a given source of R(n). Returns the number of
// times the generation had to begin again because a ship found no room.
int GenerateFleetWith(TGameMap& map, const TRandom& random);

// How many times a one-cell ship redraws a busy cell before the generation
// begins again. Far above anything a real board needs (see Fleet.cpp).
inline constexpr int MaxSingleCellRedraws = 10000;
