// The computer player's shooting levels behind one interface, and the
// factory that makes one by level name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "KnownBoard.h"

namespace bot {

enum class TBotLevel { Easy, Normal, Hard };

// "easy", "normal" or "hard"; nothing for anything else.
std::optional<TBotLevel> ParseLevel(std::string_view name);
std::string_view LevelName(TBotLevel level);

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

// A strategy of the given level whose random choices follow `seed`: the
// same seed and the same boards give the same shots.
std::unique_ptr<TStrategy> MakeStrategy(TBotLevel level, std::uint64_t seed);

}  // namespace bot
