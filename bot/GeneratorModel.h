// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet generator as a probability model: the chance of each step of its
// placement, and the chance that it produces a given fleet.
#pragma once

#include <array>
#include <optional>

#include "CellMask.h"
#include "Placements.h"

namespace bot {

// A fleet as the place of each ship, in the order of ShipLengths (index
// into TPlacements::Of(length)).
using TFleetSlots = std::array<int, ShipCount>;

// The chance that the generator puts a ship of `len` cells at `placement`
// when the busy area (ships placed so far and their surroundings) is `busy`.
// 0 when the place is not free.
double GeneratorStepChance(int len, int placement, TCellMask busy);

// The chance that the generator produces exactly this fleet (summed over
// the orders in which ships of one length can come), ignoring the restarts
// after a scan that found no room, which are rarer than one in a million.
double GeneratorChance(const TFleetSlots& fleet);

// The ships of a legal fleet as slots; nothing when the cells are not ten
// straight ships of the right lengths (touching is not checked).
std::optional<TFleetSlots> SplitFleet(TCellMask cells);

// The cells of a fleet given as slots.
TCellMask CellsOfFleet(const TFleetSlots& fleet);

}  // namespace bot
