// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The easy level: a shot at a random cell not known yet.
#pragma once

#include "BotRandom.h"
#include "Strategy.h"

namespace bot {

// A uniformly random cell of a mask, or {0, 0} when it is empty.
TCell RandomCellOf(TCellMask m, TBotRandom& random);

class TEasyStrategy : public TStrategy {
 public:
  explicit TEasyStrategy(std::uint64_t seed) : random_(seed) {}
  TCell NextShot(const TKnownBoard& board) override;

 private:
  TBotRandom random_;
};

}  // namespace bot
