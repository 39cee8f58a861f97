// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shot resolution on a board the caller owns, through the game's shot rules.
#include "ShotRules.h"

#include "Shots.h"

namespace bot {

TShotReport ShootAt(TGameMap& map, int x, int y) {
  if (map.Opened[x][y]) return TShotReport::Miss;
  switch (ResolveShot(map, x, y)) {
    case TShotResult::Miss:
      return TShotReport::Miss;
    case TShotResult::Hit:
      return TShotReport::Hit;
    case TShotResult::Sunk:
    case TShotResult::Won:
      break;
  }
  return TShotReport::Sunk;
}

}  // namespace bot
