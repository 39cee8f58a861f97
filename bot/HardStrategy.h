// The hard level: shoots where a ship is most likely, given everything the
// board shows, under a prior over fleets (the program's own generator, as
// every fleet a person plays with comes from it, optionally mixed with the
// uniform distribution over legal fleets).
#pragma once

#include <array>
#include <vector>

#include "BotRandom.h"
#include "FleetSampler.h"
#include "Strategy.h"

namespace bot {

struct THardOptions {
  int targetFleets = 3000;     // weighted fleets kept per prior
  int maxDrawsPerMove = 3000;  // draws per prior and move, at most
  double generatorShare = 1.0; // prior = share * generator + (1 - share) * uniform
};

class THardStrategy : public TStrategy {
 public:
  explicit THardStrategy(std::uint64_t seed, THardOptions options = {});
  TCell NextShot(const TKnownBoard& board) override;

  // The probability of a ship cell in each cell (index CellIndex), as worked
  // out for the last shot; 0 on known cells.
  const std::array<double, BoardCells>& Chances() const { return chance_; }

 private:
  struct TFleetSet {
    TPrior prior;
    std::vector<TWeightedFleet> fleets;
    double draws = 0;  // every draw made for this game, dead or alive
  };
  void Update(const TKnownBoard& board);
  void Refill(TFleetSet& set, const TFleetConstraints& constraints);
  TCell Fallback(const TKnownBoard& board);

  TBotRandom random_;
  THardOptions options_;
  bool started_ = false;
  TKnownBoard last_;
  TFleetSet generator_{TPrior::Generator, {}, 0};
  TFleetSet uniform_{TPrior::Uniform, {}, 0};
  std::array<double, BoardCells> chance_{};
};

}  // namespace bot
