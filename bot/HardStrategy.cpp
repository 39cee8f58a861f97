// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The hard level.
//
// Early in a game the posterior is read off the shared pools of prior
// fleets: the fleets of a pool that agree with the board are an exact
// sample of that prior conditioned on the board, and the share of a pool
// that survives is the chance of the board under that prior, which weighs
// the two priors against each other. Each shot only removes the fleets it
// contradicts. Once few fleets survive (every hit and miss thins them),
// Markov chains take over, started from the survivors: a chain started from
// a sample of the distribution it keeps invariant needs no burn-in, so its
// fleets are a sample of the posterior from the first step, and its steps
// only add variety. The fleets of the chains are kept from shot to shot in
// the same way, and a chain whose fleet a shot contradicts restarts from one
// of the kept fleets.
#include "HardStrategy.h"

#include <algorithm>

#include "EasyStrategy.h"
#include "FleetPool.h"
#include "NormalStrategy.h"

namespace bot {

THardStrategy::THardStrategy(std::uint64_t seed, THardOptions options)
    : random_(seed), options_(options), chains_(options.chains, options.generatorShare) {
  TFleetPool::Shared();
}

void THardStrategy::Restart() {
  chains_.Reset();
  phase_ = TPhase::Pool;
  fresh_ = true;
  generator_.clear();
  uniform_.clear();
  fleets_.clear();
}

void THardStrategy::FilterPool(const TFleetConstraints& c) {
  auto keep = [&](const std::vector<TCellMask>& from, std::vector<TCellMask>& to, bool wanted) {
    if (!wanted) return;
    to.clear();
    for (const TCellMask f : from)
      if (c.Admits(f)) to.push_back(f);
  };
  const TFleetPool& pool = TFleetPool::Shared();
  if (fresh_) {
    keep(pool.Generator(), generator_, options_.generatorShare > 0);
    keep(pool.Uniform(), uniform_, options_.generatorShare < 1);
    fresh_ = false;
  } else {
    std::erase_if(generator_, [&](TCellMask f) { return !c.Admits(f); });
    std::erase_if(uniform_, [&](TCellMask f) { return !c.Admits(f); });
  }
}

// Chances from the pools; false when the pools are too thin to trust.
bool THardStrategy::PoolChances(const TKnownBoard& board) {
  const TFleetPool& pool = TFleetPool::Shared();
  const std::vector<TCellMask>& gen = fresh_ ? pool.Generator() : generator_;
  const std::vector<TCellMask>& uni = fresh_ ? pool.Uniform() : uniform_;
  const double share = options_.generatorShare;
  const bool useGen = share > 0, useUni = share < 1;
  // Weight of one surviving fleet of each prior, in units of posterior mass.
  const double wG = useGen ? share / static_cast<double>(pool.Generator().size()) : 0;
  const double wU = useUni ? (1 - share) / static_cast<double>(pool.Uniform().size()) : 0;
  const double nG = useGen ? static_cast<double>(gen.size()) : 0;
  const double nU = useUni ? static_cast<double>(uni.size()) : 0;
  const double mass = nG * wG + nU * wU;
  const double squares = nG * wG * wG + nU * wU * wU;
  if (mass <= 0 || mass * mass / squares < options_.poolThreshold) return false;

  const TCellMask unknown = board.Unknown();
  auto count = [&](const std::vector<TCellMask>& fleets, std::array<int, BoardCells>& n) {
    const std::size_t used = std::min(fleets.size(), static_cast<std::size_t>(options_.countedFleets));
    for (std::size_t k = 0; k < used; ++k)
      for (TCellMask m = fleets[k] & unknown; m; m &= m - 1) ++n[static_cast<std::size_t>(LowestCell(m))];
    return static_cast<double>(used);
  };
  std::array<int, BoardCells> cG{}, cU{};
  const double usedG = nG > 0 ? count(gen, cG) : 0;
  const double usedU = nU > 0 ? count(uni, cU) : 0;
  // Each prior's share of the posterior, spread over the fleets counted.
  const double perG = usedG > 0 ? nG * wG / mass / usedG : 0;
  const double perU = usedU > 0 ? nU * wU / mass / usedU : 0;
  for (std::size_t i = 0; i < chance_.size(); ++i) chance_[i] = cG[i] * perG + cU[i] * perU;

  look_.clear();
  lookWeight_.clear();
  auto take = [&](const std::vector<TCellMask>& fleets, double n, double w) {
    const std::size_t used = std::min(fleets.size(), static_cast<std::size_t>(options_.lookFleets / 2));
    if (used == 0 || n <= 0) return;
    const double each = n * w / mass / static_cast<double>(used);
    look_.insert(look_.end(), fleets.begin(), fleets.begin() + static_cast<std::ptrdiff_t>(used));
    lookWeight_.insert(lookWeight_.end(), used, each);
  };
  take(gen, nG, wG);
  take(uni, nU, wU);
  return true;
}

// Leaves the pools: the chains' kept fleets start as the survivors, drawn
// in proportion to their weight.
void THardStrategy::EnterChains() {
  phase_ = TPhase::Chains;
  fleets_.clear();
  const TFleetPool& pool = TFleetPool::Shared();
  const double share = options_.generatorShare;
  const double wG = share > 0 ? share / static_cast<double>(pool.Generator().size()) : 0;
  const double wU = share < 1 ? (1 - share) / static_cast<double>(pool.Uniform().size()) : 0;
  const double massG = wG * static_cast<double>(generator_.size());
  const double massU = wU * static_cast<double>(uniform_.size());
  if (massG + massU > 0) {
    const int draws = options_.keptFleets / 2;
    for (int k = 0; k < draws; ++k) {
      const bool fromGen = random_.Unit() * (massG + massU) < massG;
      const std::vector<TCellMask>& from = fromGen ? generator_ : uniform_;
      fleets_.push_back(from[static_cast<std::size_t>(random_.Below(static_cast<int>(from.size())))]);
    }
  }
  generator_.clear();
  generator_.shrink_to_fit();
  uniform_.clear();
  uniform_.shrink_to_fit();
}

bool THardStrategy::ChainChances(const TKnownBoard& board, const TFleetConstraints& constraints) {
  TFleetSampler sampler(options_.generatorShare > 0 ? TPrior::Generator : TPrior::Uniform, constraints);
  const std::vector<TCellMask> starts = fleets_;
  const bool found = chains_.Run(constraints, sampler, random_, options_.stepsPerMove, fleets_, starts);
  if (fleets_.size() > static_cast<std::size_t>(options_.keptFleets))
    fleets_.erase(fleets_.begin(), fleets_.end() - options_.keptFleets);
  if (!found && fleets_.empty()) return false;

  const TCellMask unknown = board.Unknown();
  std::array<int, BoardCells> count{};
  for (const TCellMask f : fleets_)
    for (TCellMask m = f & unknown; m; m &= m - 1) ++count[static_cast<std::size_t>(LowestCell(m))];
  for (std::size_t i = 0; i < chance_.size(); ++i)
    chance_[i] = static_cast<double>(count[i]) / static_cast<double>(fleets_.size());

  const std::size_t used = std::min(fleets_.size(), static_cast<std::size_t>(options_.lookFleets));
  look_.assign(fleets_.end() - static_cast<std::ptrdiff_t>(used), fleets_.end());
  lookWeight_.assign(used, 1.0 / static_cast<double>(used));
  return true;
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

  const bool continues = started_ && (last_.Hits() & ~board.Hits()) == 0 && (last_.Water() & ~board.Water()) == 0;
  if (!continues) Restart();
  const bool changed = !continues || !(board == last_);
  started_ = true;
  last_ = board;
  const TFleetConstraints constraints(board);

  bool ready = false;
  if (phase_ == TPhase::Pool) {
    if (changed && board.Known()) FilterPool(constraints);
    ready = PoolChances(board);
    if (!ready) EnterChains();
  } else if (changed) {
    std::erase_if(fleets_, [&](TCellMask f) { return !constraints.Admits(f); });
  }
  if (!ready && !ChainChances(board, constraints)) return Fallback(board);
  return Choose(board);
}

// The hits expected from a shot at `cell` and the best shot after it: the
// chance of a hit at the cell, plus, over the outcomes (a miss, a hit, the
// sinking of each possible ship, which opens the water around it), the
// chance of the outcome times that of the likeliest cell after it.
double THardStrategy::TwoShotValue(const TKnownBoard& board, int cell) {
  struct TBranch {
    TCellMask ship = 0;  // the ship sunk; 0 for a miss or a hit
    TCellMask unknown = 0;
    std::array<double, BoardCells> mass{};
  };
  std::vector<TBranch> branches(2);  // miss, hit
  const TCellMask bit = CellBit(cell);
  const TCellMask unknownAfter = board.Unknown() & ~bit;
  branches[0].unknown = branches[1].unknown = unknownAfter;
  const TCellMask hitsAfter = board.Hits() | bit;
  for (std::size_t k = 0; k < look_.size(); ++k) {
    const TCellMask f = look_[k];
    TBranch* b = &branches[0];
    if (f & bit) {
      b = &branches[1];
      const TCellMask ship = Component(bit, f);
      if (!(ship & ~hitsAfter)) {
        auto it = std::find_if(branches.begin() + 2, branches.end(), [&](const TBranch& x) { return x.ship == ship; });
        if (it == branches.end()) {
          branches.push_back(TBranch{ship, unknownAfter & ~Grow8(ship), {}});
          it = branches.end() - 1;
        }
        b = &*it;
      }
    }
    const double w = lookWeight_[k];
    for (TCellMask m = f & b->unknown; m; m &= m - 1) b->mass[static_cast<std::size_t>(LowestCell(m))] += w;
  }
  double value = chance_[static_cast<std::size_t>(cell)];
  for (const TBranch& b : branches) value += *std::max_element(b.mass.begin(), b.mass.end());
  return value;
}

TCell THardStrategy::Choose(const TKnownBoard& board) {
  const TCellMask unknown = board.Unknown();
  if (options_.lookCells > 0 && !look_.empty()) {
    std::vector<int> cells;
    for (TCellMask m = unknown; m; m &= m - 1) cells.push_back(LowestCell(m));
    const std::size_t n = std::min(cells.size(), static_cast<std::size_t>(options_.lookCells));
    std::partial_sort(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(n), cells.end(), [&](int a, int b) {
      return chance_[static_cast<std::size_t>(a)] > chance_[static_cast<std::size_t>(b)];
    });
    if (chance_[static_cast<std::size_t>(cells[0])] < 1.0) {
      double best = -1;
      TCellMask bestCells = 0;
      for (std::size_t k = 0; k < n; ++k) {
        const double v = TwoShotValue(board, cells[k]);
        if (v > best + 1e-9) {
          best = v;
          bestCells = CellBit(cells[k]);
        } else if (v >= best - 1e-9) {
          bestCells |= CellBit(cells[k]);
        }
      }
      return RandomCellOf(bestCells, random_);
    }
  }

  double best = -1;
  TCellMask bestCells = 0;
  for (TCellMask m = unknown; m; m &= m - 1) {
    const int i = LowestCell(m);
    const double p = chance_[static_cast<std::size_t>(i)];
    if (p > best + 1e-12) {
      best = p;
      bestCells = CellBit(i);
    } else if (p >= best - 1e-12) {
      bestCells |= CellBit(i);
    }
  }
  return RandomCellOf(bestCells, random_);
}

}  // namespace bot
