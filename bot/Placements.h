// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every place a ship of each length can take on the board, as cell masks,
// in the order in which the fleet generator scans for a free start.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "CellMask.h"

namespace bot {

// The ships in the order the fleet generator places them.
inline constexpr const std::array<int, 10>& ShipLengths = FleetShipLengths;
inline constexpr int ShipCount = static_cast<int>(ShipLengths.size());

struct TPlacement {
  TCellMask cells = 0;  // the ship
  TCellMask halo = 0;   // the ship and every cell touching it
  TCellMask ends = 0;   // its two end cells (one for a one-cell ship)
};

class TPlacements {
 public:
  // Built once, shared, read only.
  static const TPlacements& Get();

  // All placements of a ship of `len` (1..4) cells. For lengths 2..4 the
  // vertical ones come first, then the horizontal ones; within each the
  // index is the generator's scan position (b-1)*Starts + (a-1), where a is
  // the start along the ship and b the position across it. One-cell ships
  // are indexed by cell.
  std::span<const TPlacement> Of(int len) const { return table_[static_cast<std::size_t>(len)]; }
  // Starts along the ship, 11 - len.
  static constexpr int Starts(int len) { return BoardSize + 1 - len; }

 private:
  TPlacements();
  std::array<std::vector<TPlacement>, 5> table_;
};

}  // namespace bot
