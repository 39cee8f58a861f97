// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-peer: a copy of the game without windows, playing through the
// headless player's loop. It hosts or joins, places a fleet, presses Start,
// fires (at random cells not known yet, the easy level, or from a small
// script), chats, takes the chat-log lines as the game window's timer does,
// and prints one line per event. It is the second copy in the two-process
// tests, and an opponent a person can play against. A hosting peer announces
// its game on the LAN while it waits, as the program does (the tests run it
// inside a private network namespace).
//
// Without --seed or --fire-seed it draws fresh ones, so that every run plays
// a new game; the first line tells the seeds used, to replay one.
//
// Output (UTF-8, one event a line):
//   SEED <fleet> <fire>     the seeds of this run (--seed and --fire-seed replay it)
//   LISTENING <port>        the host listens (useful with --port 0)
//   CONNECTED               the join succeeded (greeting and name sent)
//   LINE <text>             a line the network thread posted to the chat log
//   LOCAL <text>            a line the game window itself writes (Start, chat echo)
//   START | GAMESTARTED     Start pressed | both fleets exchanged
//   FIRE <x> <y> HIT|SUNK|MISS|REFUSED    the own shot and its outcome
//   INCOMING <x> <y> HIT|MISS             the opponent's shot at the own fleet
//   WIN | LOST              the 20th hit, on either side
//   TIMEOUT | EXIT          the time ran out | this side left (sent EXIT)
//   SIGNAL <n>              SIGTERM, SIGHUP or SIGINT came: this side leaves (EXIT)
//   ROUND <k>               round k (2, 3, ...) of the connection begins (--rounds)
//   FAIR                    the other side is Velmora too: both play fair (not with --plain)
//   REVEAL AWAITED          (fair) lost on the board: the loss stands once the winner's
//                           fleet is shown and checked; RESULT WIN when it is not shown
//                           within 30 s, before the winner leaves or offers another round
//   BROKEN | RESUMED        (between two copies of Velmora) the connection broke and the
//                           game waits for it | it came back and the game goes on
//   BOARD own|enemy <100 digits>          the cells at the end, x-major
//   RESULT WIN|LOST|NONE    at the end; with --rounds N also after each round
//                           before the last, as it is decided
//   BADSCRIPT <line>        a script line that is no command, when reached
//
// Script commands (one a line; '#' starts a comment): start, auto,
// fire <x> <y>, chat <text>, sleep <ms>, exit. A command waits until it can
// run: fire waits for the own turn in a started game.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "BotRandom.h"
#include "Cp1251.h"
#include "PlayerLoop.h"
#include "PlayerScript.h"
#include "ShotLines.h"
#include "SignalWatch.h"

namespace {

using Clock = std::chrono::steady_clock;

struct TOptions {
  bool host = false;
  std::string address;
  std::uint32_t port = 38517;
  std::string name = "Peer";
  std::optional<std::uint64_t> seed;      // none: a fresh one
  std::optional<std::uint64_t> fireSeed;  // none: a fresh one
  bool autoFire = false;
  std::string script;
  std::vector<std::string> chat;
  int startDelayMs = 0;
  int timeoutS = 120;
  int tickMs = 100;
  int rounds = 1;  // rounds played on the connection, each next one offered
  bool plain = false;  // only the original protocol: no fair play
  bool fairOnly = false;  // only a fair game may start
};

void Print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Cells(const TGameMap& map) {
  std::string s;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y) s += static_cast<char>('0' + map.Cell(x, y));
  return s;
}

std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// The peer's lines for what the loop reports.
class TPeerOutput : public players::TPlayerObserver {
 public:
  explicit TPeerOutput(int rounds) : Rounds_(rounds) {}
  void OnListening(std::uint16_t port) override { Print("LISTENING " + std::to_string(port)); }
  void OnConnected() override { Print("CONNECTED"); }
  void OnChatLine(const std::string& line) override { Print("LINE " + Cp1251ToUtf8(line)); }
  void OnLocalLine(const std::string& line) override { Print("LOCAL " + Cp1251ToUtf8(line)); }
  void OnStart() override { Print("START"); }
  void OnGameStarted() override { Print("GAMESTARTED"); }
  void OnShot(int x, int y, TShotOutcome outcome) override {
    for (const std::string& line : players::ShotLines(x, y, outcome)) Print(line);
  }
  void OnIncoming(int x, int y, bool hit) override { Print("INCOMING " + At(x, y) + (hit ? " HIT" : " MISS")); }
  void OnLost() override { Print("LOST"); }
  void OnRoundOver(int round, bool won) override {
    if (round < Rounds_) Print(won ? "RESULT WIN" : "RESULT LOST");  // the last one's comes at the end
  }
  void OnRound(int round) override { Print("ROUND " + std::to_string(round)); }
  void OnFairPlay() override { Print("FAIR"); }
  void OnRevealAwaited() override { Print("REVEAL AWAITED"); }
  void OnBroken() override { Print("BROKEN"); }
  void OnResumed() override { Print("RESUMED"); }
  void OnLeave() override { Print("EXIT"); }
  void OnBadStep(const std::string& line) override { Print("BADSCRIPT " + line); }

 private:
  int Rounds_;
};

// One game, from the connection to the boards at its end.
int Play(const TOptions& o, std::uint64_t fleetSeed, std::uint64_t fireSeed, players::TSignalWatch& signals) {
  players::TPlayerOptions p;
  p.Name = Utf8ToCp1251(o.name);
  p.Level = bot::TBotLevel::Easy;  // a random cell not known yet
  p.ShotSeed = fireSeed;
  p.AutoFire = o.autoFire;
  p.FleetSeed = fleetSeed;
  p.StartDelay = std::chrono::milliseconds(o.startDelayMs);
  // One shot a tick, as a person would see them land.
  p.PaceMin = p.PaceMax = std::chrono::milliseconds(o.tickMs);
  for (const std::string& line : o.chat) p.ChatAfterStart.push_back(Utf8ToCp1251(line));
  if (!o.script.empty()) {
    std::ifstream in(o.script);
    p.Script = players::ReadScript(in);
  }
  p.LeaveWhenWon = true;  // the last game is over: tell the opponent and go
  p.Rounds = o.rounds;
  p.FairPlay = !o.plain;
  p.FairOnly = o.fairOnly;

  TPeerOutput output(o.rounds);
  players::TPlayerLoop loop(std::move(p), &output);
  if (o.host ? !loop.Host(o.port) : !loop.Join(o.address, static_cast<std::uint16_t>(o.port & 0xFFFFu))) {
    Print(o.host ? "FAILED host" : "FAILED join");
    return 1;
  }
  // A signal ends the wait below at once; nothing wakes meanwhile.
  signals.Start([&loop](int) { loop.Interrupt(); });
  loop.Play();
  loop.WaitFinished(std::chrono::seconds(o.timeoutS));
  signals.Stop();  // the loop goes at the end of this function
  if (!loop.Finished()) {
    loop.Stop();
    // Logout, shutdown or Ctrl+C, or the time ran out: leave like Cancel.
    const int signal = signals.Signal();
    Print(signal != 0 ? "SIGNAL " + std::to_string(signal) : "TIMEOUT");
    loop.Leave();
  }
  loop.Close();
  const players::TBoards boards = loop.Boards();
  Print("BOARD own " + Cells(boards.Own));
  Print("BOARD enemy " + Cells(boards.Enemy));
  const players::TPlayerResult result = loop.Result();
  Print(std::string("RESULT ") + (result == players::TPlayerResult::Won    ? "WIN"
                                  : result == players::TPlayerResult::Lost ? "LOST"
                                                                           : "NONE"));
  return 0;
}

[[noreturn]] void Usage() {
  std::fputs(
      "usage: velmora-peer (--host | --join ADDR) [--port N] [--name NAME] [--seed N]\n"
      "                    [--fire-seed N] [--auto] [--script FILE] [--chat TEXT]...\n"
      "                    [--start-delay MS] [--timeout S] [--tick MS] [--rounds N] [--plain]\n"
      "                    [--fair-only]\n",
      stderr);
  std::exit(2);
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions o;
  bool roleGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    auto number = [&]() -> std::uint64_t {
      const std::string v = value();
      char* end = nullptr;
      const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0') Usage();
      return n;
    };
    if (a == "--host") {
      o.host = true;
      roleGiven = true;
    } else if (a == "--join") {
      o.address = value();
      roleGiven = true;
    } else if (a == "--port") {
      o.port = static_cast<std::uint32_t>(number());
    } else if (a == "--name") {
      o.name = value();
    } else if (a == "--seed") {
      o.seed = number();
    } else if (a == "--fire-seed") {
      o.fireSeed = number();
    } else if (a == "--plain") {
      o.plain = true;
    } else if (a == "--fair-only") {
      o.fairOnly = true;
    } else if (a == "--auto") {
      o.autoFire = true;
    } else if (a == "--script") {
      o.script = value();
    } else if (a == "--chat") {
      o.chat.push_back(value());
    } else if (a == "--start-delay") {
      o.startDelayMs = static_cast<int>(number());
    } else if (a == "--timeout") {
      o.timeoutS = static_cast<int>(number());
    } else if (a == "--tick") {
      o.tickMs = static_cast<int>(number());
    } else if (a == "--rounds") {
      const std::uint64_t n = number();
      if (n < 1 || n > 1000) Usage();
      o.rounds = static_cast<int>(n);
    } else {
      Usage();
    }
  }
  if (!roleGiven) Usage();
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  players::TSignalWatch signals;  // before any thread
  const TOptions options = ParseOptions(argc, argv);
  const std::uint64_t fleetSeed = options.seed ? *options.seed : bot::FreshSeed();
  const std::uint64_t fireSeed = options.fireSeed ? *options.fireSeed : bot::FreshSeed();
  Print("SEED " + std::to_string(fleetSeed) + " " + std::to_string(fireSeed));
  const int code = Play(options, fleetSeed, fireSeed, signals);
  // Ended by the signal, as the usual status says, once the peer was told.
  signals.RaiseAgain();
  return code;
}
