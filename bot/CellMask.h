// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sets of board cells as 128-bit masks, for the computer player. Bit
// (x-1)*10 + (y-1) is cell (x, y): the x-major order of TGameMap::Cells.
#pragma once

#include <cstdint>

#include "GameTypes.h"

namespace bot {

__extension__ typedef unsigned __int128 TCellMask;

inline constexpr int BoardCells = BoardSize * BoardSize;

struct TCell {
  int x = 0;  // 1..10
  int y = 0;  // 1..10
  friend bool operator==(const TCell&, const TCell&) = default;
};

inline constexpr int CellIndex(int x, int y) { return (x - 1) * BoardSize + (y - 1); }
inline constexpr TCell CellAt(int index) { return TCell{index / BoardSize + 1, index % BoardSize + 1}; }
inline constexpr TCellMask CellBit(int index) { return TCellMask{1} << index; }
inline constexpr TCellMask CellBit(int x, int y) { return CellBit(CellIndex(x, y)); }

inline constexpr TCellMask AllCells = (TCellMask{1} << BoardCells) - 1;

namespace detail {
constexpr TCellMask RowMask(int y) {
  TCellMask m = 0;
  for (int x = 1; x <= BoardSize; ++x) m |= CellBit(x, y);
  return m;
}
}  // namespace detail

// Cells from which a step along y stays on the board.
inline constexpr TCellMask NotFirstRow = AllCells & ~detail::RowMask(1);
inline constexpr TCellMask NotLastRow = AllCells & ~detail::RowMask(BoardSize);

inline int CountCells(TCellMask m) {
  return __builtin_popcountll(static_cast<std::uint64_t>(m)) +
         __builtin_popcountll(static_cast<std::uint64_t>(m >> 64));
}

// Index of the lowest cell of a non-empty mask.
inline int LowestCell(TCellMask m) {
  const auto lo = static_cast<std::uint64_t>(m);
  return lo ? __builtin_ctzll(lo) : 64 + __builtin_ctzll(static_cast<std::uint64_t>(m >> 64));
}

// The mask and its edge neighbours.
inline TCellMask Grow4(TCellMask m) {
  return (m | ((m & NotFirstRow) >> 1) | ((m & NotLastRow) << 1) | (m << BoardSize) | (m >> BoardSize)) &
         AllCells;
}

// The mask and its neighbours along an edge or at a corner.
inline TCellMask Grow8(TCellMask m) {
  const TCellMask col = m | ((m & NotFirstRow) >> 1) | ((m & NotLastRow) << 1);
  return (col | (col << BoardSize) | (col >> BoardSize)) & AllCells;
}

// The cells of `within` reachable from `seed` through edge neighbours inside
// `within` (seed must lie in within). Ships are at most four cells long, but
// the loop runs to the fixed point so that any set works.
inline TCellMask Component(TCellMask seed, TCellMask within) {
  TCellMask m = seed & within;
  for (;;) {
    const TCellMask next = Grow4(m) & within;
    if (next == m) return m;
    m = next;
  }
}

}  // namespace bot
