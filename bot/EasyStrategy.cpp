// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The easy level.
#include "EasyStrategy.h"

namespace bot {

TCell RandomCellOf(TCellMask m, TBotRandom& random) {
  const int n = CountCells(m);
  if (n == 0) return TCell{};
  for (int k = random.Below(n); k > 0; --k) m &= m - 1;
  return CellAt(LowestCell(m));
}

TCell TEasyStrategy::NextShot(const TKnownBoard& board) { return RandomCellOf(board.Unknown(), random_); }

}  // namespace bot
