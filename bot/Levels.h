// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The shooting levels by name, and the factory that makes a strategy of a
// level.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "Strategy.h"

namespace bot {

// "easy", "normal" or "hard"; nothing for anything else.
std::optional<TBotLevel> ParseLevel(std::string_view name);
std::string_view LevelName(TBotLevel level);

// A strategy of the given level whose random choices follow `seed`: the
// same seed and the same boards give the same shots.
std::unique_ptr<TStrategy> MakeStrategy(TBotLevel level, std::uint64_t seed);

}  // namespace bot
