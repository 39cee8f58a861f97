// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the computer player's tests: fleets as boards, and a game
// played part way on a board the test keeps.
#pragma once

#include <cstdint>

#include "CellMask.h"
#include "Fleet.h"
#include "KnownBoard.h"
#include "ShotRules.h"
#include "Shots.h"  // DeadCells
#include "Strategy.h"

namespace bottest {

inline TGameMap GeneratedFleet(std::uint64_t seed) {
  TGameMap map{};
  GenerateFleet(map, seed);
  return map;
}

inline TGameMap FleetOf(bot::TCellMask cells) {
  TGameMap map{};
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y) map.Cell(x, y) = (cells & bot::CellBit(x, y)) ? sbsYes : sbsNone;
  return map;
}

inline bot::TCellMask CellsOf(const TGameMap& map) {
  bot::TCellMask m = 0;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      if (map.Cell(x, y) != sbsNone) m |= bot::CellBit(x, y);
  return m;
}

// Fires `shots` shots of `strategy` at `map` (which keeps the opened cells
// and dead ship cells), stopping early when the fleet is sunk.
inline void PlayShots(bot::TStrategy& strategy, TGameMap& map, int shots) {
  for (int n = 0; n < shots && ::DeadCells(map) < FleetCells; ++n) {
    const bot::TCell c = strategy.NextShot(bot::TKnownBoard::FromOpened(map));
    bot::ShootAt(map, c.x, c.y);
  }
}

}  // namespace bottest
