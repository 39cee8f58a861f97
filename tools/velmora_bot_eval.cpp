// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-bot: the computer player from the command line. It plays a game
// against any copy of the game on the LAN, as host or as joiner:
//
//   velmora-bot --host [--port P] [--level L] [--pace MS] [--seed S] [--timeout S]
//   velmora-bot --join ADDRESS [--port P] [--level L] [--pace MS] [--seed S] [--timeout S]
//
// printing one event a line (LISTENING port, LINE chat line, FIRE x y outcome)
// and at the end RESULT WIN|LOST|NONE; --pace is the pause before each shot
// (default a random 500..1000 ms). It also measures the shooting levels in
// memory:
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
#include <atomic>
#include <chrono>
#include <csignal>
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
#include "ComputerPlayer.h"
#include "Cp1251.h"
#include "Fleet.h"
#include "GameSim.h"
#include "HardStrategy.h"
#include "Levels.h"
#include "Strategy.h"
#include "UniformFleet.h"

namespace {

enum class TMode { None, Evaluate, Host, Join };
enum class TFleetKind { Generator, Uniform };

struct TOptions {
  TMode mode = TMode::None;
  long games = 0;
  bot::TBotLevel level = bot::TBotLevel::Normal;
  TFleetKind fleets = TFleetKind::Generator;
  std::uint64_t seed = 1;
  int threads = 1;
  // Playing.
  std::string address;
  std::uint32_t port = 38517;
  long paceMs = -1;  // -1: a human pace
  long timeoutS = 600;
  // Tuning of the hard level, for measurements (--hard-*).
  bot::THardOptions hard;
};

void Usage() {
  std::fprintf(stderr,
               "usage: velmora-bot (--host | --join ADDRESS) [--port P] [--level easy|normal|hard]\n"
               "                   [--pace MS] [--seed S] [--timeout S]\n"
               "       velmora-bot --evaluate GAMES --level easy|normal|hard --fleets generator|uniform\n"
               "                   --seed S [--threads N]\n"
               "       hard-level tuning: --hard-chains N --hard-steps N --hard-kept N --hard-share X\n"
               "                          --hard-counted N --hard-threshold N --hard-look-cells N --hard-look-fleets N\n");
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
    if (arg == "--host") {
      o.mode = TMode::Host;
      continue;
    }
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
    } else if (arg == "--join") {
      o.mode = TMode::Join;
      o.address = std::string(value);
    } else if (arg == "--port") {
      if (!ParseNumber(value, 0, 4294967295L, n)) return bad("expects 0..4294967295");
      o.port = static_cast<std::uint32_t>(n);
    } else if (arg == "--pace") {
      if (!ParseNumber(value, 0, 60000, n)) return bad("expects 0..60000 milliseconds");
      o.paceMs = n;
    } else if (arg == "--timeout") {
      if (!ParseNumber(value, 1, 86400, n)) return bad("expects 1..86400 seconds");
      o.timeoutS = n;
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
    } else if (arg == "--hard-counted") {
      if (!ParseNumber(value, 1, 10000000, n)) return bad("expects 1..10000000");
      o.hard.countedFleets = static_cast<int>(n);
    } else if (arg == "--hard-threshold") {
      if (!ParseNumber(value, 1, 10000000, n)) return bad("expects 1..10000000");
      o.hard.poolThreshold = static_cast<int>(n);
    } else if (arg == "--hard-look-cells") {
      if (!ParseNumber(value, 0, 100, n)) return bad("expects 0..100");
      o.hard.lookCells = static_cast<int>(n);
    } else if (arg == "--hard-look-fleets") {
      if (!ParseNumber(value, 1, 10000000, n)) return bad("expects 1..10000000");
      o.hard.lookFleets = static_cast<int>(n);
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

// Prints one event line at once (the output is read by people and scripts).
void Print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

const char* OutcomeWord(TShotOutcome outcome) {
  switch (outcome) {
    case TShotOutcome::Miss: return "MISS";
    case TShotOutcome::Hit: return "HIT";
    case TShotOutcome::Sunk: return "SUNK";
    case TShotOutcome::Won: return "WIN";
    default: return "REFUSED";
  }
}

std::atomic<int> EndingSignal{0};
void OnSignal(int signal) { EndingSignal = signal; }

// One game against another copy, until it is over, the other side leaves,
// the time runs out, or a signal asks to leave.
int Play(const TOptions& o) {
  bot::TComputerOptions options;
  options.Level = o.level;
  options.Seed = o.seed;
  if (o.paceMs >= 0) options.PaceMin = options.PaceMax = std::chrono::milliseconds(o.paceMs);
  if (o.paceMs == 0) options.StartDelay = std::chrono::milliseconds(0);
  options.OnLine = [](const std::string& line) { Print("LINE " + Cp1251ToUtf8(line)); };
  options.OnShot = [](int x, int y, TShotOutcome outcome) {
    Print("FIRE " + std::to_string(x) + " " + std::to_string(y) + " " + OutcomeWord(outcome));
  };
  bot::TComputerPlayer player(options);
  if (o.mode == TMode::Host) {
    if (!player.Host(o.port)) {
      Print("FAILED host");
      return 1;
    }
    Print("LISTENING " + std::to_string(player.ListeningPort()));
  } else {
    if (!player.Join(o.address, static_cast<std::uint16_t>(o.port & 0xFFFFu))) {
      Print("FAILED join");
      return 1;
    }
    Print("CONNECTED");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutS);
  while (!player.Finished() && EndingSignal.load() == 0 && std::chrono::steady_clock::now() < deadline)
    player.WaitFinished(std::chrono::milliseconds(100));
  if (!player.Finished()) Print(EndingSignal.load() != 0 ? "SIGNAL " + std::to_string(EndingSignal.load()) : "TIMEOUT");
  player.Stop();  // EXIT to the other side when still connected
  const bot::TComputerResult result = player.Result();
  Print(std::string("RESULT ") +
        (result == bot::TComputerResult::Won ? "WIN" : result == bot::TComputerResult::Lost ? "LOST" : "NONE") +
        " shots " + std::to_string(player.Shots()));
  if (const int signal = EndingSignal.load(); signal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return 0;
}

int main(int argc, char** argv) {
  const std::optional<TOptions> options = ParseOptions(argc, argv);
  if (!options) {
    Usage();
    return 2;
  }
  switch (options->mode) {
    case TMode::Evaluate: return Evaluate(*options);
    case TMode::Host:
    case TMode::Join:
      for (const int signal : {SIGTERM, SIGHUP, SIGINT}) std::signal(signal, &OnSignal);
      return Play(*options);
    case TMode::None: break;
  }
  Usage();
  return 2;
}
