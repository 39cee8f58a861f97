// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fleets drawn uniformly from all legal fleets (ten straight ships 4, 3, 3,
// 2, 2, 2, 1, 1, 1, 1, no two touching even at a corner), to measure the
// computer player against fleets other than the generator's.
#pragma once

#include "BotRandom.h"
#include "CellMask.h"
#include "GameTypes.h"

namespace bot {

// The cells of one uniformly drawn legal fleet.
TCellMask DrawUniformFleet(TBotRandom& random);

// Writes a fleet into a board: its cells become sbsYes, every other cell
// sbsNone, and nothing is opened.
void PutFleet(TCellMask fleet, TGameMap& map);

}  // namespace bot
