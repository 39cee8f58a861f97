// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Computer player speed: the time to choose one shot for each level on
// mid-game boards (taken from real games after 0, 15, 30 and 45 shots), and
// the time of a whole game of the hard level with the time per shot, and
// the one-off building of the hard level's shared pools of prior fleets.
//
// A fresh strategy meets each board, which for the hard level is its worst
// case: it must draw its whole sample of fleets for that board at once. In a
// game it keeps the survivors from shot to shot (see BM_HardGame).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Fleet.h"
#include "FleetPool.h"
#include "GameSim.h"
#include "KnownBoard.h"
#include "ShotRules.h"
#include "Shots.h"  // DeadCells
#include "Levels.h"
#include "Strategy.h"

namespace {

std::vector<bot::TKnownBoard> Boards(int shots) {
  std::vector<bot::TKnownBoard> boards;
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    TGameMap map{};
    GenerateFleet(map, seed);
    auto shooter = bot::MakeStrategy(bot::TBotLevel::Normal, seed);
    for (int n = 0; n < shots && ::DeadCells(map) < FleetCells; ++n) {
      const bot::TCell c = shooter->NextShot(bot::TKnownBoard::FromOpened(map));
      bot::ShootAt(map, c.x, c.y);
    }
    boards.push_back(bot::TKnownBoard::FromOpened(map));
  }
  return boards;
}

void BM_NextShot(benchmark::State& state) {
  const auto level = static_cast<bot::TBotLevel>(state.range(0));
  const std::vector<bot::TKnownBoard> boards = Boards(static_cast<int>(state.range(1)));
  std::size_t i = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    auto strategy = bot::MakeStrategy(level, seed++);
    benchmark::DoNotOptimize(strategy->NextShot(boards[i++ % boards.size()]));
  }
  state.SetLabel(std::string(bot::LevelName(level)));
}
BENCHMARK(BM_NextShot)
    ->ArgsProduct({{static_cast<long>(bot::TBotLevel::Easy), static_cast<long>(bot::TBotLevel::Normal),
                    static_cast<long>(bot::TBotLevel::Hard)},
                   {0, 15, 30, 45}})
    ->Unit(benchmark::kMicrosecond);

void BM_HardGame(benchmark::State& state) {
  std::uint64_t seed = 1;
  double shots = 0;
  for (auto _ : state) {
    TGameMap map{};
    GenerateFleet(map, seed);
    auto strategy = bot::MakeStrategy(bot::TBotLevel::Hard, seed++);
    shots += bot::PlayGame(*strategy, map).shots;
  }
  state.counters["shots"] = benchmark::Counter(shots, benchmark::Counter::kAvgIterations);
  // Seconds per shot: the rate of shots, inverted.
  state.counters["s_per_shot"] = benchmark::Counter(shots, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HardGame)->Unit(benchmark::kMillisecond);

// What the first hard strategy of a process pays in its constructor.
void BM_FleetPoolBuild(benchmark::State& state) {
  std::uint64_t seed = 1;
  for (auto _ : state) {
    const bot::TFleetPool pool(bot::TFleetPool::GeneratorFleets, bot::TFleetPool::UniformFleets, seed++);
    benchmark::DoNotOptimize(pool.Generator().data());
  }
}
BENCHMARK(BM_FleetPoolBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
