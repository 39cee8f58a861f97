// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sequential importance sampling of fleets that agree with a known board.
//
// A draw places the ships one by one in the generator's order (4, 3, 3, 2,
// 2, 2, 1, 1, 1, 1). At each step it lists the places the ship may take
// without contradicting the board, gives each the probability the prior
// gives it at that step, picks one in proportion, and multiplies the draw's
// weight by the sum of those probabilities. The product is the prior's
// probability of the whole path divided by the probability of drawing it,
// so weighted draws estimate the prior conditioned on the board. A place is
// left out only when no fleet through it can agree with the board, which
// keeps the estimate exact and saves draws that would die later.
//
// The generator's step probabilities come from GeneratorModel.
//
// The uniform prior gives every legal fleet the same probability; over
// ordered placements that is 1/UniformOrderedFleets for each, so a step
// counts each admissible place once.
//
// UniformOrderedFleets: with no observation, the mean weight of uniform draws
// (before the division) is the number of ordered placements. 3e6 draws gave
// 5.343e17 (relative standard error 0.06%), that is about 1.855e15 legal
// fleets. Only ratios between the two priors depend on it.
#include "FleetSampler.h"

#include <algorithm>

#include "Placements.h"

namespace bot {

TFleetConstraints::TFleetConstraints(const TKnownBoard& board)
    : water(board.Water()), hits(board.Hits()), sunk(board.SunkCells()) {
  for (const TCellMask g : Groups(hits)) (g & sunk ? sunkGroups : openGroups).push_back(g);
}

bool TFleetConstraints::Admits(TCellMask fleet) const {
  if (fleet & water) return false;
  if ((fleet & hits) != hits) return false;
  for (const TCellMask g : openGroups)
    if (!(Component(g, fleet) & ~hits)) return false;
  return true;
}

TFleetSampler::TFleetSampler(TPrior prior, const TFleetConstraints& constraints)
    : prior_(prior), c_(constraints) {
  options_.reserve(200);
  const TPlacements& table = TPlacements::Get();
  for (int len = 1; len <= 4; ++len) {
    const auto places = table.Of(len);
    for (std::size_t i = 0; i < places.size(); ++i) {
      const TPlacement& pl = places[i];
      if (pl.cells & c_.water) continue;
      if (pl.halo & ~pl.cells & c_.hits) continue;  // would touch a hit it does not hold
      if ((pl.cells & c_.hits) == pl.cells && (pl.cells & ~c_.sunk)) continue;  // fully hit, yet afloat
      candidates_[len].push_back(static_cast<int>(i));
    }
  }
}

bool TFleetSampler::Feasible(TCellMask covered, int nextShip) const {
  int count[5] = {0, 0, 0, 0, 0};
  for (int s = nextShip; s < ShipCount; ++s) ++count[ShipLengths[static_cast<std::size_t>(s)]];
  for (const TCellMask g : c_.sunkGroups) {
    if (g & covered) continue;
    const int n = CountCells(g);
    if (n > 4 || --count[n] < 0) return false;
  }
  int need[6] = {0, 0, 0, 0, 0, 0};  // need[r]: groups afloat that need a ship of r cells or more
  for (const TCellMask g : c_.openGroups) {
    if (g & covered) continue;
    const int r = CountCells(g) + 1;
    if (r > 4) return false;
    ++need[r];
  }
  // Enough ships of at least t cells for the groups that need at least t.
  int ships = 0, groups = 0;
  for (int t = 4; t >= 2; --t) {
    ships += count[t];
    groups += need[t];
    if (groups > ships) return false;
  }
  return true;
}

TWeightedFleet TFleetSampler::Draw(TBotRandom& random) {
  const TPlacements& table = TPlacements::Get();
  TCellMask busy = 0;
  TCellMask fleet = 0;
  double weight = 1.0;
  TFleetSlots slots{};

  for (int s = 0; s < ShipCount; ++s) {
    const int len = ShipLengths[static_cast<std::size_t>(s)];
    const auto places = table.Of(len);

    int feasibleWithoutCover = -1;
    double total = 0;
    options_.clear();
    for (const int i : candidates_[len]) {
      const TPlacement& pl = places[static_cast<std::size_t>(i)];
      if (pl.cells & busy) continue;
      if (pl.cells & c_.hits) {
        if (!Feasible(fleet | pl.cells, s + 1)) continue;
      } else {
        if (feasibleWithoutCover < 0) feasibleWithoutCover = Feasible(fleet, s + 1) ? 1 : 0;
        if (!feasibleWithoutCover) continue;
      }
      total += prior_ == TPrior::Uniform ? 1.0 : GeneratorStepChance(len, i, busy);
      options_.push_back(TOption{i, total});
    }
    if (options_.empty()) return TWeightedFleet{fleet, 0.0, slots};

    const double u = random.Unit() * total;
    const auto it = std::upper_bound(options_.begin(), options_.end(), u,
                                     [](double v, const TOption& o) { return v < o.p; });
    const TOption& pick = it == options_.end() ? options_.back() : *it;
    const TPlacement& chosen = places[static_cast<std::size_t>(pick.placement)];
    slots[static_cast<std::size_t>(s)] = pick.placement;
    fleet |= chosen.cells;
    busy |= chosen.halo;
    weight *= total;
  }
  if (prior_ == TPrior::Uniform) weight /= UniformOrderedFleets;
  return TWeightedFleet{fleet, weight, slots};
}

}  // namespace bot
