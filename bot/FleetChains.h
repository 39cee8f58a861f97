// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Markov chains over the fleets that agree with a known board, whose
// long-run distribution is the prior over fleets conditioned on the board:
// the sample the hard level aims with.
#pragma once

#include <utility>
#include <vector>

#include "BotRandom.h"
#include "FleetSampler.h"
#include "GeneratorModel.h"

namespace bot {

class TFleetChains {
 public:
  // `generatorShare` of the generator's distribution, the rest uniform over
  // legal fleets.
  TFleetChains(int chains, double generatorShare);

  // Forgets every chain (a new game).
  void Reset();

  // Brings the chains to the board behind `constraints`, then runs `steps`
  // steps in all and appends the fleet of every step to `samples`. A chain
  // whose fleet no longer agrees restarts from a fleet of `starts` when it
  // holds any (they must be a sample of the target distribution, so the
  // chain needs no burn-in), else from another chain, else from a fresh
  // draw of `sampler` after a burn-in. False when no fleet agreeing with the
  // board was found.
  bool Run(const TFleetConstraints& constraints, TFleetSampler& sampler, TBotRandom& random, int steps,
           std::vector<TCellMask>& samples, const std::vector<TCellMask>& starts = {});

 private:
  struct TChain {
    TFleetSlots slots{};
    TCellMask cells = 0;
    double prior = 0;
    bool alive = false;
    int burnIn = 0;  // steps still to run before its fleets count
  };
  double Prior(const TFleetSlots& slots) const;
  void SingleMove(TChain& chain, const TFleetConstraints& c, const TFleetSampler& sampler, TBotRandom& random);
  void PairMove(TChain& chain, int i, const TFleetConstraints& c, const TFleetSampler& sampler, TBotRandom& random);
  void Propose(TChain& chain, const TFleetSlots& slots, TBotRandom& random);

  std::vector<TChain> chains_;
  double generatorShare_;
  std::vector<int> buffer_;
  std::vector<int> bufferB_;
  std::vector<std::pair<int, int>> pairs_;
};

}  // namespace bot
