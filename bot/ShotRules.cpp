// Shot resolution on a board the caller owns.
#include "ShotRules.h"

namespace bot {

namespace {
constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};  // +x, -x, +y, -y

void OpenBlock(TGameMap& map, int x, int y) {
  for (int i = x - 1; i <= x + 1; ++i)
    for (int j = y - 1; j <= y + 1; ++j) map.Opened[i][j] = true;
}
}  // namespace

bool ShipSunkOn(const TGameMap& map, int x, int y) {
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

void OpenAroundSunkShip(TGameMap& map, int x, int y) {
  OpenBlock(map, x, y);
  for (const auto& d : kSteps) {
    for (int i = 1; i <= 3; ++i) {
      const int u = x + d[0] * i;
      const int v = y + d[1] * i;
      if (!OnBoard(u, v) || map.Cell(u, v) == sbsNone) break;
      OpenBlock(map, u, v);
    }
  }
}

TShotResult ResolveShot(TGameMap& map, int x, int y) {
  if (map.Opened[x][y]) return TShotResult::Miss;
  map.Opened[x][y] = true;
  if (map.Cell(x, y) != sbsYes) return TShotResult::Miss;
  map.Cell(x, y) = sbsDead;
  if (!ShipSunkOn(map, x, y)) return TShotResult::Hit;
  OpenAroundSunkShip(map, x, y);
  return TShotResult::Sunk;
}

int DeadCells(const TGameMap& map) {
  int dead = 0;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y) dead += map.Cell(x, y) == sbsDead;
  return dead;
}

}  // namespace bot
