// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The shooting levels by name, and the factory.
#include "Levels.h"

#include "EasyStrategy.h"
#include "HardStrategy.h"
#include "NormalStrategy.h"

namespace bot {

// Translates between level names and TBotLevel values, and builds a strategy the caller owns from
// a level and a seed. Names are compared exactly, so "Easy" gives nothing. ParseLevel and
// LevelName must keep the same strings for a name to survive the round trip.
std::optional<TBotLevel> ParseLevel(std::string_view name) {
  if (name == "easy") return TBotLevel::Easy;
  if (name == "normal") return TBotLevel::Normal;
  if (name == "hard") return TBotLevel::Hard;
  return std::nullopt;
}

std::string_view LevelName(TBotLevel level) {
  switch (level) {
    case TBotLevel::Easy: return "easy";
    case TBotLevel::Normal: return "normal";
    case TBotLevel::Hard: return "hard";
  }
  return "";
}

std::unique_ptr<TStrategy> MakeStrategy(TBotLevel level, std::uint64_t seed) {
  switch (level) {
    case TBotLevel::Easy: return std::make_unique<TEasyStrategy>(seed);
    case TBotLevel::Normal: return std::make_unique<TNormalStrategy>(seed);
    case TBotLevel::Hard: return std::make_unique<THardStrategy>(seed);
  }
  // Reached only for a value outside the three cases.
  return nullptr;
}

}  // namespace bot
