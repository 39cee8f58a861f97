// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory game.
#include "GameSim.h"

#include <chrono>

#include "ShotRules.h"
#include "Shots.h"  // DeadCells

namespace bot {

// Runs the shot loop: the strategy picks a cell, the cell is checked, and the shot lands on a
// private copy of the fleet whose flags yield the board for the next call. An invalid shot ends
// the game before it is counted.
TGameRecord PlayGame(TStrategy& strategy, const TGameMap& fleet, int maxShots) {
  TGameMap map = fleet;
  for (auto& row : map.Opened)
    for (bool& o : row) o = false;
  TKnownBoard board;
  TKnownBoard recorded;
  TGameRecord record;
  while (record.shots < maxShots && board.Unknown()) {
    const auto start = std::chrono::steady_clock::now();
    const TCell shot = strategy.NextShot(board);
    record.moveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Must precede IsKnown, which builds a cell bit from the coordinates.
    if (!OnBoard(shot.x, shot.y)) {
      record.fault = "shot off the board";
      return record;
    }
    if (board.IsKnown(shot.x, shot.y)) {
      record.fault = "shot at a known cell (" + std::to_string(shot.x) + "," + std::to_string(shot.y) + ")";
      return record;
    }
    ++record.shots;
    recorded.RecordShot(shot.x, shot.y, ShootAt(map, shot.x, shot.y));
    board = TKnownBoard::FromOpened(map);
    // One mismatch clears the flag for the rest of the game.
    if (!(recorded == board)) record.recordMatches = false;
    if (::DeadCells(map) == FleetCells) {
      record.finished = true;
      return record;
    }
  }
  // Also true when the last allowed shot opened the last cell.
  record.exhausted = !board.Unknown();
  return record;
}

}  // namespace bot
