// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The normal level: hunt and target. A ship hit but afloat is finished along
// its line first; otherwise a random cell on one colour of a chessboard
// pattern, where every ship but the one-cell ones must show.
#pragma once

#include "BotRandom.h"
#include "Strategy.h"

namespace bot {

// Cells that touch a hit only at a corner: with straight ships that never
// touch, they are water.
TCellMask CornerWater(TCellMask hits);

// Cells worth a shot to finish a hit ship afloat: next to its hits along
// its line (any side of a single hit). Empty when no ship is afloat hit.
TCellMask TargetCells(const TKnownBoard& board);

class TNormalStrategy : public TStrategy {
 public:
  explicit TNormalStrategy(std::uint64_t seed) : random_(seed) {}
  TCell NextShot(const TKnownBoard& board) override;

 private:
  TBotRandom random_;
};

}  // namespace bot
