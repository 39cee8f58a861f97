// velmora-bot: the computer player from the command line. For now it
// measures the shooting levels in memory:
//
//   velmora-bot --evaluate GAMES --level easy|normal|hard
//               --fleets generator|uniform --seed S [--threads N]
//
// plays GAMES games against fleets of that kind and ends with the line
//   mean M se E ms_per_move T games G
// (shots to sink every ship, hits included; se the standard error of the
// mean). Game i uses fleet and strategy seeds derived from S and i only, so
// the result does not depend on the number of threads; ms_per_move does.
// Exit status 0, or 1 when a game went wrong (reported on stderr), 2 on a
// bad command line.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BotRandom.h"
#include "Fleet.h"
#include "GameSim.h"
#include "HardStrategy.h"
#include "Strategy.h"
#include "UniformFleet.h"

namespace {

enum class TMode { None, Evaluate };
enum class TFleetKind { Generator, Uniform };

struct TOptions {
  TMode mode = TMode::None;
  long games = 0;
  bot::TBotLevel level = bot::TBotLevel::Normal;
  TFleetKind fleets = TFleetKind::Generator;
  std::uint64_t seed = 1;
  int threads = 1;
  // Tuning of the hard level, for measurements (--hard-*).
  bot::THardOptions hard;
};

void Usage() {
  std::fprintf(stderr,
               "usage: velmora-bot --evaluate GAMES --level easy|normal|hard --fleets generator|uniform\n"
               "                   --seed S [--threads N]\n"
               "       hard-level tuning: --hard-chains N --hard-steps N --hard-kept N --hard-share X\n");
}

bool ParseNumber(std::string_view text, long min, long max, long& out) {
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || errno != 0 || v < min || v > max) return false;
  out = v;
  return true;
}

// The options, or nothing (after a message) when the command line is wrong.
std::optional<TOptions> ParseOptions(int argc, char** argv) {
  TOptions o;
  bool haveLevel = false, haveFleets = false, haveSeed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string_view value = hasValue ? std::string_view(argv[i + 1]) : std::string_view();
    long n = 0;
    auto bad = [&](const char* what) {
      std::fprintf(stderr, "velmora-bot: %s: %s\n", std::string(arg).c_str(), what);
      return std::nullopt;
    };
    if (!hasValue) return bad("needs a value");
    ++i;
    if (arg == "--evaluate") {
      if (!ParseNumber(value, 1, 100000000, n)) return bad("expects a number of games, 1 or more");
      o.mode = TMode::Evaluate;
      o.games = n;
    } else if (arg == "--level") {
      const auto level = bot::ParseLevel(value);
      if (!level) return bad("expects easy, normal or hard");
      o.level = *level;
      haveLevel = true;
    } else if (arg == "--fleets") {
      if (value == "generator")
        o.fleets = TFleetKind::Generator;
      else if (value == "uniform")
        o.fleets = TFleetKind::Uniform;
      else
        return bad("expects generator or uniform");
      haveFleets = true;
    } else if (arg == "--seed") {
      const std::string s(value);
      char* end = nullptr;
      errno = 0;
      const unsigned long long v = std::strtoull(s.c_str(), &end, 10);
      if (s.empty() || s[0] == '-' || *end != '\0' || errno != 0) return bad("expects an unsigned number");
      o.seed = v;
      haveSeed = true;
    } else if (arg == "--threads") {
      if (!ParseNumber(value, 1, 64, n)) return bad("expects 1..64");
      o.threads = static_cast<int>(n);
    } else if (arg == "--hard-chains") {
      if (!ParseNumber(value, 1, 1000, n)) return bad("expects 1..1000");
      o.hard.chains = static_cast<int>(n);
    } else if (arg == "--hard-steps") {
      if (!ParseNumber(value, 1, 10000000, n)) return bad("expects 1..10000000");
      o.hard.stepsPerMove = static_cast<int>(n);
    } else if (arg == "--hard-kept") {
      if (!ParseNumber(value, 1, 10000000, n)) return bad("expects 1..10000000");
      o.hard.keptFleets = static_cast<int>(n);
    } else if (arg == "--hard-share") {
      const std::string s(value);
      char* end = nullptr;
      const double v = std::strtod(s.c_str(), &end);
      if (s.empty() || *end != '\0' || !(v >= 0 && v <= 1)) return bad("expects 0..1");
      o.hard.generatorShare = v;
    } else {
      std::fprintf(stderr, "velmora-bot: unknown option %s\n", std::string(arg).c_str());
      return std::nullopt;
    }
  }
  if (o.mode == TMode::Evaluate && !(haveLevel && haveFleets && haveSeed)) {
    std::fprintf(stderr, "velmora-bot: --evaluate needs --level, --fleets and --seed\n");
    return std::nullopt;
  }
  if (o.mode == TMode::None) return std::nullopt;
  return o;
}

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

TGameResult PlayOne(const TOptions& o, long i) {
  const auto index = static_cast<std::uint64_t>(i);
  TGameMap map{};
  if (o.fleets == TFleetKind::Generator) {
    GenerateFleet(map, Mix(o.seed, index, 1));
  } else {
    bot::TBotRandom r(Mix(o.seed, index, 1));
    bot::PutFleet(bot::DrawUniformFleet(r), map);
  }
  const std::uint64_t strategySeed = Mix(o.seed, index, 2);
  std::unique_ptr<bot::TStrategy> strategy = o.level == bot::TBotLevel::Hard
                                                 ? std::make_unique<bot::THardStrategy>(strategySeed, o.hard)
                                                 : bot::MakeStrategy(o.level, strategySeed);
  const bot::TGameRecord rec = bot::PlayGame(*strategy, map);
  TGameResult res{rec.shots, rec.shots, rec.moveSeconds, rec.fault};
  if (res.fault.empty() && !rec.finished) res.fault = "not finished in 100 shots";
  return res;
}

int Evaluate(const TOptions& o) {
  std::vector<TGameResult> results(static_cast<std::size_t>(o.games));
  std::vector<std::thread> workers;
  for (int t = 0; t < o.threads; ++t) {
    workers.emplace_back([&, t] {
      for (long i = t; i < o.games; i += o.threads) results[static_cast<std::size_t>(i)] = PlayOne(o, i);
    });
  }
  for (auto& w : workers) w.join();

  double sum = 0, sumSq = 0, seconds = 0;
  long moves = 0;
  int faults = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const TGameResult& r = results[i];
    if (!r.fault.empty()) {
      ++faults;
      std::fprintf(stderr, "game %zu: %s\n", i, r.fault.c_str());
    }
    sum += r.shots;
    sumSq += static_cast<double>(r.shots) * r.shots;
    seconds += r.seconds;
    moves += r.moves;
  }
  const double g = static_cast<double>(o.games);
  const double mean = sum / g;
  const double var = o.games > 1 ? (sumSq - g * mean * mean) / (g - 1) : 0;
  const double se = std::sqrt(std::max(var, 0.0) / g);
  const double ms = moves ? 1000 * seconds / static_cast<double>(moves) : 0;
  std::printf("mean %.2f se %.2f ms_per_move %.2f games %ld\n", mean, se, ms, o.games);
  return faults ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<TOptions> options = ParseOptions(argc, argv);
  if (!options) {
    Usage();
    return 2;
  }
  switch (options->mode) {
    case TMode::Evaluate: return Evaluate(*options);
    case TMode::None: break;
  }
  Usage();
  return 2;
}
