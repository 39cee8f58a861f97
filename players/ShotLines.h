// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The lines the headless programs print for the player's own shot, the same
// in each: "FIRE <x> <y> MISS|HIT|SUNK|REFUSED", and after the winning
// shot's SUNK a line "WIN".
#pragma once

#include <string>
#include <vector>

#include "GameFlow.h"

namespace players {

inline std::vector<std::string> ShotLines(int x, int y, const TShotOutcome& outcome) {
  const std::string fire = "FIRE " + std::to_string(x) + " " + std::to_string(y);
  if (outcome.Status != TFireStatus::Resolved) return {fire + " REFUSED"};
  switch (outcome.Result.Kind) {
    case TShotKind::Miss:
      return {fire + " MISS"};
    case TShotKind::Hit:
      return {fire + " HIT"};
    case TShotKind::Sunk:
      break;
  }
  if (outcome.Result.Last) return {fire + " SUNK", "WIN"};
  return {fire + " SUNK"};
}

}  // namespace players
