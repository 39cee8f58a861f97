// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-bot: the computer player from the command line. It plays a game
// against any copy of the game on the LAN, as host or as joiner:
//
//   velmora-bot --host [--port P] [--level L] [--pace MS] [--seed S] [--timeout S] [--rounds N]
//   velmora-bot --join ADDRESS [--port P] [--level L] [--pace MS] [--seed S] [--timeout S] [--rounds N]
//
// printing one event a line (SEED s first: the seed of its fleet and shots,
// fresh each run unless --seed gives it, so that any game can be replayed;
// then LISTENING port or CONNECTED, LINE chat line, FIRE x y MISS|HIT|SUNK|REFUSED
// and WIN after the winning shot's SUNK, FAIR when the other side is Velmora
// too and both play fair, which --plain turns off; REVEAL AWAITED when a fair
// round is lost on the board and the winner's fleet is still to be checked; BROKEN when the
// connection to such a copy broke and the game waits, RESUMED when it goes
// on) and at
// the end RESULT WIN|LOST|NONE shots N; --pace is the pause before each shot
// (default a random 500..1000 ms). With --rounds N it plays N rounds on the
// one connection, offering each next one once a round has a winner: it
// prints RESULT WIN|LOST after each round before the last, and ROUND k as
// round k begins. It also measures the shooting levels in
// memory (bot_evaluate.h):
//
//   velmora-bot --evaluate GAMES --level easy|normal|hard
//               --fleets generator|uniform --seed S [--threads N]
//
// Exit status 0, or 1 when a game went wrong (reported on stderr), 2 on a
// bad command line.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "ComputerPlayer.h"
#include "Cp1251.h"
#include "Levels.h"
#include "ShotLines.h"
#include "SignalWatch.h"
#include "bot_evaluate.h"

namespace {

enum class TMode { None, Evaluate, Host, Join };

struct TOptions {
  TMode mode = TMode::None;
  // Measuring (--evaluate and the --hard-* tuning); its seed is the seed below.
  TEvaluation evaluation;
  bot::TBotLevel level = bot::TBotLevel::Normal;
  std::optional<std::uint64_t> seed;  // none: a fresh one for a game
  // Playing.
  std::string address;
  std::uint32_t port = 38517;
  long paceMs = -1;  // -1: a human pace
  long timeoutS = 600;
  long rounds = 1;
  bool plain = false;  // only the original protocol: no fair play
  bool fairOnly = false;  // only a fair game may start
};

void Usage() {
  std::fprintf(stderr,
               "usage: velmora-bot (--host | --join ADDRESS) [--port P] [--level easy|normal|hard]\n"
               "                   [--pace MS] [--seed S] [--timeout S] [--rounds N] [--plain] [--fair-only]\n"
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
    if (arg == "--plain") {
      o.plain = true;
      continue;
    }
    if (arg == "--fair-only") {
      o.fairOnly = true;
      continue;
    }
    if (!hasValue) return bad("needs a value");
    ++i;
    if (arg == "--evaluate") {
      if (!ParseNumber(value, 1, 100000000, n)) return bad("expects a number of games, 1 or more");
      o.mode = TMode::Evaluate;
      o.evaluation.Games = n;
    } else if (arg == "--level") {
      const auto level = bot::ParseLevel(value);
      if (!level) return bad("expects easy, normal or hard");
      o.level = *level;
      haveLevel = true;
    } else if (arg == "--fleets") {
      if (value == "generator")
        o.evaluation.Fleets = TFleetKind::Generator;
      else if (value == "uniform")
        o.evaluation.Fleets = TFleetKind::Uniform;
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
    } else if (arg == "--rounds") {
      if (!ParseNumber(value, 1, 1000, n)) return bad("expects 1..1000 rounds");
      o.rounds = n;
    } else if (arg == "--timeout") {
      if (!ParseNumber(value, 1, 86400, n)) return bad("expects 1..86400 seconds");
      o.timeoutS = n;
    } else if (arg == "--threads") {
      if (!ParseNumber(value, 1, 64, n)) return bad("expects 1..64");
      o.evaluation.Threads = static_cast<int>(n);
    } else if (arg == "--hard-chains") {
      if (!ParseNumber(value, 1, 1000, n)) return bad("expects 1..1000");
      o.evaluation.Hard.chains = static_cast<int>(n);
    } else if (arg == "--hard-steps") {
      if (!ParseNumber(value, 1, 10000000, n)) return bad("expects 1..10000000");
      o.evaluation.Hard.stepsPerMove = static_cast<int>(n);
    } else if (arg == "--hard-kept") {
      if (!ParseNumber(value, 1, 10000000, n)) return bad("expects 1..10000000");
      o.evaluation.Hard.keptFleets = static_cast<int>(n);
    } else if (arg == "--hard-counted") {
      if (!ParseNumber(value, 1, 10000000, n)) return bad("expects 1..10000000");
      o.evaluation.Hard.countedFleets = static_cast<int>(n);
    } else if (arg == "--hard-threshold") {
      if (!ParseNumber(value, 1, 10000000, n)) return bad("expects 1..10000000");
      o.evaluation.Hard.poolThreshold = static_cast<int>(n);
    } else if (arg == "--hard-look-cells") {
      if (!ParseNumber(value, 0, 100, n)) return bad("expects 0..100");
      o.evaluation.Hard.lookCells = static_cast<int>(n);
    } else if (arg == "--hard-look-fleets") {
      if (!ParseNumber(value, 1, 10000000, n)) return bad("expects 1..10000000");
      o.evaluation.Hard.lookFleets = static_cast<int>(n);
    } else if (arg == "--hard-share") {
      const std::string s(value);
      char* end = nullptr;
      const double v = std::strtod(s.c_str(), &end);
      if (s.empty() || *end != '\0' || !(v >= 0 && v <= 1)) return bad("expects 0..1");
      o.evaluation.Hard.generatorShare = v;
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
  o.evaluation.Level = o.level;
  if (o.seed) o.evaluation.Seed = *o.seed;
  return o;
}

// Prints one event line at once (the output is read by people and scripts).
void Print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The computer's lines for what its loop reports.
class TBotOutput : public players::TPlayerObserver {
 public:
  explicit TBotOutput(int rounds) : Rounds_(rounds) {}
  void OnListening(std::uint16_t port) override { Print("LISTENING " + std::to_string(port)); }
  void OnConnected() override { Print("CONNECTED"); }
  void OnChatLine(const std::string& line) override { Print("LINE " + Cp1251ToUtf8(line)); }
  void OnShot(int x, int y, TShotOutcome outcome) override {
    for (const std::string& line : players::ShotLines(x, y, outcome)) Print(line);
  }
  void OnRoundOver(int round, bool won) override {
    if (round < Rounds_) Print(won ? "RESULT WIN" : "RESULT LOST");  // the last one's comes at the end
  }
  void OnRound(int round) override { Print("ROUND " + std::to_string(round)); }
  void OnFairPlay() override { Print("FAIR"); }
  void OnRevealAwaited() override { Print("REVEAL AWAITED"); }
  void OnBroken() override { Print("BROKEN"); }
  void OnResumed() override { Print("RESUMED"); }

 private:
  int Rounds_;
};

// One game against another copy, until it is over, the other side leaves,
// the time runs out, or a signal asks to leave.
int Play(const TOptions& o, players::TSignalWatch& signals) {
  TBotOutput output(static_cast<int>(o.rounds));
  players::TComputerOptions options;
  options.Level = o.level;
  options.Seed = o.seed;
  if (o.paceMs >= 0) options.PaceMin = options.PaceMax = std::chrono::milliseconds(o.paceMs);
  if (o.paceMs == 0) options.StartDelay = std::chrono::milliseconds(0);
  options.LeaveAtEnd = true;  // the last game is over: tell the other side and go
  options.Rounds = static_cast<int>(o.rounds);
  options.Observer = &output;
  options.FairPlay = !o.plain;
  options.FairOnly = o.fairOnly;
  players::TComputerPlayer player(options);
  Print("SEED " + std::to_string(player.Seed()));
  const bool ready = o.mode == TMode::Host ? player.Host(o.port)
                                           : player.Join(o.address, static_cast<std::uint16_t>(o.port & 0xFFFFu));
  if (!ready) {
    Print(o.mode == TMode::Host ? "FAILED host" : "FAILED join");
    return 1;
  }
  // Nothing wakes this thread until the game ends, the time runs out or a signal comes.
  signals.Start([&player](int) { player.Interrupt(); });
  player.WaitFinished(std::chrono::seconds(o.timeoutS));
  signals.Stop();  // the player goes at the end of this function
  if (!player.Finished()) {
    player.Stop();
    Print(signals.Signal() != 0 ? "SIGNAL " + std::to_string(signals.Signal()) : "TIMEOUT");
  }
  player.Leave();  // EXIT to the other side when still connected
  const players::TPlayerResult result = player.Result();
  Print(std::string("RESULT ") +
        (result == players::TPlayerResult::Won ? "WIN" : result == players::TPlayerResult::Lost ? "LOST" : "NONE") +
        " shots " + std::to_string(player.Shots()));
  signals.RaiseAgain();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<TOptions> options = ParseOptions(argc, argv);
  if (!options) {
    Usage();
    return 2;
  }
  switch (options->mode) {
    case TMode::Evaluate: return Evaluate(options->evaluation);
    case TMode::Host:
    case TMode::Join:
    {
      players::TSignalWatch signals;  // before the player's threads
      return Play(*options, signals);
    }
    case TMode::None: break;
  }
  Usage();
  return 2;
}
