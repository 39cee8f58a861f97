// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Uniform legal fleets by rejection.
//
// Each of the ten ships, labelled by its slot in the list of lengths, takes
// one of all the places for its length on the empty board, independently
// and uniformly. Every labelled arrangement then has the same probability,
// the product of 1/(places of each length). Keeping only the arrangements in
// which no two ships overlap or touch keeps them equally likely. Every legal
// fleet is the same number of labelled arrangements (2! * 3! * 4!: ships of
// one length swap their labels), so every legal fleet is equally likely.
// Rejecting as soon as a ship clashes with those before it is the same as
// drawing all ten and rejecting afterwards, only cheaper; about 4 in a
// million arrangements are legal, and an attempt dies after a few masks.
#include "UniformFleet.h"

#include "Placements.h"

namespace bot {

TCellMask DrawUniformFleet(TBotRandom& random) {
  const TPlacements& table = TPlacements::Get();
  for (;;) {
    TCellMask fleet = 0;
    TCellMask busy = 0;
    bool legal = true;
    for (const int len : ShipLengths) {
      const auto places = table.Of(len);
      const TPlacement& p = places[static_cast<std::size_t>(random.Below(static_cast<int>(places.size())))];
      if (p.cells & busy) {
        legal = false;
        break;
      }
      fleet |= p.cells;
      busy |= p.halo;
    }
    if (legal) return fleet;
  }
}

void PutFleet(TCellMask fleet, TGameMap& map) {
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y) map.Cell(x, y) = (fleet & CellBit(x, y)) ? sbsYes : sbsNone;
  for (auto& row : map.Opened)
    for (bool& o : row) o = false;
}

}  // namespace bot
