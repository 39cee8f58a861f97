// The hard level.
//
// The fleets drawn for one game are kept from shot to shot: a new
// observation only removes those that contradict it, and the survivors stay
// a weighted sample of the narrower posterior with unchanged weights. New
// draws, made against the board as it now stands, top the sample up.
#include "HardStrategy.h"

#include <algorithm>

#include "EasyStrategy.h"
#include "NormalStrategy.h"

namespace bot {

THardStrategy::THardStrategy(std::uint64_t seed, THardOptions options) : random_(seed), options_(options) {}

void THardStrategy::Refill(TFleetSet& set, const TFleetConstraints& constraints) {
  TFleetSampler sampler(set.prior, constraints);
  for (int n = 0; n < options_.maxDrawsPerMove && static_cast<int>(set.fleets.size()) < options_.targetFleets;
       ++n) {
    const TWeightedFleet f = sampler.Draw(random_);
    set.draws += 1;
    if (f.weight > 0) set.fleets.push_back(f);
  }
}

void THardStrategy::Update(const TKnownBoard& board) {
  const bool continues = started_ && (last_.Hits() & ~board.Hits()) == 0 && (last_.Water() & ~board.Water()) == 0;
  if (!continues) {
    generator_.fleets.clear();
    generator_.draws = 0;
    uniform_.fleets.clear();
    uniform_.draws = 0;
  }
  started_ = true;
  const TFleetConstraints constraints(board);
  for (TFleetSet* set : {&generator_, &uniform_}) {
    const double share = set->prior == TPrior::Generator ? options_.generatorShare : 1 - options_.generatorShare;
    if (share <= 0) continue;
    if (continues && !(board == last_))
      std::erase_if(set->fleets, [&](const TWeightedFleet& f) { return !constraints.Admits(f.cells); });
    Refill(*set, constraints);
  }
  last_ = board;
}

TCell THardStrategy::Fallback(const TKnownBoard& board) {
  if (const TCellMask target = TargetCells(board)) return RandomCellOf(target, random_);
  const TCellMask open = board.Unknown() & ~Grow8(board.Hits());
  return RandomCellOf(open ? open : board.Unknown(), random_);
}

TCell THardStrategy::NextShot(const TKnownBoard& board) {
  const TCellMask unknown = board.Unknown();
  if (!unknown) return TCell{};
  Update(board);

  chance_.fill(0);
  double total = 0;
  for (const TFleetSet* set : {&generator_, &uniform_}) {
    const double share = set->prior == TPrior::Generator ? options_.generatorShare : 1 - options_.generatorShare;
    if (share <= 0 || set->draws == 0) continue;
    const double scale = share / set->draws;
    for (const TWeightedFleet& f : set->fleets) {
      const double w = f.weight * scale;
      total += w;
      for (TCellMask m = f.cells & unknown; m; m &= m - 1) chance_[static_cast<std::size_t>(LowestCell(m))] += w;
    }
  }
  if (total <= 0) return Fallback(board);
  for (double& c : chance_) c /= total;

  double best = -1;
  TCellMask bestCells = 0;
  for (TCellMask m = unknown; m; m &= m - 1) {
    const int i = LowestCell(m);
    const double c = chance_[static_cast<std::size_t>(i)];
    if (c > best + 1e-12) {
      best = c;
      bestCells = CellBit(i);
    } else if (c >= best - 1e-12) {
      bestCells |= CellBit(i);
    }
  }
  return RandomCellOf(bestCells, random_);
}

}  // namespace bot
