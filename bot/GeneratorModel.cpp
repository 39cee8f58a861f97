// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The generator's probabilities.
//
// The four-cell ship takes each of its 140 places with 1/140. A three- or
// two-cell ship draws an orientation (1/2) and a start (1 in Starts*10),
// then scans forward in that orientation to the first free start, so a free
// start is reached from itself and from every blocked start in the run just
// before it (cyclically). A one-cell ship redraws until it lands on a free
// cell, so it is uniform over them. The busy area after a set of ships does
// not depend on their order, so the sum over orders is a small sum over
// subsets.
#include "GeneratorModel.h"

namespace bot {

double GeneratorStepChance(int len, int placement, TCellMask busy) {
  const auto places = TPlacements::Get().Of(len);
  if (places[static_cast<std::size_t>(placement)].cells & busy) return 0;
  if (len == 4) return 1.0 / 140.0;
  if (len == 1) return 1.0 / CountCells(AllCells & ~busy);
  const int starts = TPlacements::Starts(len) * BoardSize;
  const int base = placement >= starts ? starts : 0;
  const int t = placement - base;
  int run = 0;
  for (int k = 1; k < starts; ++k) {
    const int u = t - k < 0 ? t - k + starts : t - k;
    if (!(places[static_cast<std::size_t>(base + u)].ends & busy)) break;
    ++run;
  }
  return (run + 1) / (2.0 * starts);
}

namespace {

// Sum over the orders of the ships in slots [first, first + n) of the
// product of their step chances, starting from `busy`.
double OrdersChance(const TFleetSlots& fleet, int first, int n, int len, TCellMask busy) {
  const auto places = TPlacements::Get().Of(len);
  double f[16] = {};
  f[0] = 1;
  const int full = (1 << n) - 1;
  for (int s = 0; s < full; ++s) {
    if (f[s] == 0) continue;
    TCellMask b = busy;
    for (int j = 0; j < n; ++j)
      if (s & (1 << j)) b |= places[static_cast<std::size_t>(fleet[static_cast<std::size_t>(first + j)])].halo;
    for (int j = 0; j < n; ++j)
      if (!(s & (1 << j))) f[s | (1 << j)] += f[s] * GeneratorStepChance(len, fleet[static_cast<std::size_t>(first + j)], b);
  }
  return f[full];
}

}  // namespace

double GeneratorChance(const TFleetSlots& fleet) {
  const TPlacements& table = TPlacements::Get();
  TCellMask busy = table.Of(4)[static_cast<std::size_t>(fleet[0])].halo;
  double p = 1.0 / 140.0;
  int first = 1;
  for (const int len : {3, 2, 1}) {
    const int n = len == 3 ? 2 : len == 2 ? 3 : 4;
    p *= OrdersChance(fleet, first, n, len, busy);
    if (p == 0) return 0;
    for (int j = 0; j < n; ++j) busy |= table.Of(len)[static_cast<std::size_t>(fleet[static_cast<std::size_t>(first + j)])].halo;
    first += n;
  }
  return p;
}

TCellMask CellsOfFleet(const TFleetSlots& fleet) {
  const TPlacements& table = TPlacements::Get();
  TCellMask cells = 0;
  for (int s = 0; s < ShipCount; ++s)
    cells |= table.Of(ShipLengths[static_cast<std::size_t>(s)])[static_cast<std::size_t>(fleet[static_cast<std::size_t>(s)])].cells;
  return cells;
}

std::optional<TFleetSlots> SplitFleet(TCellMask cells) {
  const TPlacements& table = TPlacements::Get();
  TFleetSlots fleet{};
  int next[5] = {0, 6, 3, 1, 0};  // first free slot per length
  const int end[5] = {0, 10, 6, 3, 1};
  while (cells) {
    const TCellMask ship = Component(CellBit(LowestCell(cells)), cells);
    cells &= ~ship;
    const int len = CountCells(ship);
    if (len > 4 || next[len] >= end[len]) return std::nullopt;
    const auto places = table.Of(len);
    int found = -1;
    for (std::size_t i = 0; i < places.size() && found < 0; ++i)
      if (places[i].cells == ship) found = static_cast<int>(i);
    if (found < 0) return std::nullopt;
    fleet[static_cast<std::size_t>(next[len]++)] = found;
  }
  for (int len = 1; len <= 4; ++len)
    if (next[len] != end[len]) return std::nullopt;
  return fleet;
}

}  // namespace bot
