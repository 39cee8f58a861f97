// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Checks that a board holds a legal fleet: ten straight ships of lengths
// 4,3,3,2,2,2,1,1,1,1 (20 cells), no two touching even at a corner.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "GameTypes.h"

inline std::string CheckFleet(const TGameMap& map) {
  int comp[BoardSize + 2][BoardSize + 2] = {};
  std::vector<int> lengths;
  int cells = 0;
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      const TShipBlokState c = map.Cell(x, y);
      if (c != sbsNone && c != sbsYes) return "unexpected cell value";
      if (c != sbsYes) continue;
      ++cells;
      if (comp[x][y]) continue;
      // A new ship: walk right or down from its top-left cell.
      const int id = static_cast<int>(lengths.size()) + 1;
      const bool horizontal = x < BoardSize && map.Cell(x + 1, y) == sbsYes;
      int len = 0;
      int u = x, v = y;
      while (u <= BoardSize && v <= BoardSize && map.Cell(u, v) == sbsYes) {
        if (comp[u][v]) return "ship cells overlap";
        comp[u][v] = id;
        ++len;
        if (horizontal) ++u; else ++v;
      }
      lengths.push_back(len);
    }
  }
  if (cells != FleetCells) return "expected 20 ship cells, got " + std::to_string(cells);
  // Every neighbour (8 directions) of a ship cell is water or the same ship;
  // a bent ship shows up here as a neighbour of another id.
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      if (comp[x][y])
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy)
            if (comp[x + dx][y + dy] && comp[x + dx][y + dy] != comp[x][y])
              return "ships touch at (" + std::to_string(x) + "," + std::to_string(y) + ")";
  std::sort(lengths.rbegin(), lengths.rend());
  if (lengths != std::vector<int>{4, 3, 3, 2, 2, 2, 1, 1, 1, 1}) return "wrong ship lengths";
  return "";
}
