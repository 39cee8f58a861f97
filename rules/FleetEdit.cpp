// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet edits. A ship may go wherever all of its cells are on the board
// and clear of every other ship by at least one cell in each direction; the
// rest of the fleet is never moved to make room.
#include "FleetEdit.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {

bool IsShipCell(const TGameMap& map, int x, int y) { return OnBoard(x, y) && map.Cell(x, y) == sbsYes; }

// How many ship cells follow (x, y) in the direction (dx, dy).
int RunLength(const TGameMap& map, int x, int y, int dx, int dy) {
  int n = 0;
  while (IsShipCell(map, x + (n + 1) * dx, y + (n + 1) * dy)) ++n;
  return n;
}

}  // namespace

bool TShip::Contains(int x, int y) const { return IndexOf(x, y) >= 0; }

int TShip::IndexOf(int x, int y) const {
  const int along = Horizontal ? x - X : y - Y;
  const bool inLine = Horizontal ? y == Y : x == X;
  return (inLine && along >= 0 && along < Length) ? along : -1;
}

bool TShip::OnBoard() const {
  return Length > 0 && ::OnBoard(CellX(0), CellY(0)) && ::OnBoard(CellX(Length - 1), CellY(Length - 1));
}

std::optional<TShip> ShipAt(const TGameMap& map, int x, int y) {
  if (!IsShipCell(map, x, y)) return std::nullopt;
  const int left = RunLength(map, x, y, -1, 0);
  const int right = RunLength(map, x, y, 1, 0);
  const int up = RunLength(map, x, y, 0, -1);
  const int down = RunLength(map, x, y, 0, 1);
  if (left + right > 0 && up + down > 0) return std::nullopt;  // a bend: no straight ship
  if (up + down > 0) return TShip{x, y - up, up + down + 1, false};
  return TShip{x - left, y, left + right + 1, true};
}

TShip MovedShip(const TShip& ship, int x, int y) {
  TShip moved = ship;
  moved.X = x;
  moved.Y = y;
  return moved;
}

TShip TurnedShip(const TShip& ship, int x, int y) {
  if (ship.Length == 1) return ship;  // one cell has no direction: it counts as horizontal
  int k = ship.IndexOf(x, y);
  if (k < 0) {
    k = 0;
    x = ship.X;
    y = ship.Y;
  }
  TShip turned = ship;
  turned.Horizontal = !ship.Horizontal;
  // Cell k of the turned ship is (x, y) again.
  turned.X = turned.Horizontal ? x - k : x;
  turned.Y = turned.Horizontal ? y : y - k;
  return turned;
}

TGameMap WithoutShip(const TGameMap& map, const TShip& ship) {
  TGameMap rest = map;
  for (int k = 0; k < ship.Length; ++k)
    if (OnBoard(ship.CellX(k), ship.CellY(k))) rest.Cell(ship.CellX(k), ship.CellY(k)) = sbsNone;
  return rest;
}

bool ShipFits(const TGameMap& map, const TShip& ship) {
  if (!ship.OnBoard()) return false;
  for (int k = 0; k < ship.Length; ++k) {
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        const int x = ship.CellX(k) + dx;
        const int y = ship.CellY(k) + dy;
        if (OnBoard(x, y) && map.Cell(x, y) != sbsNone) return false;
      }
    }
  }
  return true;
}

std::optional<TGameMap> ReplaceShip(const TGameMap& map, const TShip& from, TShip to) {
  to.Length = from.Length;
  TGameMap edited = WithoutShip(map, from);
  if (!ShipFits(edited, to)) return std::nullopt;
  for (int k = 0; k < to.Length; ++k) edited.Cell(to.CellX(k), to.CellY(k)) = sbsYes;
  return edited;
}

std::optional<TGameMap> MoveShip(const TGameMap& map, const TShip& ship, int x, int y) {
  return ReplaceShip(map, ship, MovedShip(ship, x, y));
}

std::optional<TGameMap> TurnShip(const TGameMap& map, const TShip& ship, int x, int y) {
  return ReplaceShip(map, ship, TurnedShip(ship, x, y));
}

bool IsFleetLegal(const TGameMap& map) {
  // Groups of ship cells that touch, corners included; each must be one
  // straight, gapless ship.
  // First the cheap look: every cell water or ship, and twenty of them ships
  // (most boards that are no fleet fail here, without a walk).
  unsigned other = 0;
  int shipCells = 0;
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      const unsigned cell = map.Cell(x, y);
      other |= cell & ~1u;
      shipCells += static_cast<int>(cell & 1u);
    }
  }
  if (other != 0 || shipCells != FleetCells) return false;
  bool seen[BoardSize + 2][BoardSize + 2] = {};
  std::array<int, 10> lengths{};
  std::size_t ships = 0;
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      const TShipBlokState cell = map.Cell(x, y);
      if (cell != sbsNone && cell != sbsYes) return false;
      if (cell != sbsYes || seen[x][y]) continue;
      if (ships == lengths.size()) return false;  // an eleventh ship
      // A group is dropped once it passes four cells, so at most four cells
      // push their eight neighbours.
      int stack[1 + 4 * 8][2];
      int top = 0;
      int count = 0, minX = x, maxX = x, minY = y, maxY = y;
      seen[x][y] = true;
      stack[top][0] = x;
      stack[top][1] = y;
      ++top;
      while (top > 0) {
        --top;
        const int cx = stack[top][0], cy = stack[top][1];
        ++count;
        minX = std::min(minX, cx);
        maxX = std::max(maxX, cx);
        minY = std::min(minY, cy);
        maxY = std::max(maxY, cy);
        if (count > 4) return false;  // longer than any ship: not worth following
        for (int dx = -1; dx <= 1; ++dx) {
          for (int dy = -1; dy <= 1; ++dy) {
            const int nx = cx + dx, ny = cy + dy;
            if (!IsShipCell(map, nx, ny) || seen[nx][ny]) continue;
            seen[nx][ny] = true;
            stack[top][0] = nx;
            stack[top][1] = ny;
            ++top;
          }
        }
      }
      // Straight and gapless: one row or one column, as long as it is wide.
      const bool straight = minX == maxX || minY == maxY;
      if (!straight || count != (maxX - minX) + (maxY - minY) + 1) return false;
      lengths[ships++] = count;
    }
  }
  std::sort(lengths.begin(), lengths.end(), std::greater<int>());
  return lengths == FleetShipLengths;
}
