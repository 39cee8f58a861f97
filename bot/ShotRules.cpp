// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shot resolution on a board the caller owns, through the game's shot rules.
#include "ShotRules.h"

#include "Shots.h"

namespace bot {

TShotKind ShootAt(TGameMap& map, int x, int y) {
  if (map.Opened[x][y]) return TShotKind::Miss;
  return ResolveShot(map, x, y).Kind;
}

}  // namespace bot
