// The hard level.
//
// The fleets of the sample are kept from shot to shot: a fleet from the
// posterior of the last board that also agrees with the new board is a
// fleet from the new posterior, so a new observation only removes those
// that contradict it. The chains then add the fleets of their new steps.
#include "HardStrategy.h"

#include <algorithm>

#include "EasyStrategy.h"
#include "NormalStrategy.h"

namespace bot {

THardStrategy::THardStrategy(std::uint64_t seed, THardOptions options)
    : random_(seed), options_(options), chains_(options.chains, options.generatorShare) {}

bool THardStrategy::Update(const TKnownBoard& board) {
  const bool continues = started_ && (last_.Hits() & ~board.Hits()) == 0 && (last_.Water() & ~board.Water()) == 0;
  const TFleetConstraints constraints(board);
  if (!continues) {
    chains_.Reset();
    fleets_.clear();
  } else if (!(board == last_)) {
    std::erase_if(fleets_, [&](TCellMask f) { return !constraints.Admits(f); });
  }
  started_ = true;
  last_ = board;
  TFleetSampler sampler(options_.generatorShare > 0 ? TPrior::Generator : TPrior::Uniform, constraints);
  const bool found = chains_.Run(constraints, sampler, random_, options_.stepsPerMove, fleets_);
  if (fleets_.size() > static_cast<std::size_t>(options_.keptFleets))
    fleets_.erase(fleets_.begin(), fleets_.end() - options_.keptFleets);
  return found || !fleets_.empty();
}

TCell THardStrategy::Fallback(const TKnownBoard& board) {
  if (const TCellMask target = TargetCells(board)) return RandomCellOf(target, random_);
  const TCellMask open = board.Unknown() & ~Grow8(board.Hits());
  return RandomCellOf(open ? open : board.Unknown(), random_);
}

TCell THardStrategy::NextShot(const TKnownBoard& board) {
  const TCellMask unknown = board.Unknown();
  chance_.fill(0);
  if (!unknown) return TCell{};
  if (!Update(board) || fleets_.empty()) return Fallback(board);

  std::array<int, BoardCells> count{};
  for (const TCellMask f : fleets_)
    for (TCellMask m = f & unknown; m; m &= m - 1) ++count[static_cast<std::size_t>(LowestCell(m))];
  int best = -1;
  TCellMask bestCells = 0;
  for (TCellMask m = unknown; m; m &= m - 1) {
    const int i = LowestCell(m);
    const int n = count[static_cast<std::size_t>(i)];
    chance_[static_cast<std::size_t>(i)] = static_cast<double>(n) / static_cast<double>(fleets_.size());
    if (n > best) {
      best = n;
      bestCells = CellBit(i);
    } else if (n == best) {
      bestCells |= CellBit(i);
    }
  }
  return RandomCellOf(bestCells, random_);
}

}  // namespace bot
