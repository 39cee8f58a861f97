// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game state's values at program start.
#include "GameState.h"

void TGameState::Reset() {
  {
    std::lock_guard<std::mutex> lock(MapLock);
    OwnMap = TGameMap{};
    EnemyMap = TGameMap{};
  }
  MyTurn.store(false);
  OpponentReady.store(false);
  MapSent.store(false);
  GameStarted.store(false);
  OwnBoardDrawn.store(false);
  Disconnected.store(true);
  PlayerName.clear();
  PeerAddress.clear();
  Port = 0;
}
