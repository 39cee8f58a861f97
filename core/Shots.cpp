// Shot resolution on both sides and the end of the game.
#include "Shots.h"

#include <mutex>

#include "GameState.h"
#include "Net.h"
#include "Texts.h"

namespace {

constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};  // +x, -x, +y, -y

bool OnBoard(int v) { return v >= 1 && v <= BoardSize; }

}  // namespace

bool IsShipSunk(int x, int y) {
  for (const auto& d : kSteps) {
    for (int i = 1; i <= 3; ++i) {
      const int u = x + d[0] * i;
      const int v = y + d[1] * i;
      if (!OnBoard(u) || !OnBoard(v)) break;
      const TShipBlokState c = EnemyMap.Cell(u, v);
      if (c == sbsNone) break;
      if (c == sbsYes && !EnemyMap.Opened[u][v]) return false;
    }
  }
  return true;
}

void MarkAround(int x, int y) {
  for (int i = x - 1; i <= x + 1; ++i)
    for (int j = y - 1; j <= y + 1; ++j) EnemyMap.Opened[i][j] = true;
}

void MarkAroundSunkShip(int x, int y) {
  MarkAround(x, y);
  for (const auto& d : kSteps) {
    for (int i = 1; i <= 3; ++i) {
      const int u = x + d[0] * i;
      const int v = y + d[1] * i;
      if (!OnBoard(u) || !OnBoard(v) || EnemyMap.Cell(u, v) == sbsNone) break;
      MarkAround(u, v);
    }
  }
}

bool AllShipsDead(const TGameMap& map) {
  int dead = 0;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y) dead += map.Cell(x, y) == sbsDead;
  return dead == FleetCells;
}

bool Fire(int x, int y) {
  if (!OnBoard(x) || !OnBoard(y)) return false;  // not a cell of the board
  bool expectMiss = false;
  {
    std::lock_guard<std::mutex> lock(MapLock);
    if (EnemyMap.Opened[x][y]) return false;
    expectMiss = EnemyMap.Cell(x, y) != sbsYes;
  }
  // A miss passes the turn before the shot goes out: the opponent may fire
  // back the moment it arrives, and its shot must find the turn passed, not
  // have it taken away again afterwards. So the turn is decided here, from
  // the cell as it is now, and not written again below. A shot that fails
  // to go out changes nothing, so the turn comes back.
  const bool turnBefore = expectMiss ? MyTurn.exchange(false) : MyTurn.load();
  if (!SendBomb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y))) {
    if (expectMiss) MyTurn = turnBefore;
    return false;
  }

  bool hit = false;
  bool won = false;
  {
    std::lock_guard<std::mutex> lock(MapLock);
    EnemyMap.Opened[x][y] = true;
    hit = EnemyMap.Cell(x, y) == sbsYes;
    if (hit) {
      EnemyMap.Cell(x, y) = sbsDead;
      if (IsShipSunk(x, y)) {
        MarkAroundSunkShip(x, y);
        won = AllShipsDead(EnemyMap);
      }
    }
  }
  // A fleet that arrived again while the shot was on its way may have changed
  // the cell: the turn then follows the shot as it was resolved.
  if (hit == expectMiss) MyTurn = hit ? turnBefore : false;
  if (won) {
    MyTurn = false;
    Beep();
    ShowVictory();
  }
  return true;
}

void ReceiveBomb(std::uint8_t x, std::uint8_t y) {
  if (!OnBoard(x) || !OnBoard(y)) return;

  bool lost = false;
  {
    // An old network thread never changes the board of a newer game.
    std::scoped_lock lock(ConnectionLock, MapLock);
    if (!ThreadConnectionIsCurrent()) return;
    OwnMap.Opened[x][y] = true;
    if (OwnMap.Cell(x, y) == sbsYes) {
      OwnMap.Cell(x, y) = sbsDead;
      lost = AllShipsDead(OwnMap);
    } else {
      MyTurn = true;  // after the board change, as the flag announces it
    }
  }
  if (lost) {
    PostChatLine(Texts::YouLost());
    PostChatLine(Texts::LoserPrefix() + PlayerName + Texts::LoserSuffix());
  }
  if (!ThreadConnectionIsCurrent()) return;
  Beep();
  OwnBoardDrawn = false;
  WakeUserInterface();
}
