// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a fair player knows of the opponent's board: the cells fired at or
// opened around a sunk ship, and which of them were hits. Nothing else: the
// type holds no ship cell that has not been hit, so a strategy that reads
// only this board cannot aim with the opponent's fleet.
#pragma once

#include <vector>

#include "CellMask.h"
#include "GameTypes.h"

namespace bot {

enum class TCellKnowledge { Unknown, Water, Hit };

class TKnownBoard {
 public:
  TKnownBoard() = default;

  // The board as the shooter's copy of the game shows it: reads a cell of
  // `enemy` only where its Opened flag is set (a dead cell there is a hit,
  // anything else water). Cells not opened are never read.
  static TKnownBoard FromOpened(const TGameMap& enemy);

  // Records the outcome of the own shot at (x, y). A sinking also opens the
  // water around the sunk ship: the hits in a straight line through (x, y),
  // up to three cells each way, as the game's board opens them. False (and
  // nothing changes) when (x, y) is off the board or already known.
  bool RecordShot(int x, int y, TShotKind result);

  TCellKnowledge At(int x, int y) const;
  bool IsKnown(int x, int y) const { return (Known() & CellBit(x, y)) != 0; }

  TCellMask Hits() const { return hits_; }
  TCellMask Water() const { return water_; }
  TCellMask Known() const { return hits_ | water_; }
  TCellMask Unknown() const { return AllCells & ~Known(); }

  // Hit cells whose ship is complete: edge-connected groups of hits with no
  // unknown cell along an edge. In a game these are exactly the sunk ships.
  TCellMask SunkCells() const;
  // Hit cells of ships still afloat (the rest of the hits).
  TCellMask OpenHits() const { return hits_ & ~SunkCells(); }
  // The sunk ships, each as its list of cells.
  std::vector<std::vector<TCell>> SunkShips() const;

  int HitCount() const { return CountCells(hits_); }

  friend bool operator==(const TKnownBoard&, const TKnownBoard&) = default;

 private:
  TCellMask hits_ = 0;
  TCellMask water_ = 0;
};

// The edge-connected groups of the cells of `m`, each as a mask.
std::vector<TCellMask> Groups(TCellMask m);

}  // namespace bot
