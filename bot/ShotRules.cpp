// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shot resolution on a board the caller owns, through the game's shot rules.
#include "ShotRules.h"

#include "Shots.h"

namespace bot {

TShotKind ShootAt(TGameMap& map, int x, int y) {
  if (map.Opened[x][y]) return TShotKind::Miss;
  switch (ResolveShot(map, x, y)) {
    case TShotResult::Miss:
      return TShotKind::Miss;
    case TShotResult::Hit:
      return TShotKind::Hit;
    case TShotResult::Sunk:
    case TShotResult::Won:
      break;
  }
  return TShotKind::Sunk;
}

}  // namespace bot
