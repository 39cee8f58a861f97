// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Draws whole fleets that agree with a known board, with a weight that makes
// them a sample of the fleets a prior would give conditioned on that board
// (sequential importance sampling). Two priors: the program's own fleet
// generator, and the uniform distribution over all legal fleets.
#pragma once

#include <cstdint>
#include <vector>

#include "BotRandom.h"
#include "CellMask.h"
#include "GeneratorModel.h"
#include "KnownBoard.h"

namespace bot {

enum class TPrior { Generator, Uniform };

// What a fleet must agree with, taken from a known board once.
struct TFleetConstraints {
  TCellMask water = 0;
  TCellMask hits = 0;
  TCellMask sunk = 0;
  std::vector<TCellMask> openGroups;  // hits of ships still afloat, one mask per ship
  std::vector<TCellMask> sunkGroups;

  explicit TFleetConstraints(const TKnownBoard& board);
  // True when the fleet (its cells) agrees with every observation: no ship
  // cell on water, every hit on a ship, no ship afloat fully hit.
  bool Admits(TCellMask fleet) const;
};

// One drawn fleet. Weights are in units of the prior's probability, so the
// two priors' samples can be mixed.
struct TWeightedFleet {
  TCellMask cells = 0;
  double weight = 0;
  TFleetSlots slots{};
};

class TFleetSampler {
 public:
  TFleetSampler(TPrior prior, const TFleetConstraints& constraints);

  // One draw. Returns a fleet with weight 0 when the draw ran into a dead end.
  TWeightedFleet Draw(TBotRandom& random);

  // The places of a ship of `len` cells that agree with the board on their
  // own (no water, no hit touched from outside, not fully hit unless sunk).
  const std::vector<int>& Candidates(int len) const { return candidates_[len]; }

 private:
  struct TOption {
    int placement;
    double p;  // running sum
  };
  bool Feasible(TCellMask covered, int nextShip) const;

  TPrior prior_;
  const TFleetConstraints& c_;
  std::vector<int> candidates_[5];  // per length, see Candidates
  std::vector<TOption> options_;
};

// The number of ways the ten ships can be placed one after another in a
// fixed order of lengths (every legal fleet counted 2!*3!*4! = 288 times).
// Measured once with this sampler (see FleetSampler.cpp).
inline constexpr double UniformOrderedFleets = 5.343e17;

}  // namespace bot
