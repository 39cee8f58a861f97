// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Metropolis-Hastings over fleets.
//
// A step either moves one ship or two. Moving one ship: take it off the
// board and put it back at a place drawn uniformly among all places where
// the fleet again agrees with the board (the others staying). Moving two:
// one of them holds hits of a ship afloat, the other has another length;
// both come off and go back at a pair of places drawn uniformly among the
// pairs that agree with the board, which lets a group of hits pass from a
// ship of one length to one of another. Both proposals are symmetric: the
// set of places to draw from is the same seen from the old fleet and from
// the new one. So accepting the new fleet with probability
// min(1, prior(new) / prior(old)) leaves the prior conditioned on the board
// invariant. Ships on sunk groups cannot move and are left alone.
#include "FleetChains.h"

#include <algorithm>

namespace bot {

namespace {
const TPlacement& Place(int slot, int placement) {
  return TPlacements::Get().Of(ShipLengths[static_cast<std::size_t>(slot)])[static_cast<std::size_t>(placement)];
}
int SlotLength(int slot) { return ShipLengths[static_cast<std::size_t>(slot)]; }
}  // namespace

TFleetChains::TFleetChains(int chains, double generatorShare)
    : chains_(static_cast<std::size_t>(chains)), generatorShare_(generatorShare) {}

void TFleetChains::Reset() {
  for (TChain& ch : chains_) ch.alive = false;
}

double TFleetChains::Prior(const TFleetSlots& slots) const {
  double p = 0;
  if (generatorShare_ > 0) p += generatorShare_ * GeneratorChance(slots);
  if (generatorShare_ < 1) p += (1 - generatorShare_) * 288.0 / UniformOrderedFleets;
  return p;
}

void TFleetChains::Propose(TChain& chain, const TFleetSlots& slots, TBotRandom& random) {
  const double p = Prior(slots);
  if (p <= 0) return;
  if (p < chain.prior && random.Unit() * chain.prior >= p) return;
  chain.slots = slots;
  chain.cells = CellsOfFleet(slots);
  chain.prior = p;
}

void TFleetChains::SingleMove(TChain& chain, const TFleetConstraints& c, const TFleetSampler& sampler,
                              TBotRandom& random) {
  const int i = random.Below(ShipCount);
  const TPlacement& old = Place(i, chain.slots[static_cast<std::size_t>(i)]);
  if (!(old.cells & ~c.sunk)) return;  // a sunk ship stays
  TCellMask busy = 0;
  for (int s = 0; s < ShipCount; ++s)
    if (s != i) busy |= Place(s, chain.slots[static_cast<std::size_t>(s)]).halo;
  const TCellMask covered = old.cells & c.hits;
  buffer_.clear();
  for (const int p : sampler.Candidates(SlotLength(i))) {
    const TPlacement& pl = Place(i, p);
    if (!(pl.cells & busy) && (pl.cells & c.hits) == covered) buffer_.push_back(p);
  }
  if (buffer_.size() < 2) return;
  TFleetSlots next = chain.slots;
  next[static_cast<std::size_t>(i)] = buffer_[static_cast<std::size_t>(random.Below(static_cast<int>(buffer_.size())))];
  if (next[static_cast<std::size_t>(i)] != chain.slots[static_cast<std::size_t>(i)]) Propose(chain, next, random);
}

void TFleetChains::PairMove(TChain& chain, int i, const TFleetConstraints& c, const TFleetSampler& sampler,
                            TBotRandom& random) {
  const int j = random.Below(ShipCount);
  if (SlotLength(j) == SlotLength(i)) return;
  const TPlacement& oldJ = Place(j, chain.slots[static_cast<std::size_t>(j)]);
  if (!(oldJ.cells & ~c.sunk)) return;
  const TPlacement& oldI = Place(i, chain.slots[static_cast<std::size_t>(i)]);
  TCellMask busy = 0;
  for (int s = 0; s < ShipCount; ++s)
    if (s != i && s != j) busy |= Place(s, chain.slots[static_cast<std::size_t>(s)]).halo;
  const TCellMask need = (oldI.cells | oldJ.cells) & c.hits;

  // Places of each ship that hold only hits the two held; those holding none
  // go to the end of the list, after `split`.
  auto collect = [&](int slot, std::vector<int>& out) {
    out.clear();
    std::size_t front = 0;
    for (const int p : sampler.Candidates(SlotLength(slot))) {
      const TPlacement& pl = Place(slot, p);
      if (pl.cells & busy) continue;
      const TCellMask cover = pl.cells & c.hits;
      if (cover & ~need) continue;
      out.push_back(p);
      if (cover) std::swap(out[front++], out.back());
    }
    return front;
  };
  const std::size_t frontI = collect(i, buffer_);
  const std::size_t frontJ = collect(j, bufferB_);

  pairs_.clear();
  auto tryPair = [&](int a, int b) {
    const TPlacement& pa = Place(i, a);
    const TPlacement& pb = Place(j, b);
    if (pa.cells & pb.halo) return;
    const TCellMask ca = pa.cells & c.hits, cb = pb.cells & c.hits;
    if ((ca & cb) || (ca | cb) != need) return;
    pairs_.emplace_back(a, b);
  };
  // At least one of the two holds hits (need is not empty).
  for (std::size_t x = 0; x < frontI; ++x)
    for (const int b : bufferB_) tryPair(buffer_[x], b);
  for (std::size_t x = frontI; x < buffer_.size(); ++x)
    for (std::size_t y = 0; y < frontJ; ++y) tryPair(buffer_[x], bufferB_[y]);
  if (pairs_.size() < 2) return;
  const auto& pick = pairs_[static_cast<std::size_t>(random.Below(static_cast<int>(pairs_.size())))];
  TFleetSlots next = chain.slots;
  next[static_cast<std::size_t>(i)] = pick.first;
  next[static_cast<std::size_t>(j)] = pick.second;
  if (next != chain.slots) Propose(chain, next, random);
}

bool TFleetChains::Run(const TFleetConstraints& constraints, TFleetSampler& sampler, TBotRandom& random, int steps,
                       std::vector<TCellMask>& samples, const std::vector<TCellMask>& starts) {
  std::vector<int> alive;
  for (std::size_t k = 0; k < chains_.size(); ++k) {
    TChain& ch = chains_[k];
    if (ch.alive && !constraints.Admits(ch.cells)) ch.alive = false;
    if (!ch.alive && !starts.empty()) {
      const TCellMask f = starts[static_cast<std::size_t>(random.Below(static_cast<int>(starts.size())))];
      if (const auto slots = SplitFleet(f)) {
        ch.slots = *slots;
        ch.cells = f;
        ch.prior = Prior(*slots);
        ch.alive = ch.prior > 0;
        ch.burnIn = 0;
      }
    }
    if (ch.alive) alive.push_back(static_cast<int>(k));
  }
  if (alive.empty()) {
    // Fresh starts: draws from the sampler agree with the board; they are
    // not yet from the right distribution, so their chains burn in first.
    int found = 0;
    for (int attempt = 0; attempt < 400 && found < static_cast<int>(chains_.size()); ++attempt) {
      const TWeightedFleet f = sampler.Draw(random);
      if (f.weight <= 0) continue;
      TChain& ch = chains_[static_cast<std::size_t>(found++)];
      ch.slots = f.slots;
      ch.cells = f.cells;
      ch.prior = Prior(f.slots);
      ch.alive = ch.prior > 0;
      ch.burnIn = std::min(40, steps / static_cast<int>(chains_.size()) / 2);
      if (ch.alive) alive.push_back(found - 1);
    }
    if (alive.empty()) return false;
  }
  for (TChain& ch : chains_) {
    if (ch.alive) continue;
    ch = chains_[static_cast<std::size_t>(alive[static_cast<std::size_t>(random.Below(static_cast<int>(alive.size())))])];
  }

  const TCellMask openHits = constraints.hits & ~constraints.sunk;
  const int perChain = std::max(1, steps / static_cast<int>(chains_.size()));
  for (TChain& ch : chains_) {
    for (int n = 0; n < perChain; ++n) {
      int holder = -1;
      if (openHits && random.Below(2) == 0) {
        // A ship holding hits afloat, for a move of two.
        int count = 0;
        for (int s = 0; s < ShipCount; ++s)
          if ((Place(s, ch.slots[static_cast<std::size_t>(s)]).cells & openHits) && random.Below(++count) == 0)
            holder = s;
      }
      if (holder >= 0)
        PairMove(ch, holder, constraints, sampler, random);
      else
        SingleMove(ch, constraints, sampler, random);
      if (ch.burnIn > 0)
        --ch.burnIn;
      else
        samples.push_back(ch.cells);
    }
  }
  return true;
}

}  // namespace bot
