// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The ship held by the player.
#include "FleetEditor.h"

// Keeps a copy of the fleet, the ship's old place and its planned one. Lift sets these up, MoveTo
// and Turn change the plan, and Landed tests it against the copy; without a held ship they do
// nothing.
bool TFleetEditor::Lift(const TGameMap& fleet, int x, int y) {
  const std::optional<TShip> ship = ShipAt(fleet, x, y);
  From_ = ship;
  if (!ship) return false;
  Fleet_ = fleet;
  Landing_ = *ship;
  Index_ = ship->IndexOf(x, y);
  HeldX_ = x;
  HeldY_ = y;
  return true;
}

void TFleetEditor::MoveTo(int x, int y) {
  if (!From_) return;
  HeldX_ = x;
  HeldY_ = y;
  // Keeps the picked-up cell under (x, y): a horizontal ship held by its cell 2 at x = 7 starts at
  // X = 5.
  Landing_.X = Landing_.Horizontal ? x - Index_ : x;
  Landing_.Y = Landing_.Horizontal ? y : y - Index_;
}

void TFleetEditor::Turn() {
  if (!From_) return;
  Landing_ = TurnedShip(Landing_, HeldX_, HeldY_);
}

std::optional<TGameMap> TFleetEditor::Landed() const {
  if (!From_) return std::nullopt;
  return ReplaceShip(Fleet_, *From_, Landing_);
}

TBoardOverlay TFleetEditor::Overlay() const {
  TBoardOverlay overlay;
  if (!From_) return overlay;
  overlay.Lifted = From_;
  overlay.Landing = Landing_;
  overlay.LandingAccepted = Landed().has_value();
  return overlay;
}
