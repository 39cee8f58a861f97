// A game in memory: one strategy fires at one fleet until every ship is
// sunk. The only place in the computer player that holds a fleet; the
// strategy sees nothing but the known board built from the outcomes.
#pragma once

#include <string>

#include "GameTypes.h"
#include "Strategy.h"

namespace bot {

struct TGameRecord {
  int shots = 0;           // shots fired, hits included
  bool finished = false;   // every ship cell dead
  std::string fault;       // empty, or what went wrong (a known cell fired at, ...)
  double moveSeconds = 0;  // time spent choosing the shots
};

// Plays against the ship cells (sbsYes) of `fleet`; its Opened flags are
// ignored. Stops when all 20 ship cells are dead, after `maxShots`, or at a
// fault. After every shot it checks that the known board kept from the
// outcomes equals the one read from the opened cells.
TGameRecord PlayGame(TStrategy& strategy, const TGameMap& fleet, int maxShots = 100);

}  // namespace bot
