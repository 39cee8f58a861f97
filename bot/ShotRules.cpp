// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shot resolution on a board the caller owns, through the game's shot rules.
#include "ShotRules.h"

#include "Shots.h"

namespace bot {

TShotResult ResolveShot(TGameMap& map, int x, int y) {
  if (map.Opened[x][y]) return TShotResult::Miss;
  switch (::ResolveShot(map, x, y)) {
    case ::TShotResult::Miss:
      return TShotResult::Miss;
    case ::TShotResult::Hit:
      return TShotResult::Hit;
    case ::TShotResult::Sunk:
    case ::TShotResult::Won:
      break;
  }
  return TShotResult::Sunk;
}

int DeadCells(const TGameMap& map) {
  int dead = 0;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y) dead += map.Cell(x, y) == sbsDead;
  return dead;
}

}  // namespace bot
