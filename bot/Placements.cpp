// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The table of ship placements.
#include "Placements.h"

namespace bot {

const TPlacements& TPlacements::Get() {
  // Built on the first call; the language makes threads that arrive meanwhile wait until it is
  // complete.
  static const TPlacements table;
  return table;
}

TPlacements::TPlacements() {
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y) {
      const TCellMask bit = CellBit(x, y);
      // Cell (3, 4) gets index 2*10 + 3 = 23.
      table_[1].push_back(TPlacement{bit, Grow8(bit), bit});
    }
  for (int len = 2; len <= 4; ++len) {
    // Vertical first: for length 4 they fill indices 0..69, horizontal ones 70..139.
    for (const bool horizontal : {false, true}) {
      for (int b = 1; b <= BoardSize; ++b) {
        // The last start keeps the ship on the board: length 4 from 7 covers 7..10.
        for (int a = 1; a <= Starts(len); ++a) {
          TPlacement p;
          for (int k = 0; k < len; ++k) p.cells |= horizontal ? CellBit(a + k, b) : CellBit(b, a + k);
          p.ends = horizontal ? (CellBit(a, b) | CellBit(a + len - 1, b))
                              : (CellBit(b, a) | CellBit(b, a + len - 1));
          p.halo = Grow8(p.cells);
          table_[static_cast<std::size_t>(len)].push_back(p);
        }
      }
    }
  }
}

}  // namespace bot
