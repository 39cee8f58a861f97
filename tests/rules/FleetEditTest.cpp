// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Editing a fleet by hand: finding a ship, moving and turning it, and the
// legality of a whole fleet, in tables of cases and against the independent
// fleet check over every position of every ship of many fleets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Fleet.h"
#include "FleetCheck.h"
#include "FleetEdit.h"

namespace {

// A legal fleet, drawn (x across, y down):
//   4: (1,1)-(4,1)    3: (6,1)-(8,1), (1,3)-(1,5)
//   2: (10,1)-(10,2), (4,3)-(5,3), (7,3)-(7,4)
//   1: (3,7), (5,7), (7,7), (10,10)
TGameMap Fleet() {
  // Twenty cells in all, 4 + 3 + 3 + 2 + 2 + 2 + 1 + 1 + 1 + 1. The tests below rely on these
  // exact places, so moving a ship here changes the expected answers in their tables.
  TGameMap map{};
  const int cells[][2] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {1, 3}, {1, 4}, {1, 5},
                          {10, 1}, {10, 2}, {4, 3}, {5, 3}, {7, 3}, {7, 4}, {3, 7}, {5, 7}, {7, 7}, {10, 10}};
  for (const auto& c : cells) map.Cell(c[0], c[1]) = sbsYes;
  return map;
}

// Compares the cell states only; the Opened marks take no part. The size comes from the array
// itself, so Cells has to stay a true array for the whole board to be compared.
bool SameCells(const TGameMap& a, const TGameMap& b) { return std::memcmp(a.Cells, b.Cells, sizeof a.Cells) == 0; }

// CheckFleet answers with an empty string for a legal fleet. The hand-written cases start from
// this fixture, so if this test fails, look here before trusting failures in the others.
TEST(FleetEdit, TheFixtureIsALegalFleet) {
  ASSERT_EQ(CheckFleet(Fleet()), "");
  EXPECT_TRUE(IsFleetLegal(Fleet()));
}

// Whichever cell is asked about, the answer is the whole ship described from its first cell, the
// leftmost or topmost. Asking at (1,4), the middle of (1,3)-(1,5), gives {1, 3, 3, false}. A
// one-cell ship is reported as horizontal.
TEST(FleetEdit, ShipAtFindsTheWholeStraightShip) {
  TGameMap map = Fleet();
  // The hit cell stands apart from every ship, so finding nothing there depends on its own state
  // and not on a neighbour.
  map.Cell(9, 5) = sbsDead;
  // A bend of three cells: (3,9) (4,9) (4,10), nowhere near the rest.
  map.Cell(3, 9) = map.Cell(4, 9) = map.Cell(4, 10) = sbsYes;
  const struct {
    int X, Y;
    std::optional<TShip> Ship;
  } table[] = {
      {1, 1, TShip{1, 1, 4, true}},  {3, 1, TShip{1, 1, 4, true}}, {4, 1, TShip{1, 1, 4, true}},
      {7, 1, TShip{6, 1, 3, true}},  {1, 5, TShip{1, 3, 3, false}}, {1, 4, TShip{1, 3, 3, false}},
      {10, 2, TShip{10, 1, 2, false}}, {7, 4, TShip{7, 3, 2, false}}, {5, 7, TShip{5, 7, 1, true}},
      {10, 10, TShip{10, 10, 1, true}},
      {2, 2, std::nullopt},   // water
      {9, 5, std::nullopt},   // a hit cell
      {4, 9, std::nullopt},   // the corner of a bend
      {0, 1, std::nullopt},   // off the board
      {11, 10, std::nullopt}, {1, 0, std::nullopt}, {4, 11, std::nullopt},
  };
  for (const auto& row : table) EXPECT_EQ(ShipAt(map, row.X, row.Y), row.Ship) << row.X << "," << row.Y;
}

// The cell turned about keeps its index along the ship. For {3, 5, 4, true} about (5,5) the index
// is 5 - 3 = 2, so the new first cell is (5, 5 - 2) = (5,3). This is geometry alone: the last row
// gives y = 1 - 2 = -1, and refusing that is left to the edit itself.
TEST(FleetEdit, TurningSwingsTheShipAboutTheCellTurnedAt) {
  const struct {
    TShip Ship;
    int X, Y;
    TShip Turned;
  } table[] = {
      {{3, 5, 4, true}, 3, 5, {3, 5, 4, false}},   // about its first cell
      {{3, 5, 4, true}, 5, 5, {5, 3, 4, false}},   // about its third cell, which stays third
      {{3, 5, 4, true}, 6, 5, {6, 2, 4, false}},   // about its last cell
      {{6, 2, 4, false}, 6, 5, {3, 5, 4, true}},   // and back
      {{4, 4, 1, true}, 4, 4, {4, 4, 1, true}},    // a one-cell ship stays as it is
      {{3, 5, 3, true}, 9, 9, {3, 5, 3, false}},   // a cell off the ship: about the first cell
      {{1, 1, 3, true}, 3, 1, {3, -1, 3, false}},  // may swing off the board
  };
  for (const auto& row : table) {
    const TShip turned = TurnedShip(row.Ship, row.X, row.Y);
    EXPECT_EQ(turned, row.Turned) << row.X << "," << row.Y;
    // A cell off the ship has no index to preserve, so the two properties below are asked only of
    // cells on it.
    if (!row.Ship.Contains(row.X, row.Y)) continue;
    EXPECT_EQ(turned.IndexOf(row.X, row.Y), row.Ship.IndexOf(row.X, row.Y));
    EXPECT_EQ(TurnedShip(turned, row.X, row.Y), row.Ship) << "turned twice about one cell";
  }
}

// A ship must be lifted out before its new place is judged, or it would block itself: the 3-ship
// moved from (1,3) to (1,4) covers two of its old cells and is still accepted.
TEST(FleetEdit, MovesAndTurnsKeepTheRules) {
  // Every row starts from this same unchanged map, since an edit hands back a new one; the rows do
  // not depend on their order.
  const TGameMap fleet = Fleet();
  enum TEdit { Move, Turn };
  const struct {
    const char* What;
    int ShipX, ShipY;  // a cell of the ship edited
    TEdit Edit;
    int X, Y;          // Move: the new first cell; Turn: the cell turned about
    bool Accepted;
  } table[] = {
      {"the 4-ship down into free water", 2, 1, Move, 3, 9, true},
      {"the 4-ship onto the single at (10,10)", 1, 1, Move, 7, 10, false},
      {"the 4-ship to the bottom row, clear", 1, 1, Move, 2, 10, true},
      {"a single to the corner (1,10)", 3, 7, Move, 1, 10, true},
      {"a single onto its own place", 3, 7, Move, 3, 7, true},
      {"a single one step down: touches nothing", 3, 7, Move, 3, 8, true},
      {"a single onto another ship", 3, 7, Move, 5, 3, false},
      {"a single beside another along an edge", 3, 7, Move, 4, 7, false},
      {"a single touching two others at corners", 3, 7, Move, 6, 8, false},
      {"a single at the corner of the 3-ship's foot", 5, 7, Move, 2, 6, false},
      {"a single off the left edge", 3, 7, Move, 0, 7, false},
      {"a single off the right edge", 3, 7, Move, 11, 7, false},
      {"a single off the top", 3, 7, Move, 3, 0, false},
      {"a single off the bottom", 3, 7, Move, 3, 11, false},
      {"the 2-ship hanging over the right edge", 4, 3, Move, 10, 9, false},
      {"the 2-ship one step left: still clear", 4, 3, Move, 3, 3, true},
      {"the 2-ship two steps left: beside the 3-ship", 4, 3, Move, 2, 3, false},
      {"the 3-ship one step down over its old cells", 1, 4, Move, 1, 4, true},
      {"the vertical 3-ship turned about its middle: off the left edge", 1, 4, Turn, 1, 4, false},
      {"the vertical 3-ship turned about its top: beside the 2-ship", 1, 3, Turn, 1, 3, false},
      {"the vertical 3-ship turned about its foot: off the left edge", 1, 5, Turn, 1, 5, false},
      {"the 4-ship turned about its first cell: onto the 3-ship", 1, 1, Turn, 1, 1, false},
      {"the 2-ship turned up into the first row's ships", 4, 3, Turn, 5, 3, false},
      {"the vertical 2-ship turned about its top", 7, 3, Turn, 7, 3, true},
      {"the vertical 2-ship turned about its foot: at a corner of the other", 7, 4, Turn, 7, 4, false},
      {"the right 2-ship turned about its top: off the right edge", 10, 1, Turn, 10, 1, false},
      {"the right 2-ship turned about its foot: at a corner of the 3-ship", 10, 2, Turn, 10, 2, false},
      {"a single turned: stays", 10, 10, Turn, 10, 10, true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.What);
    const std::optional<TShip> ship = ShipAt(fleet, row.ShipX, row.ShipY);
    // The ship is dereferenced below, which is undefined for an empty optional, so a row naming a
    // cell without a ship must stop here.
    ASSERT_TRUE(ship);
    const std::optional<TGameMap> edited =
        row.Edit == Move ? MoveShip(fleet, *ship, row.X, row.Y) : TurnShip(fleet, *ship, row.X, row.Y);
    ASSERT_EQ(edited.has_value(), row.Accepted);
    if (!edited) continue;
    EXPECT_EQ(CheckFleet(*edited), "");
    EXPECT_TRUE(IsFleetLegal(*edited));
    // The landing place is worked out apart from the edited map, then looked up in it. The lookup
    // also proves the direction and length, because ShipAt reads them back from the cells.
    const TShip landed = row.Edit == Move ? MovedShip(*ship, row.X, row.Y) : TurnedShip(*ship, row.X, row.Y);
    EXPECT_EQ(ShipAt(*edited, landed.X, landed.Y), landed);
    // Everything else stayed where it was.
    for (int x = 1; x <= BoardSize; ++x)
      for (int y = 1; y <= BoardSize; ++y)
        if (!ship->Contains(x, y) && !landed.Contains(x, y)) {
          EXPECT_EQ(edited->Cell(x, y), fleet.Cell(x, y)) << x << "," << y;
        }
  }
}

TEST(FleetEdit, OpenedMarksAreKeptAndHitShipsAreNotMoved) {
  TGameMap fleet = Fleet();
  fleet.Opened[9][9] = true;
  // The single goes from (3,7) to (3,9), an accepted move, so the mark is looked for in a map that
  // was really edited.
  const auto edited = MoveShip(fleet, *ShipAt(fleet, 3, 7), 3, 9);
  ASSERT_TRUE(edited);
  EXPECT_TRUE(edited->Opened[9][9]);
  // One hit in the middle of the 4-ship is enough: ShipAt finds nothing there, so there is no ship
  // to hand to MoveShip.
  fleet.Cell(2, 1) = sbsDead;
  EXPECT_FALSE(ShipAt(fleet, 2, 1));
  // A hit cell is in the way like any ship cell.
  EXPECT_FALSE(MoveShip(fleet, *ShipAt(fleet, 3, 7), 3, 2));
}

// Several illegal rows keep the total at twenty cells, so counting cells is not enough. Two
// 2-ships in place of the 4-ship touch nothing and still add up to twenty, but the lengths are
// wrong.
TEST(FleetEdit, LegalityOfWholeFleets) {
  const struct {
    const char* What;
    std::vector<std::pair<int, int>> Add, Remove;
    bool Legal;
  } table[] = {
      {"the fleet", {}, {}, true},
      {"a single missing", {}, {{10, 10}}, false},
      {"an eleventh ship", {{9, 5}}, {}, false},
      {"a single moved to touch a corner", {{6, 8}}, {{5, 7}}, false},
      {"a single moved beside another", {{4, 7}}, {{3, 7}}, false},
      {"a 3-ship bent", {{2, 5}}, {{1, 3}}, false},
      {"a single moved, clear of the rest", {{3, 9}}, {{3, 7}}, true},
      {"the 4-ship joined to the 3-ship, a single gone", {{5, 1}}, {{10, 10}}, false},
      {"two 2-ships for the 4-ship", {{3, 9}, {4, 9}, {7, 9}, {8, 9}}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, false},
  };
  for (const auto& row : table) {
    TGameMap map = Fleet();
    for (auto [x, y] : row.Add) map.Cell(x, y) = sbsYes;
    for (auto [x, y] : row.Remove) map.Cell(x, y) = sbsNone;
    EXPECT_EQ(IsFleetLegal(map), row.Legal) << row.What;
    // Judged a second time by the independent check, which guards against a mistake in the table's
    // own answer.
    EXPECT_EQ(IsFleetLegal(map), CheckFleet(map).empty()) << row.What;
  }
  EXPECT_FALSE(IsFleetLegal(TGameMap{})) << "an empty board";
  TGameMap hit = Fleet();
  hit.Cell(1, 1) = sbsDead;
  EXPECT_FALSE(IsFleetLegal(hit)) << "a hit cell";
  TGameMap stray = Fleet();
  // The ten ships stay intact and (9,8) touches none of them, so a check that looked only for ship
  // cells would miss this value.
  stray.Cell(9, 8) = static_cast<TShipBlokState>(7);
  EXPECT_FALSE(IsFleetLegal(stray)) << "a stray byte";
  TGameMap opened = Fleet();
  opened.Opened[2][2] = true;
  EXPECT_TRUE(IsFleetLegal(opened)) << "opened marks are not looked at";
}

// Every ship of many generated fleets to every place in both directions:
// accepted exactly where the independent check finds the result legal.
TEST(FleetEdit, EveryPlacementAgreesWithTheFleetCheck) {
  // Needed only because ClearMaps takes two maps.
  TGameMap enemy{};
  int accepted = 0, refused = 0;
  for (std::uint64_t seed = 0; seed < 60; ++seed) {
    TGameMap fleet{};
    ClearMaps(fleet, enemy);
    GenerateFleet(fleet, seed);
    ASSERT_TRUE(IsFleetLegal(fleet)) << "seed " << seed;
    for (int sx = 1; sx <= BoardSize; ++sx) {
      for (int sy = 1; sy <= BoardSize; ++sy) {
        const std::optional<TShip> ship = ShipAt(fleet, sx, sy);
        if (!ship || ship->X != sx || ship->Y != sy) continue;  // each ship once, from its first cell
        for (const bool horizontal : {true, false}) {
          // Coordinates run from two before the first cell to one past the last, so ships starting
          // off the board on each side are tried as well as those hanging over its far edges.
          for (int x = -1; x <= BoardSize + 1; ++x) {
            for (int y = -1; y <= BoardSize + 1; ++y) {
              const TShip to{x, y, ship->Length, horizontal};
              // The placement done naively, then judged as a whole fleet.
              bool legal = to.OnBoard();
              TGameMap naive = WithoutShip(fleet, *ship);
              // An off-board ship never enters the loop, so no cell outside the board is touched.
              // The loop also ends at the first occupied cell.
              for (int k = 0; legal && k < to.Length; ++k) {
                TShipBlokState& cell = naive.Cell(to.CellX(k), to.CellY(k));
                // Read before it is written, since afterwards an overlap would look the same as a
                // free cell.
                legal = cell == sbsNone;
                cell = sbsYes;
              }
              legal = legal && CheckFleet(naive).empty();
              const std::optional<TGameMap> edited = ReplaceShip(fleet, *ship, to);
              // Stops at the first disagreement, and also ensures that an accepted edit is
              // compared below with a naive map that was filled in completely.
              ASSERT_EQ(edited.has_value(), legal) << "seed " << seed << " ship at " << sx << "," << sy << " to " << x
                                                   << "," << y << (horizontal ? " across" : " down");
              if (edited) {
                EXPECT_TRUE(SameCells(*edited, naive));
                EXPECT_TRUE(IsFleetLegal(*edited));
              }
              (edited ? accepted : refused)++;
            }
          }
        }
      }
    }
  }
  // Agreement alone would prove little if nearly every placement fell on one side, so both
  // outcomes must occur often.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(refused, 1000);
}

}  // namespace
