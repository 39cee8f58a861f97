// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The normal level.
#include "NormalStrategy.h"

#include "EasyStrategy.h"

namespace bot {

namespace {
// Cells (x, y) with x + y even.
constexpr TCellMask EvenCells() {
  TCellMask m = 0;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      if ((x + y) % 2 == 0) m |= CellBit(x, y);
  return m;
}
}  // namespace

// Ships are straight and never touch, so a hit's diagonal neighbours are water. Bit 55 gives 44,
// 46, 64 and 66; the row masks stop the one-bit shifts from wrapping into the next column.
TCellMask CornerWater(TCellMask hits) {
  const TCellMask col = ((hits & NotFirstRow) >> 1) | ((hits & NotLastRow) << 1);
  return ((col << BoardSize) | (col >> BoardSize)) & AllCells & ~hits;
}

TCellMask TargetCells(const TKnownBoard& board) {
  const TCellMask open = board.OpenHits();
  if (!open) return 0;
  const TCellMask ship = Component(CellBit(LowestCell(open)), open);
  // Hits at bits 55 and 56 rule out each other's side cells as corners, leaving only the ends 54
  // and 57.
  return Grow4(ship) & board.Unknown() & ~CornerWater(board.Hits());
}

TCell TNormalStrategy::NextShot(const TKnownBoard& board) {
  const TCellMask unknown = board.Unknown();
  if (const TCellMask target = TargetCells(board)) return RandomCellOf(target, random_);
  const TCellMask open = unknown & ~CornerWater(board.Hits()) & ~Grow8(board.Hits());
  // Any ship of two or more cells covers an even cell; one-cell ships may not, hence the next
  // fallback.
  if (const TCellMask even = open & EvenCells()) return RandomCellOf(even, random_);
  if (open) return RandomCellOf(open, random_);
  return RandomCellOf(unknown, random_);
}

}  // namespace bot
