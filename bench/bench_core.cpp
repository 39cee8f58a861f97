// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the rules and the wire encoding: fleet generation, text blocks,
// the MAP block, and the decoder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>
#include <mutex>

#include "Fleet.h"
#include "Protocol.h"
#include "TextBlock.h"

// Times fleet generation, the conversion of text to blocks and back, the encoding of a fleet and
// the decoding of a long byte stream. The benchmarks share these two maps, which live as long as
// the process, so a fleet placed by one is still there for the next. Those that generate a fleet
// clear both maps first, while the decoder's encodes OwnMap as it finds it.
static TGameMap OwnMap{};
static TGameMap EnemyMap{};

static void BM_GenerateFleet(benchmark::State& state) {
  // Restarts at 1 whenever the library calls this function, so every run meets the same sequence
  // of fleets.
  std::uint64_t seed = 1;
  std::mutex mapLock;
  for (auto _ : state) {
    std::lock_guard<std::mutex> lock(mapLock);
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
  // Done before the timed loop and with a fixed seed, so that only the encoding is measured.
  ClearMaps(OwnMap, EnemyMap);
  GenerateFleet(OwnMap, 3);
  for (auto _ : state) {
    TBlock block = MapPayload(OwnMap.Cells);
    benchmark::DoNotOptimize(block);
  }
}
BENCHMARK(BM_BuildMapBlock);

// The receiving side's decoder over a whole game's bytes, in pieces as the
// transport may deliver them.
static void BM_DecodeGameStream(benchmark::State& state) {
  std::vector<std::uint8_t> bytes;
  auto put = [&bytes](const TBlock& b) { bytes.insert(bytes.end(), b.begin(), b.end()); };
  put(GreetingBlock());
  put(NameBlock("Peer"));
  put(CommandBlock("MAP"));
  put(MapPayload(OwnMap.Cells));
  for (int i = 0; i < 100; ++i) {
    put(CommandBlock("BOMB"));
    // The hundred shots differ: i = 0 gives (1, 1), i = 9 gives (10, 1), i = 10 gives (1, 2) and i
    // = 99 gives (10, 10).
    put(BombPayload(static_cast<std::uint8_t>(i % 10 + 1), static_cast<std::uint8_t>(i / 10 + 1)));
  }
  const std::size_t piece = static_cast<std::size_t>(state.range(0));
  std::vector<TMessage> messages;
  for (auto _ : state) {
    // The stream opens with the greeting, so each pass needs a decoder that is back in that phase.
    TWireDecoder decoder(TWireDecoder::TPhase::Greeting);
    messages.clear();
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      decoder.Feed(bytes.data() + at, std::min(piece, bytes.size() - at), messages);
    benchmark::DoNotOptimize(messages.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeGameStream)->Arg(256)->Arg(1460);
