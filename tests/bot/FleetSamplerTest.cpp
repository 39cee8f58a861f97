// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet samplers: uniform legal fleets, and the weighted draws the hard
// level reasons with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "FleetCheck.h"
#include "BotTestKit.h"
#include "FleetChains.h"
#include "FleetPool.h"
#include "FleetSampler.h"
#include "Levels.h"
#include "GeneratorModel.h"
#include "UniformFleet.h"

using namespace bot;

namespace {

TEST(UniformFleet, EveryDrawIsLegalAndTheCornersAreAlike) {
  TBotRandom random(2024);
  const int draws = 2000;
  int corner[4] = {0, 0, 0, 0};
  for (int n = 0; n < draws; ++n) {
    const TCellMask fleet = DrawUniformFleet(random);
    ASSERT_EQ(CheckFleet(bottest::FleetOf(fleet)), "") << "draw " << n;
    corner[0] += (fleet & CellBit(1, 1)) != 0;
    corner[1] += (fleet & CellBit(10, 1)) != 0;
    corner[2] += (fleet & CellBit(1, 10)) != 0;
    corner[3] += (fleet & CellBit(10, 10)) != 0;
  }
  // The four corners are alike under the board's symmetries; about 0.22 of
  // fleets hold each. A generous band, far outside chance at this size.
  for (const int c : corner) {
    EXPECT_GT(c, draws * 0.15);
    EXPECT_LT(c, draws * 0.30);
  }
}

// Cell frequencies of the weighted draws of both priors against direct
// samples of the same distribution: the generator itself, and the uniform
// sampler. A wrong scan order or step probability moves some cell by far
// more than the bound.
TEST(FleetSampler, WithNoObservationItMatchesItsPrior) {
  const TFleetConstraints none{TKnownBoard{}};
  TBotRandom random(7);
  for (const TPrior prior : {TPrior::Generator, TPrior::Uniform}) {
    TFleetSampler sampler(prior, none);
    double weighted[BoardCells] = {}, direct[BoardCells] = {};
    double total = 0;
    const int draws = 20000;
    for (int n = 0; n < draws; ++n) {
      const TWeightedFleet f = sampler.Draw(random);
      total += f.weight;
      const TCellMask d = prior == TPrior::Generator
                              ? bottest::CellsOf(bottest::GeneratedFleet(static_cast<std::uint64_t>(n) + 1000003))
                              : DrawUniformFleet(random);
      for (int i = 0; i < BoardCells; ++i) {
        if (f.cells & CellBit(i)) weighted[i] += f.weight;
        if (d & CellBit(i)) direct[i] += 1;
      }
    }
    // The weights are in units of the prior: their mean is the probability
    // of a fleet at all, 1.
    EXPECT_NEAR(total / draws, 1.0, 0.05) << static_cast<int>(prior);
    double worst = 0;
    for (int i = 0; i < BoardCells; ++i) worst = std::max(worst, std::abs(weighted[i] / total - direct[i] / draws));
    EXPECT_LT(worst, 0.035) << static_cast<int>(prior);
  }
}

// The generator's chance of a fleet, checked against the generator: over
// its own fleets, the mean of 1 / (chance * number of legal fleets) is the
// share of legal fleets it can make, 1, when every chance is right (about
// 0.01 of standard error here, so the band is wide and the seeds fixed).
TEST(GeneratorModel, ChancesOfGeneratedFleetsAddUp) {
  const double legalFleets = UniformOrderedFleets / 288.0;
  double sum = 0;
  const int fleets = 20000;
  for (int n = 0; n < fleets; ++n) {
    const TCellMask cells = bottest::CellsOf(bottest::GeneratedFleet(static_cast<std::uint64_t>(n) + 77));
    const auto slots = SplitFleet(cells);
    ASSERT_TRUE(slots.has_value());
    ASSERT_EQ(CellsOfFleet(*slots), cells);
    const double chance = GeneratorChance(*slots);
    ASSERT_GT(chance, 0);
    sum += 1 / (chance * legalFleets);
  }
  EXPECT_NEAR(sum / fleets, 1.0, 0.06);
}

// Mid-game boards: every draw with a weight, and every fleet the chains
// visit, is a legal fleet that agrees with the board.
TEST(FleetSampler, DrawsAgreeWithTheBoard) {
  for (const std::uint64_t seed : {5u, 17u, 23u}) {
    for (const int shots : {10, 25, 40}) {
      TGameMap map = bottest::GeneratedFleet(seed);
      auto shooter = MakeStrategy(TBotLevel::Normal, seed);
      bottest::PlayShots(*shooter, map, shots);
      const TKnownBoard board = TKnownBoard::FromOpened(map);
      const TFleetConstraints constraints(board);
      EXPECT_TRUE(constraints.Admits(bottest::CellsOf(map)));
      for (const TPrior prior : {TPrior::Generator, TPrior::Uniform}) {
        TFleetSampler sampler(prior, constraints);
        TBotRandom random(seed);
        int live = 0;
        for (int n = 0; n < 300; ++n) {
          const TWeightedFleet f = sampler.Draw(random);
          if (f.weight <= 0) continue;
          ++live;
          ASSERT_EQ(CheckFleet(bottest::FleetOf(f.cells)), "");
          ASSERT_TRUE(constraints.Admits(f.cells));
        }
        EXPECT_GT(live, 0) << "seed " << seed << " shots " << shots;
      }
      TFleetChains chains(4, 0.5);
      TFleetSampler sampler(TPrior::Generator, constraints);
      TBotRandom random(seed);
      std::vector<TCellMask> fleets;
      ASSERT_TRUE(chains.Run(constraints, sampler, random, 400, fleets));
      ASSERT_FALSE(fleets.empty());
      for (const TCellMask f : fleets) {
        ASSERT_EQ(CheckFleet(bottest::FleetOf(f)), "");
        ASSERT_TRUE(constraints.Admits(f));
      }
    }
  }
}

// The pools the hard level starts from: every fleet legal, and the cell
// frequencies of each pool against direct samples of its prior (the
// generator itself, and uniform fleets by rejection). A wrong scan order,
// a wrong orientation or a resampling that favours some draws moves some
// cell by far more than the bound.
TEST(FleetPool, FleetsAreLegalAndFollowTheirPriors) {
  const int fleets = 16000;
  const TFleetPool pool(fleets, fleets, 31);
  ASSERT_EQ(pool.Generator().size(), static_cast<std::size_t>(fleets));
  ASSERT_EQ(pool.Uniform().size(), static_cast<std::size_t>(fleets));
  TBotRandom random(32);
  double gen[BoardCells] = {}, uni[BoardCells] = {}, directGen[BoardCells] = {}, directUni[BoardCells] = {};
  for (int n = 0; n < fleets; ++n) {
    const TCellMask g = pool.Generator()[static_cast<std::size_t>(n)];
    const TCellMask u = pool.Uniform()[static_cast<std::size_t>(n)];
    ASSERT_EQ(CheckFleet(bottest::FleetOf(g)), "") << "generator fleet " << n;
    ASSERT_EQ(CheckFleet(bottest::FleetOf(u)), "") << "uniform fleet " << n;
    const TCellMask dg = bottest::CellsOf(bottest::GeneratedFleet(static_cast<std::uint64_t>(n) + 500009));
    const TCellMask du = DrawUniformFleet(random);
    for (int i = 0; i < BoardCells; ++i) {
      gen[i] += (g & CellBit(i)) != 0;
      uni[i] += (u & CellBit(i)) != 0;
      directGen[i] += (dg & CellBit(i)) != 0;
      directUni[i] += (du & CellBit(i)) != 0;
    }
  }
  double worstGen = 0, worstUni = 0;
  for (int i = 0; i < BoardCells; ++i) {
    worstGen = std::max(worstGen, std::abs(gen[i] - directGen[i]) / fleets);
    worstUni = std::max(worstUni, std::abs(uni[i] - directUni[i]) / fleets);
  }
  EXPECT_LT(worstGen, 0.03);
  EXPECT_LT(worstUni, 0.03);
}

}  // namespace
