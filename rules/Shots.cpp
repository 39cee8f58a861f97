// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The shot rules.
#include "Shots.h"

namespace {

constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};  // +x, -x, +y, -y

}  // namespace

bool IsShipSunk(const TGameMap& map, int x, int y) {
  for (const auto& d : kSteps) {
    for (int i = 1; i <= 3; ++i) {
      const int u = x + d[0] * i;
      const int v = y + d[1] * i;
      if (!OnBoard(u, v)) break;
      const TShipBlokState c = map.Cell(u, v);
      if (c == sbsNone) break;
      if (c == sbsYes && !map.Opened[u][v]) return false;
    }
  }
  return true;
}

void MarkAround(TGameMap& map, int x, int y) {
  for (int i = x - 1; i <= x + 1; ++i)
    for (int j = y - 1; j <= y + 1; ++j) map.Opened[i][j] = true;
}

void MarkAroundSunkShip(TGameMap& map, int x, int y) {
  MarkAround(map, x, y);
  for (const auto& d : kSteps) {
    for (int i = 1; i <= 3; ++i) {
      const int u = x + d[0] * i;
      const int v = y + d[1] * i;
      if (!OnBoard(u, v) || map.Cell(u, v) == sbsNone) break;
      MarkAround(map, u, v);
    }
  }
}

int DeadCells(const TGameMap& map) {
  // The cells as one run of bytes: a loop the compiler turns into a few
  // vector steps (every hit on either side asks this). A cell holds 0, 1 or
  // 2 (the decoder stores any other byte as water), so bit 1 is the dead
  // mark: counted without a comparison a cell.
  static_assert(sbsNone == 0 && sbsYes == 1 && sbsDead == 2);
  const TShipBlokState* cells = &map.Cells[0][0];
  int dead = 0;
  for (int i = 0; i < BoardSize * BoardSize; ++i) dead += (cells[i] >> 1) & 1;
  return dead;
}

bool AllShipsDead(const TGameMap& map) { return DeadCells(map) == FleetCells; }

TShotResult ResolveShot(TGameMap& enemy, int x, int y) {
  enemy.Opened[x][y] = true;
  if (enemy.Cell(x, y) != sbsYes) return {};
  enemy.Cell(x, y) = sbsDead;
  if (!IsShipSunk(enemy, x, y)) return {TShotKind::Hit};
  MarkAroundSunkShip(enemy, x, y);
  return {TShotKind::Sunk, AllShipsDead(enemy)};
}

std::optional<TShotResult> ApplyIncomingShot(TGameMap& own, int x, int y) {
  if (!OnBoard(x, y)) return std::nullopt;
  own.Opened[x][y] = true;
  if (own.Cell(x, y) != sbsYes) return TShotResult{};
  own.Cell(x, y) = sbsDead;
  // The ship's other cells are intact and unopened on the own board until hit.
  if (!IsShipSunk(own, x, y)) return TShotResult{TShotKind::Hit};
  return TShotResult{TShotKind::Sunk, AllShipsDead(own)};
}

int ShipCellsThrough(const TGameMap& map, int x, int y, std::array<TBoardCell, 4>& cells) {
  if (!OnBoard(x, y) || map.Cell(x, y) == sbsNone) return 0;
  // The ship lies along x or along y: find its first cell, then walk it.
  const bool alongX = (OnBoard(x - 1, y) && map.Cell(x - 1, y) != sbsNone) ||
                      (OnBoard(x + 1, y) && map.Cell(x + 1, y) != sbsNone);
  const int dx = alongX ? 1 : 0, dy = alongX ? 0 : 1;
  int u = x, v = y;
  while (OnBoard(u - dx, v - dy) && map.Cell(u - dx, v - dy) != sbsNone && (x - u + y - v) < 3) {
    u -= dx;
    v -= dy;
  }
  int count = 0;
  while (count < 4 && OnBoard(u, v) && map.Cell(u, v) != sbsNone) {
    cells[static_cast<std::size_t>(count++)] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)};
    u += dx;
    v += dy;
  }
  return count;
}
