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

inline std::vector<std::string> ShotLines(int x, int y, TShotOutcome outcome) {
  std::string fire = "FIRE " + std::to_string(x) + " " + std::to_string(y);
  switch (outcome) {
    case TShotOutcome::Miss:
      return {fire + " MISS"};
    case TShotOutcome::Hit:
      return {fire + " HIT"};
    case TShotOutcome::Sunk:
      return {fire + " SUNK"};
    case TShotOutcome::Won:
      return {fire + " SUNK", "WIN"};
    default:
      return {fire + " REFUSED"};
  }
}

}  // namespace players
