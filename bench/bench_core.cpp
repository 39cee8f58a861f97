// Core speed: fleet generation, text blocks, the MAP block.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <mutex>

#include "Fleet.h"
#include "GameState.h"
#include "Protocol.h"
#include "TextBlock.h"

static void BM_GenerateFleet(benchmark::State& state) {
  std::uint64_t seed = 1;
  for (auto _ : state) {
    std::lock_guard<std::mutex> lock(MapLock);
    ClearMaps(OwnMap, EnemyMap);
    GenerateFleet(OwnMap, seed++);
    benchmark::DoNotOptimize(OwnMap);
  }
}
BENCHMARK(BM_GenerateFleet);

static void BM_GenerateFleetFromClock(benchmark::State& state) {
  for (auto _ : state) {
    ClearMaps(OwnMap, EnemyMap);
    GenerateFleet(OwnMap);
    benchmark::DoNotOptimize(OwnMap);
  }
}
BENCHMARK(BM_GenerateFleetFromClock);

static void BM_TextBlockRoundTrip(benchmark::State& state) {
  const std::string line(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    TBlock block = TextToBlock(line);
    benchmark::DoNotOptimize(block);
    std::string back = BlockToText(block);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(BM_TextBlockRoundTrip)->Arg(10)->Arg(255)->Arg(300);

static void BM_BuildMapBlock(benchmark::State& state) {
  ClearMaps(OwnMap, EnemyMap);
  GenerateFleet(OwnMap, 3);
  for (auto _ : state) {
    TBlock block = MapPayload(OwnMap.Cells);
    benchmark::DoNotOptimize(block);
  }
}
BENCHMARK(BM_BuildMapBlock);
