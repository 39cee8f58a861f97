// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The computer player's shooting levels behind one interface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "KnownBoard.h"

namespace bot {

enum class TBotLevel { Easy, Normal, Hard };

class TStrategy {
 public:
  virtual ~TStrategy() = default;
  // The next cell to fire at: always a cell that `board` does not know yet,
  // while there is one; {0, 0} on a board with no unknown cell. Pass the
  // board of the current game each time (a strategy may keep what it worked
  // out from the previous board of the same game, and starts afresh when the
  // board is not a continuation of it).
  virtual TCell NextShot(const TKnownBoard& board) = 0;
};

}  // namespace bot
