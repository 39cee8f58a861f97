// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Board types shared by every part of the game: a cell's state, one board,
// and the 256-byte block that every text and message travels in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// What stands on one cell of a fleet. Stored in one byte; the numeric values
// are the ones that travel in a MAP message.
enum TShipBlokState : std::uint8_t {
  sbsNone = 0,  // water
  sbsYes = 1,   // intact ship cell
  sbsDead = 2,  // ship cell that has been hit
};

// What one shot did, as every side of the game names it (the shooter's
// events, the defender's answer on the wire as bytes 0..2, the computer's
// known board).
enum class TShotKind : std::uint8_t { Miss, Hit, Sunk };

// What one shot did to a fleet: its kind, and whether it took the fleet's
// last ship cell (the shooter has won, the target has lost).
struct TShotResult {
  TShotKind Kind = TShotKind::Miss;
  bool Last = false;
  bool operator==(const TShotResult&) const = default;
};

inline constexpr int BoardSize = 10;

// The fleet of the rules: the lengths of its ten ships, longest first (the
// order the generator places them in).
inline constexpr std::array<int, 10> FleetShipLengths{4, 3, 3, 2, 2, 2, 1, 1, 1, 1};
inline constexpr int LongestShip = FleetShipLengths.front();
// How many ships of each length (index 1..LongestShip) the fleet has.
inline constexpr std::array<int, LongestShip + 1> ShipsOfLength = [] {
  std::array<int, LongestShip + 1> count{};
  for (const int length : FleetShipLengths) ++count[static_cast<std::size_t>(length)];
  return count;
}();
// Its cells.
inline constexpr int FleetCells = [] {
  int cells = 0;
  for (const int length : FleetShipLengths) cells += length;
  return cells;
}();
static_assert(FleetCells == 20);

// Cell (x, y) lies on the board: both 1..10.
inline constexpr bool OnBoard(int x, int y) { return x >= 1 && x <= BoardSize && y >= 1 && y <= BoardSize; }

// One board. Coordinates are (x, y): x the column 1..10 from the left, y the
// row 1..10 from the top.
//
// Cells is stored x-major, one byte a cell: byte (x-1)*10 + (y-1) is cell
// (x, y). That is exactly the MAP payload order, so a fleet is copied to and
// from a message in one piece.
//
// Opened has a one-cell border (indices 0 and 11) so that opening the 3x3
// block around any board cell needs no bounds test; nothing reads the border.
struct TGameMap {
  TShipBlokState Cells[BoardSize][BoardSize];
  bool Opened[BoardSize + 2][BoardSize + 2];

  // Cell (x, y), both 1..10.
  TShipBlokState& Cell(int x, int y) { return Cells[x - 1][y - 1]; }
  TShipBlokState Cell(int x, int y) const { return Cells[x - 1][y - 1]; }
};

// One cell of the board, both 1..10.
struct TBoardCell {
  std::uint8_t X = 0, Y = 0;
};

static_assert(sizeof(TShipBlokState) == 1);
static_assert(sizeof(bool) == 1);
static_assert(sizeof(TGameMap::Cells) == 100, "a fleet is 100 bytes on the wire");
static_assert(offsetof(TGameMap, Cells) == 0);
static_assert(sizeof(TGameMap::Opened) == 144);

// Every text and every message moves in a block of exactly this size.
inline constexpr std::size_t BlockSize = 256;
using TBlock = std::array<std::uint8_t, BlockSize>;
