// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The shared pools of prior fleets.
//
// Generator fleets follow the generator step by step: the four-cell ship on
// one of its 140 places, each three- and two-cell ship a random orientation
// and start, then a scan in the generator's order to the first start whose
// end cells are free, and one-cell ships redrawn until they land on a free
// cell; a scan that finds no room starts the fleet again, as the generator
// does. The draws use the hard level's own random source, never the
// generator's seeds, so a pool cannot hold a fleet because of its seed.
//
// Uniform fleets: the free places of a ship are found with shifts of the
// busy mask (a vertical place of length L starting at bit i holds bits
// i..i+L-1, a horizontal one bits i, i+10, ..., i+10(L-1)), one of them is
// drawn uniformly, and the weight multiplies by their number. A labelled
// arrangement of the ten ships is then drawn with a chance of 1 / weight,
// so keeping draws in proportion to their weight makes every labelled
// arrangement, and so every legal fleet, equally likely. The pool is twice
// as many draws resampled systematically down to its size.
#include "FleetPool.h"

#include "Placements.h"

namespace bot {

namespace {

constexpr TCellMask StartsMask(int len, bool horizontal) {
  TCellMask m = 0;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      if ((horizontal ? x : y) <= BoardSize + 1 - len) m |= CellBit(x, y);
  return m;
}

constexpr TCellMask kVerticalStarts[5] = {0, StartsMask(1, false), StartsMask(2, false), StartsMask(3, false),
                                          StartsMask(4, false)};
constexpr TCellMask kHorizontalStarts[5] = {0, StartsMask(1, true), StartsMask(2, true), StartsMask(3, true),
                                            StartsMask(4, true)};

// The index of the n-th (from 0) set bit of a 64-bit word that has more
// than n of them.
int SelectBit(std::uint64_t w, int n) {
  for (; n > 0; --n) w &= w - 1;
  return __builtin_ctzll(w);
}

int SelectCell(TCellMask m, int n) {
  const auto lo = static_cast<std::uint64_t>(m);
  const int inLo = __builtin_popcountll(lo);
  if (n < inLo) return SelectBit(lo, n);
  return 64 + SelectBit(static_cast<std::uint64_t>(m >> 64), n - inLo);
}

TCellMask ShipAt(int start, int len, bool horizontal) {
  TCellMask cells = 0;
  for (int k = 0; k < len; ++k) cells |= CellBit(start + (horizontal ? BoardSize * k : k));
  return cells;
}

}  // namespace

TCellMask DrawGeneratorFleet(TBotRandom& random) {
  const TPlacements& table = TPlacements::Get();
  for (;;) {
    const auto fours = table.Of(4);
    const TPlacement& first = fours[static_cast<std::size_t>(random.Below(static_cast<int>(fours.size())))];
    TCellMask fleet = first.cells;
    TCellMask busy = first.halo;
    bool room = true;
    for (int s = 1; s < ShipCount && room; ++s) {
      const int len = ShipLengths[static_cast<std::size_t>(s)];
      if (len == 1) {
        if (!(AllCells & ~busy)) {
          room = false;
          break;
        }
        int cell = random.Below(BoardCells);
        while (busy & CellBit(cell)) cell = random.Below(BoardCells);
        fleet |= CellBit(cell);
        busy |= table.Of(1)[static_cast<std::size_t>(cell)].halo;
        continue;
      }
      const auto places = table.Of(len);
      const int starts = TPlacements::Starts(len) * BoardSize;
      const int base = random.Below(2) == 1 ? starts : 0;
      int t = random.Below(starts);
      int tries = 0;
      while (places[static_cast<std::size_t>(base + t)].ends & busy) {
        if (++tries == starts) break;
        if (++t == starts) t = 0;
      }
      if (tries == starts) {
        room = false;
        break;
      }
      fleet |= places[static_cast<std::size_t>(base + t)].cells;
      busy |= places[static_cast<std::size_t>(base + t)].halo;
    }
    if (room) return fleet;
  }
}

TCellMask DrawUniformCandidate(TBotRandom& random, double& weight) {
  TCellMask fleet = 0;
  TCellMask busy = 0;
  weight = 1;
  for (const int len : ShipLengths) {
    TCellMask blockedV = busy, blockedH = busy;
    for (int k = 1; k < len; ++k) {
      blockedV |= busy >> k;
      blockedH |= busy >> (BoardSize * k);
    }
    const TCellMask freeV = kVerticalStarts[len] & ~blockedV;
    const TCellMask freeH = len == 1 ? TCellMask{0} : kHorizontalStarts[len] & ~blockedH;
    const int nV = CountCells(freeV);
    const int n = nV + CountCells(freeH);
    if (n == 0) {
      weight = 0;
      return 0;
    }
    const int pick = random.Below(n);
    const bool horizontal = pick >= nV;
    const int start = horizontal ? SelectCell(freeH, pick - nV) : SelectCell(freeV, pick);
    const TCellMask ship = ShipAt(start, len, horizontal);
    fleet |= ship;
    busy |= Grow8(ship);
    weight *= n;
  }
  return fleet;
}

TFleetPool::TFleetPool(std::size_t generatorFleets, std::size_t uniformFleets, std::uint64_t seed) {
  TBotRandom random(seed);
  generator_.resize(generatorFleets);
  for (TCellMask& f : generator_) f = DrawGeneratorFleet(random);

  const std::size_t drawn = 2 * uniformFleets;
  std::vector<TCellMask> candidates(drawn);
  std::vector<double> weights(drawn);
  double total = 0;
  for (std::size_t i = 0; i < drawn; ++i) {
    candidates[i] = DrawUniformCandidate(random, weights[i]);
    total += weights[i];
  }
  // Systematic resampling keeps the draws in their random order.
  uniform_.reserve(uniformFleets);
  if (total > 0 && uniformFleets > 0) {
    const double step = total / static_cast<double>(uniformFleets);
    double next = random.Unit() * step;
    double running = 0;
    for (std::size_t i = 0; i < drawn && uniform_.size() < uniformFleets; ++i) {
      running += weights[i];
      while (running > next && uniform_.size() < uniformFleets) {
        uniform_.push_back(candidates[i]);
        next += step;
      }
    }
  }
  // Duplicates of a heavy draw sit side by side; spread them, so that any
  // prefix of the pool is a fair sample.
  for (std::size_t i = uniform_.size(); i > 1; --i)
    std::swap(uniform_[i - 1], uniform_[static_cast<std::size_t>(random.Below(static_cast<int>(i)))]);
}

const TFleetPool& TFleetPool::Shared() {
  static const TFleetPool pool(GeneratorFleets, UniformFleets, 0x5EA5B0A7F1EE7ull);
  return pool;
}

}  // namespace bot
