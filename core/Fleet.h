// Random fleet placement on the own board: one ship of four cells, two of
// three, three of two and four of one, straight, never touching.
#pragma once

#include <cstdint>
#include <functional>

#include "GameTypes.h"

// Clears OwnMap.Cells and the opened marks (within 1..10) of both boards.
// EnemyMap.Cells is kept: an opponent's fleet that already arrived survives.
void ClearMaps();

// Places a complete fleet into OwnMap.Cells, reseeding from the millisecond
// clock first. Expects ClearMaps just before (it only writes sbsYes).
// The caller holds MapLock across ClearMaps and GenerateFleet.
void GenerateFleet();

// The same with a given seed, so that a layout can be reproduced.
void GenerateFleet(std::uint64_t seed);

// ---- the pieces, for tests and tools -------------------------------------

// Cells that hold a ship or touch one (including diagonally) in this run.
struct TBusyGrid {
  bool Busy[BoardSize + 2][BoardSize + 2];
};

// R(n): a uniform integer in 0..n-1.
using TRandom = std::function<int(int n)>;

// Sets OwnMap.Cells[x, y] to sbsYes and marks the 3x3 block around it busy.
void PlaceShipCell(TBusyGrid& busy, int x, int y);

// The scan for a free start of a ship of length `len` (highest start
// `highest`) in the drawn orientation: a running fastest, b wrapping from
// (highest, 10) to (1, 1). Returns false after a full round without a free
// start, where an unbounded scan would never end.
bool FindFreeStart(const TBusyGrid& busy, int& a, int& b, bool horizontal, int len, int highest);

// The whole generation with a given source of R(n). Returns the number of
// times the generation had to begin again because a ship found no room.
int GenerateFleetWith(const TRandom& random);

// How many times a one-cell ship redraws a busy cell before the generation
// begins again. Far above anything a real board needs (see Fleet.cpp).
inline constexpr int MaxSingleCellRedraws = 10000;
