// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory measurement of the shooting levels.
#include "bot_evaluate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BotRandom.h"
#include "Fleet.h"
#include "GameSim.h"
#include "Levels.h"
#include "UniformFleet.h"

namespace {

// Plays many games in memory and prints the mean number of shots, its standard error and the time
// per move. Evaluate deals the game numbers out to threads and PlayOne plays one game. Mix derives
// separate seeds from the base seed and the game number, stream 1 for the fleet and 2 for the
// strategy, so neither seed depends on which thread plays the game.
std::uint64_t Mix(std::uint64_t seed, std::uint64_t i, std::uint64_t stream) {
  bot::TBotRandom r(seed ^ (i * 0x9E3779B97F4A7C15ull) ^ (stream << 56));
  return r();
}

struct TGameResult {
  int shots = 0;
  int moves = 0;
  double seconds = 0;
  std::string fault;
};

TGameResult PlayOne(const TEvaluation& o, long i) {
  const auto index = static_cast<std::uint64_t>(i);
  TGameMap map{};
  if (o.Fleets == TFleetKind::Generator) {
    GenerateFleet(map, Mix(o.Seed, index, 1));
  } else {
    bot::TBotRandom r(Mix(o.Seed, index, 1));
    bot::PutFleet(bot::DrawUniformFleet(r), map);
  }
  const std::uint64_t strategySeed = Mix(o.Seed, index, 2);
  std::unique_ptr<bot::TStrategy> strategy = o.Level == bot::TBotLevel::Hard
                                                 ? std::make_unique<bot::THardStrategy>(strategySeed, o.Hard)
                                                 : bot::MakeStrategy(o.Level, strategySeed);
  const bot::TGameRecord rec = bot::PlayGame(*strategy, map);
  TGameResult res{rec.shots, rec.shots, rec.moveSeconds, rec.fault};
  // A fault reported by the game itself takes precedence over this one.
  if (res.fault.empty() && !rec.finished) res.fault = "not finished in 100 shots";
  return res;
}

}  // namespace

int Evaluate(const TEvaluation& o) {
  std::vector<TGameResult> results(static_cast<std::size_t>(o.Games));
  {
    std::vector<std::jthread> workers;  // joined at the end of this block
    for (int t = 0; t < o.Threads; ++t) {
      workers.emplace_back([&, t] {
        // With 3 threads, thread 1 plays games 1, 4, 7 and so on. No two threads write the same
        // element and the vector is already at full size, so no lock is needed.
        for (long i = t; i < o.Games; i += o.Threads) results[static_cast<std::size_t>(i)] = PlayOne(o, i);
      });
    }
  }

  double sum = 0, sumSq = 0, seconds = 0;
  long moves = 0;
  int faults = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const TGameResult& r = results[i];
    if (!r.fault.empty()) {
      ++faults;
      std::fprintf(stderr, "game %zu: %s\n", i, r.fault.c_str());
    }
    // A faulted game still counts in the averages.
    sum += r.shots;
    sumSq += static_cast<double>(r.shots) * r.shots;
    seconds += r.seconds;
    moves += r.moves;
  }
  const double g = static_cast<double>(o.Games);
  const double mean = sum / g;
  // Sample variance from the running sums: games of 40 and 50 shots give (4100 - 2 * 45 * 45) / 1
  // = 50, hence a standard error of 5. Rounding can push it just below zero, so it is clamped
  // before the root.
  const double var = o.Games > 1 ? (sumSq - g * mean * mean) / (g - 1) : 0;
  const double se = std::sqrt(std::max(var, 0.0) / g);
  const double ms = moves ? 1000 * seconds / static_cast<double>(moves) : 0;
  std::printf("mean %.2f se %.2f ms_per_move %.2f games %ld\n", mean, se, ms, o.Games);
  return faults ? 1 : 0;
}

