// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fleet placement.
//
// The ships go down largest first. The four-cell ship needs no test. Three-
// and two-cell ships keep their drawn orientation and scan for the first
// start whose two end cells are free; that suffices, because the busy area is
// a union of 3x3 blocks, so a busy middle cell always makes an end cell busy
// too. One-cell ships redraw until they land on a free cell.
//
// A ship that finds no room would make the scan (or the redraw) run forever.
// Neither happens on real boards in millions of seeds, but rather than rely on
// that, a scan gives up after one full round and a one-cell ship after
// MaxSingleCellRedraws draws, and the whole generation begins again with the
// same random source.
#include "Fleet.h"

#include <chrono>
#include <cstring>
#include <random>

#include "SplitMix64.h"

void ClearMaps(TGameMap& own, TGameMap& enemy) {
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      own.Cell(x, y) = sbsNone;
      own.Opened[x][y] = false;
      enemy.Opened[x][y] = false;
    }
  }
}

void PlaceShipCell(TGameMap& map, TBusyGrid& busy, int x, int y) {
  map.Cell(x, y) = sbsYes;
  for (int i = x - 1; i <= x + 1; ++i)
    for (int j = y - 1; j <= y + 1; ++j) busy.Busy[i][j] = true;
}

bool FindFreeStart(const TBusyGrid& busy, int& a, int& b, bool horizontal, int len, int highest) {
  const int tries = highest * BoardSize;
  for (int t = 0; t < tries; ++t) {
    const bool free = horizontal ? (!busy.Busy[a][b] && !busy.Busy[a + len - 1][b])
                                 : (!busy.Busy[b][a] && !busy.Busy[b][a + len - 1]);
    if (free) return true;
    if (a == highest) {
      a = 1;
      ++b;
      if (b == BoardSize + 1) b = 1;
    } else {
      ++a;
    }
  }
  return false;
}

namespace {

void PlaceShip(TGameMap& map, TBusyGrid& busy, int a, int b, bool horizontal, int len) {
  for (int k = 0; k < len; ++k) {
    if (horizontal)
      PlaceShipCell(map, busy, a + k, b);
    else
      PlaceShipCell(map, busy, b, a + k);
  }
}

// One attempt; false when a ship found no room.
template <class Random>
bool TryGenerate(TGameMap& map, Random& R) {
  TBusyGrid busy;
  std::memset(&busy, 0, sizeof busy);

  {  // the four-cell ship, on an empty board
    const int a = R(7) + 1;
    const int b = R(10) + 1;
    const bool horizontal = R(2) == 1;
    PlaceShip(map, busy, a, b, horizontal, 4);
  }

  struct Kind {
    int len, count;
  };
  for (const Kind kind : {Kind{3, 2}, Kind{2, 3}}) {
    const int highest = BoardSize + 1 - kind.len;
    for (int s = 0; s < kind.count; ++s) {
      int a = R(highest) + 1;
      int b = R(10) + 1;
      const bool horizontal = R(2) == 1;
      if (!FindFreeStart(busy, a, b, horizontal, kind.len, highest)) return false;
      PlaceShip(map, busy, a, b, horizontal, kind.len);
    }
  }

  for (int s = 0; s < 4; ++s) {
    int a = R(10) + 1;
    int b = R(10) + 1;
    int draws = 0;
    while (busy.Busy[a][b]) {
      if (++draws > MaxSingleCellRedraws) return false;
      a = R(10) + 1;
      b = R(10) + 1;
    }
    PlaceShipCell(map, busy, a, b);
  }
  return true;
}

template <class Random>
int Generate(TGameMap& map, Random& random) {
  int restarts = 0;
  while (!TryGenerate(map, random)) {
    ++restarts;
    for (int x = 1; x <= BoardSize; ++x)
      for (int y = 1; y <= BoardSize; ++y) map.Cell(x, y) = sbsNone;
  }
  return restarts;
}

}  // namespace

int GenerateFleetWith(TGameMap& map, const TRandom& random) { return Generate(map, random); }

void GenerateFleet(TGameMap& map, std::uint64_t seed) {
  SplitMix64 engine(seed);
  auto random = [&engine](int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); };
  Generate(map, random);
}

void GenerateFleet(TGameMap& map) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  GenerateFleet(map, static_cast<std::uint64_t>(ms.count()));
}
