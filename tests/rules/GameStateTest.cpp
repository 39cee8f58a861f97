// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game state's initial values.
#include <gtest/gtest.h>

#include <cstring>

#include "FreshState.h"
#include "GameState.h"

namespace {

// The values at program start, and the tests' way back to them.
TEST(GameState, AFreshStateHoldsTheInitialValues) {
  TGameState S;
  S.OwnMap.Cell(3, 3) = sbsYes;
  S.EnemyMap.Opened[0][0] = true;
  // Every flag raised, as a game leaves them.
  S.MyTurn = S.OpponentReady = S.MapSent = S.GameStarted = true;
  S.OwnBoardDrawn = true;
  S.Disconnected = false;
  S.PlayerName = "x";
  S.PeerAddress = "1.2.3.4";
  S.Port = 7;

  testsupport::FreshState(S);

  EXPECT_TRUE(S.Disconnected);  // the only flag that starts raised
  EXPECT_FALSE(S.MyTurn || S.OpponentReady || S.MapSent || S.GameStarted || S.OwnBoardDrawn);
  EXPECT_TRUE(S.PlayerName.empty());
  EXPECT_TRUE(S.PeerAddress.empty());
  EXPECT_EQ(S.Port, 0u);
  const TGameMap empty{};
  EXPECT_EQ(std::memcmp(&S.OwnMap, &empty, sizeof empty), 0);
  EXPECT_EQ(std::memcmp(&S.EnemyMap, &empty, sizeof empty), 0);
}

}  // namespace
