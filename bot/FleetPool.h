// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Large samples of whole fleets from the two priors of the hard level, drawn
// once per process and shared read-only by every hard game: fleets as the
// program's own generator places them, and fleets uniform over all legal
// fleets. A game keeps the fleets that agree with its board, which makes
// them an exact sample of each prior conditioned on the board.
#pragma once

#include <cstddef>
#include <vector>

#include "BotRandom.h"
#include "CellMask.h"

namespace bot {

// One fleet as the generator makes it (the same steps and chances as
// GenerateFleet, on cell masks and with the caller's random source).
TCellMask DrawGeneratorFleet(TBotRandom& random);

// One legal fleet with its ships placed one by one uniformly among the free
// places; `weight` becomes the product of the numbers of free places, which
// is proportional to the inverse of the chance of the draw. Resampling draws
// in proportion to their weight gives uniform legal fleets. 0 (and weight 0)
// when a ship found no room.
TCellMask DrawUniformCandidate(TBotRandom& random, double& weight);

class TFleetPool {
 public:
  static constexpr std::size_t GeneratorFleets = 1 << 19;
  static constexpr std::size_t UniformFleets = 1 << 17;

  // Built on first use (a few hundred milliseconds), then shared.
  static const TFleetPool& Shared();

  // Unweighted samples of each prior, in random order.
  const std::vector<TCellMask>& Generator() const { return generator_; }
  const std::vector<TCellMask>& Uniform() const { return uniform_; }

  TFleetPool(std::size_t generatorFleets, std::size_t uniformFleets, std::uint64_t seed);

 private:
  std::vector<TCellMask> generator_;
  std::vector<TCellMask> uniform_;
};

}  // namespace bot
