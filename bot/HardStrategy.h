// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The hard level: shoots where a ship is most likely, given everything the
// board shows, under a prior over fleets (the program's own generator, as
// every fleet a person plays with comes from it, mixed with the uniform
// distribution over legal fleets).
#pragma once

#include <array>
#include <vector>

#include "BotRandom.h"
#include "FleetChains.h"
#include "Strategy.h"

namespace bot {

struct THardOptions {
  // Prior = share * generator + (1 - share) * uniform over legal fleets. The
  // uniform part costs little against generated fleets (the posterior soon
  // leans to the generator when the fleet is one of its own) and gains
  // against fleets placed any other way.
  double generatorShare = 0.5;
  int countedFleets = 100000;   // pool fleets of each prior counted per shot, at most
  int poolThreshold = 3000;     // below this effective number of pool fleets the chains take over
  int chains = 64;              // Markov chains over fleets
  int stepsPerMove = 6000;      // chain steps per shot, all chains together
  int keptFleets = 30000;       // chain fleets kept from shot to shot, at most
  // The shot: among this many most likely cells, the one that gives the
  // most hits expected in two shots (0: simply the most likely cell), judged
  // on this many fleets of the sample. Off by default: over 1000 paired games
  // against generated fleets it gave 53.20 against 53.02 for the most likely
  // cell, at half as much time again per shot.
  int lookCells = 0;
  int lookFleets = 8000;
};

class THardStrategy : public TStrategy {
 public:
  // Builds the shared pools of prior fleets when this is the first hard
  // strategy of the process.
  explicit THardStrategy(std::uint64_t seed, THardOptions options = {});
  TCell NextShot(const TKnownBoard& board) override;

  // The probability of a ship cell in each cell (index CellIndex), as worked
  // out for the last shot; 0 on known cells.
  const std::array<double, BoardCells>& Chances() const { return chance_; }

 private:
  enum class TPhase { Pool, Chains };
  void Restart();
  void FilterPool(const TFleetConstraints& constraints);
  bool PoolChances(const TKnownBoard& board);
  void EnterChains();
  bool ChainChances(const TKnownBoard& board, const TFleetConstraints& constraints);
  TCell Fallback(const TKnownBoard& board);
  TCell Choose(const TKnownBoard& board);
  double TwoShotValue(const TKnownBoard& board, int cell);

  TBotRandom random_;
  THardOptions options_;
  TFleetChains chains_;
  bool started_ = false;
  TKnownBoard last_;
  TPhase phase_ = TPhase::Pool;
  // Pool phase: the shared pool fleets that agree with the board, per prior.
  // `fresh_`: nothing filtered yet, the whole shared pool agrees.
  bool fresh_ = true;
  std::vector<TCellMask> generator_;
  std::vector<TCellMask> uniform_;
  // Chain phase: an unweighted sample of the posterior.
  std::vector<TCellMask> fleets_;
  std::array<double, BoardCells> chance_{};
  // The fleets the shot is judged on, with their weights (summing to 1).
  std::vector<TCellMask> look_;
  std::vector<double> lookWeight_;
};

}  // namespace bot
