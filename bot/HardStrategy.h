// The hard level: shoots where a ship is most likely, given everything the
// board shows, under a prior over fleets (the program's own generator, as
// every fleet a person plays with comes from it, optionally mixed with the
// uniform distribution over legal fleets).
#pragma once

#include <array>
#include <vector>

#include "BotRandom.h"
#include "FleetChains.h"
#include "Strategy.h"

namespace bot {

struct THardOptions {
  int chains = 32;              // Markov chains over fleets
  int stepsPerMove = 4000;      // chain steps per shot, all chains together
  int keptFleets = 20000;       // fleets kept from shot to shot, at most
  // Prior = share * generator + (1 - share) * uniform over legal fleets. The
  // uniform part costs nothing against generated fleets (the posterior soon
  // leans to the generator when the fleet is one of its own) and gains
  // about a shot against fleets placed any other way.
  double generatorShare = 0.5;
};

class THardStrategy : public TStrategy {
 public:
  explicit THardStrategy(std::uint64_t seed, THardOptions options = {});
  TCell NextShot(const TKnownBoard& board) override;

  // The probability of a ship cell in each cell (index CellIndex), as worked
  // out for the last shot; 0 on known cells.
  const std::array<double, BoardCells>& Chances() const { return chance_; }
  // The number of fleets behind the last shot.
  int Fleets() const { return static_cast<int>(fleets_.size()); }

 private:
  bool Update(const TKnownBoard& board);
  TCell Fallback(const TKnownBoard& board);

  TBotRandom random_;
  THardOptions options_;
  TFleetChains chains_;
  bool started_ = false;
  TKnownBoard last_;
  std::vector<TCellMask> fleets_;  // an unweighted sample of the posterior
  std::array<double, BoardCells> chance_{};
};

}  // namespace bot
