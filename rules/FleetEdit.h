// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Editing a fleet by hand, as pure functions on a board: find the ship on a
// cell, move it, turn it, and tell whether a fleet keeps the rules (ten
// straight ships of 4, 3, 3, 2, 2, 2, 1, 1, 1, 1 cells, none touching another,
// not even at a corner).
#pragma once

#include <optional>

#include "GameTypes.h"

// One straight ship: its first cell (the left end of a horizontal ship, the
// top end of a vertical one), its length, and which way it runs. A one-cell
// ship counts as horizontal. The cells may lie off the board: that is how a
// refused position is described.
struct TShip {
  int X = 0;
  int Y = 0;
  int Length = 0;
  bool Horizontal = true;

  // Cell k of the ship, k in 0..Length-1.
  int CellX(int k) const { return Horizontal ? X + k : X; }
  int CellY(int k) const { return Horizontal ? Y : Y + k; }
  bool Contains(int x, int y) const;
  // Where (x, y) lies along the ship: 0 for its first cell; -1 when it is not one of its cells.
  int IndexOf(int x, int y) const;
  // Every cell on the board.
  bool OnBoard() const;

  friend bool operator==(const TShip&, const TShip&) = default;
};

// The intact ship (sbsYes cells) through (x, y), or nothing on water, on a
// hit cell, off the board, or where the ship cells there bend (no straight
// ship to take).
std::optional<TShip> ShipAt(const TGameMap& map, int x, int y);

// The ship with its first cell moved to (x, y).
TShip MovedShip(const TShip& ship, int x, int y);
// The ship turned between horizontal and vertical about its cell (x, y): that
// cell keeps its place and its place along the ship, the rest swings round it.
// A cell not on the ship turns it about its first cell; a one-cell ship stays
// as it is.
TShip TurnedShip(const TShip& ship, int x, int y);

// `map` without the ship's cells (they become water; nothing else changes).
TGameMap WithoutShip(const TGameMap& map, const TShip& ship);

// The ship may stand on `map` as it is: every cell on the board, and none on
// or next to (including diagonally) a cell of `map` that is not water.
bool ShipFits(const TGameMap& map, const TShip& ship);

// The fleet with `from` (a ship of `map`) standing as `to` instead, or nothing
// when `to` would break the rules; the length stays `from`'s. The opened marks
// are kept as they are.
std::optional<TGameMap> ReplaceShip(const TGameMap& map, const TShip& from, TShip to);
// The two edits of the own board, refused (nothing) like ReplaceShip.
std::optional<TGameMap> MoveShip(const TGameMap& map, const TShip& ship, int x, int y);
std::optional<TGameMap> TurnShip(const TGameMap& map, const TShip& ship, int x, int y);

// The cells hold exactly a legal fleet: only water and intact ship cells, ten
// straight ships of lengths 4, 3, 3, 2, 2, 2, 1, 1, 1, 1, no two touching even
// at a corner. The opened marks are not looked at.
bool IsFleetLegal(const TGameMap& map);
