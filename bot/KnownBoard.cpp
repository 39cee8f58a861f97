// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The fair player's view of the opponent's board.
#include "KnownBoard.h"

namespace bot {

// Keeps the shooter's knowledge as two masks, hits and water, filled either from the opened cells
// of a map or shot by shot. Groups splits a mask into connected pieces by peeling off the one
// around its lowest cell, and SunkCells and SunkShips use it to derive ships from the hits. No
// ship list is stored.
std::vector<TCellMask> Groups(TCellMask m) {
  std::vector<TCellMask> groups;
  while (m) {
    const TCellMask g = Component(CellBit(LowestCell(m)), m);
    groups.push_back(g);
    m &= ~g;
  }
  return groups;
}

TKnownBoard TKnownBoard::FromOpened(const TGameMap& enemy) {
  TKnownBoard board;
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      if (!enemy.Opened[x][y]) continue;
      if (enemy.Cell(x, y) == sbsDead)
        board.hits_ |= CellBit(x, y);
      else
        board.water_ |= CellBit(x, y);
    }
  }
  return board;
}

bool TKnownBoard::RecordShot(int x, int y, TShotKind result) {
  if (!OnBoard(x, y) || IsKnown(x, y)) return false;
  if (result == TShotKind::Miss) {
    water_ |= CellBit(x, y);
    return true;
  }
  hits_ |= CellBit(x, y);
  if (result == TShotKind::Sunk) {
    TCellMask ship = CellBit(x, y);
    constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : kSteps) {
      // Three steps reach the far end of a four-cell ship. With hits at (3,5) and (4,5), a sinking
      // shot at (5,5) collects both and stops at (2,5).
      for (int i = 1; i <= 3; ++i) {
        const int u = x + d[0] * i;
        const int v = y + d[1] * i;
        if (!OnBoard(u, v) || !(hits_ & CellBit(u, v))) break;
        ship |= CellBit(u, v);
      }
    }
    // Leaving out the hits keeps the two masks disjoint.
    water_ |= Grow8(ship) & ~hits_;
  }
  return true;
}

TCellKnowledge TKnownBoard::At(int x, int y) const {
  if (!OnBoard(x, y)) return TCellKnowledge::Unknown;
  const TCellMask bit = CellBit(x, y);
  if (hits_ & bit) return TCellKnowledge::Hit;
  if (water_ & bit) return TCellKnowledge::Water;
  return TCellKnowledge::Unknown;
}

TCellMask TKnownBoard::SunkCells() const {
  TCellMask sunk = 0;
  const TCellMask unknown = Unknown();
  for (const TCellMask g : Groups(hits_))
    if (!(Grow4(g) & unknown)) sunk |= g;
  return sunk;
}

std::vector<std::vector<TCell>> TKnownBoard::SunkShips() const {
  std::vector<std::vector<TCell>> ships;
  for (TCellMask g : Groups(SunkCells())) {
    std::vector<TCell> cells;
    // Clears the lowest set bit, so cells come in rising bit order.
    for (; g; g &= g - 1) cells.push_back(CellAt(LowestCell(g)));
    ships.push_back(std::move(cells));
  }
  return ships;
}

}  // namespace bot
