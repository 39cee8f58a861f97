// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TFleetEditor: one ship of the own fleet on its way from where it stands to
// where the player puts it down, with the mouse or the keys. It only keeps
// track of the ship; whether it may land comes from the fleet rules, and the
// board changes only when the session takes the new fleet.
#pragma once

#include <optional>

#include "BoardRender.h"
#include "FleetEdit.h"
#include "GameTypes.h"

class TFleetEditor {
 public:
  // Picks up the ship through cell (x, y) of `fleet`; false (nothing held)
  // on water or off the board.
  bool Lift(const TGameMap& fleet, int x, int y);
  bool Holding() const { return From_.has_value(); }
  // Lets go of the ship: it stays where it stood.
  void Release() { From_.reset(); }

  // The cell picked up follows (x, y), which may lie off the board.
  void MoveTo(int x, int y);
  // Turns the ship about the cell picked up.
  void Turn();

  // Where the cell picked up is now.
  int HeldX() const { return HeldX_; }
  int HeldY() const { return HeldY_; }
  const std::optional<TShip>& From() const { return From_; }
  const TShip& Landing() const { return Landing_; }
  // The ship would land somewhere else than it stands.
  bool Moved() const { return From_ && !(*From_ == Landing_); }
  // The fleet with the ship landed, or nothing when that breaks the rules.
  std::optional<TGameMap> Landed() const;

  // The ship as the own board shows it meanwhile; empty when none is held.
  TBoardOverlay Overlay() const;

 private:
  TGameMap Fleet_{};
  std::optional<TShip> From_;
  TShip Landing_;
  int Index_ = 0;  // which of the ship's cells was picked up
  int HeldX_ = 0;
  int HeldY_ = 0;
};
