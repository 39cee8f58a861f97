// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-peer: a copy of the game without windows, playing through the
// game session. It hosts or joins, places a fleet, presses Start, fires
// (automatically or from a small script), chats, takes the chat-log lines as
// the game window's timer does, and prints one line per event. It is the second copy in the
// two-process tests, and an opponent a person can play against. A hosting
// peer announces its game on the LAN while it waits, as the program does (the
// tests run it inside a private network namespace).
//
// Output (UTF-8, one event a line):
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
//   BOARD own|enemy <100 digits>          the cells at the end, x-major
//   RESULT WIN|LOST|NONE
//
// Script commands (one a line; '#' starts a comment): start, auto,
// fire <x> <y>, chat <text>, sleep <ms>, exit. A command waits until it can
// run: fire waits for the own turn in a started game.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Cp1251.h"
#include "Session.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct TOptions {
  bool host = false;
  std::string address;
  std::uint32_t port = 38517;
  std::string name = "Peer";
  std::uint64_t seed = 1;
  std::uint64_t fireSeed = 1;
  bool autoFire = false;
  std::string script;
  std::vector<std::string> chat;
  int startDelayMs = 0;
  int timeoutS = 120;
  int tickMs = 100;
};

void Print(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// ---- the hooks the game window would install -------------------------------

std::mutex WakeMutex;
std::condition_variable WakeCv;
std::atomic<bool> WakeRequested{false};
std::atomic<bool> Won{false};
// SIGTERM, SIGHUP or SIGINT received; the main loop leaves within one tick.
std::atomic<int> EndingSignal{0};

void OnSignal(int signal) { EndingSignal = signal; }

void OnWake() {
  WakeRequested = true;
  { std::lock_guard<std::mutex> lock(WakeMutex); }
  WakeCv.notify_all();
}

void OnVictory() { Won = true; }

// Waits for the next tick, or less when the network thread asks for one.
void WaitForTick(std::chrono::milliseconds tick) {
  std::unique_lock<std::mutex> lock(WakeMutex);
  WakeCv.wait_for(lock, tick, [] { return WakeRequested.load(); });
  WakeRequested = false;
}

std::string Cells(const TGameMap& map) {
  std::string s;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y) s += static_cast<char>('0' + map.Cell(x, y));
  return s;
}

// ---- one copy of the game without its windows ------------------------------

class TPeer {
 public:
  explicit TPeer(const TOptions& options)
      : Options(options), FireRandom(options.fireSeed), Session({nullptr, &OnVictory, &OnWake}), S(Session.State) {}

  int Run() {
    if (!Connect()) return 1;
    LoadScript();
    const auto deadline = Clock::now() + std::chrono::seconds(Options.timeoutS);
    while (!Finished) {
      if (Clock::now() > deadline) {
        Print("TIMEOUT");
        Leave();
        break;
      }
      if (EndingSignal.load() != 0) {  // logout, shutdown or Ctrl+C: leave like Cancel
        Print("SIGNAL " + std::to_string(EndingSignal.load()));
        Leave();
        break;
      }
      Tick();
      if (!Finished) Act();
      if (!Finished) WaitForTick(std::chrono::milliseconds(Options.tickMs));
    }
    Session.CloseConnections();
    std::lock_guard<std::mutex> lock(S.MapLock);
    Print("BOARD own " + Cells(S.OwnMap));
    Print("BOARD enemy " + Cells(S.EnemyMap));
    Print(std::string("RESULT ") + (Won ? "WIN" : Lost ? "LOST" : "NONE"));
    return 0;
  }

 private:
  bool Connect() {
    S.PlayerName = Utf8ToCp1251(Options.name);
    S.Port = Options.port;
    Session.BeginGame();
    if (Options.host) {
      if (!Session.StartServer()) {
        Print("FAILED host");
        return false;
      }
      Print("LISTENING " + std::to_string(Session.ListeningPort()));
    } else {
      S.PeerAddress = Options.address;
      if (!Session.ConnectToServer()) {
        Print("FAILED join");
        return false;
      }
      Print("CONNECTED");
      ConnectedAt = Clock::now();
      Joined = true;
    }
    return true;
  }

  void LoadScript() {
    if (Options.script.empty()) return;
    std::ifstream in(Options.script);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      Script.push_back(line);
    }
  }

  // What the game window's timer does, plus noticing the end of the game.
  void Tick() {
    Session.TakeChatLine([this](const std::string& text) {
      Print("LINE " + Cp1251ToUtf8(text));
      ++LinesTaken;
    });
    if (Session.GameStarted() && !AnnouncedStart) {
      AnnouncedStart = true;
      Print("GAMESTARTED");
    }
    if (Session.OwnBoardNeedsRedraw()) ReportIncomingShots();
    if (!Lost) Lost = Session.GameEnd() == TGameEnd::Lost;
    if (Lost && !AnnouncedLoss) {
      AnnouncedLoss = true;
      Print("LOST");
    }
    // The host's joiner has been announced (greeting line and name line).
    if (Options.host && !Joined && LinesTaken >= 2 && Session.Connected()) {
      Joined = true;
      ConnectedAt = Clock::now();
    }
    // The other side is gone and every line it left has been taken.
    if (Joined && Session.ConnectionEnded()) {
      Finished = true;
    }
  }

  void ReportIncomingShots() {
    std::vector<std::string> shots;
    {
      std::lock_guard<std::mutex> lock(S.MapLock);
      for (int x = 1; x <= BoardSize; ++x) {
        for (int y = 1; y <= BoardSize; ++y) {
          if (!S.OwnMap.Opened[x][y] || Seen[x][y]) continue;
          Seen[x][y] = true;
          shots.push_back("INCOMING " + std::to_string(x) + " " + std::to_string(y) +
                          (S.OwnMap.Cell(x, y) == sbsDead ? " HIT" : " MISS"));
        }
      }
    }
    // At most one shot lands between two ticks of a real game; should more,
    // the board cannot tell their order, and they print in board order.
    for (const auto& s : shots) Print(s);
  }

  void Act() {
    if (!Joined || !Session.Connected()) return;
    if (Won) {
      Leave();  // the game is over: tell the opponent and go
      return;
    }
    if (!Script.empty()) {
      RunScriptStep();
      return;
    }
    if (!Started && Clock::now() - ConnectedAt >= std::chrono::milliseconds(Options.startDelayMs)) {
      PressStart();
      for (const auto& line : Options.chat) SendChat(line);
      return;
    }
    if (Options.autoFire && CanFire()) FireAt(PickCell());
  }

  void RunScriptStep() {
    std::istringstream in(Script.front());
    std::string command;
    in >> command;
    if (command == "start") {
      PressStart();
    } else if (command == "auto") {
      Options.autoFire = true;
    } else if (command == "fire") {
      if (!CanFire()) return;  // waits for its turn
      int x = 0, y = 0;
      in >> x >> y;
      FireAt({x, y});
    } else if (command == "chat") {
      std::string text;
      std::getline(in >> std::ws, text);
      SendChat(text);
    } else if (command == "sleep") {
      int ms = 0;
      in >> ms;
      if (SleepUntil == Clock::time_point{}) SleepUntil = Clock::now() + std::chrono::milliseconds(ms);
      if (Clock::now() < SleepUntil) return;
      SleepUntil = {};
    } else if (command == "exit") {
      Leave();
    } else {
      Print("BADSCRIPT " + Script.front());
    }
    Script.pop_front();
  }

  // The Start button: generate, send the fleet, start if the opponent is ready.
  void PressStart() {
    Session.Generate(Options.seed);
    const TActionOutcome outcome = Session.PressStart();
    for (const std::string& line : outcome.Lines) Print("LOCAL " + Cp1251ToUtf8(line));
    if (!outcome.Sent) return;
    Started = true;
    Print("START");
  }

  void SendChat(const std::string& text) {
    for (const std::string& line : Session.SendChat(Utf8ToCp1251(text)).Lines) Print("LOCAL " + Cp1251ToUtf8(line));
  }

  bool CanFire() const { return Session.MayFire() && !Won; }

  std::pair<int, int> PickCell() {
    std::vector<std::pair<int, int>> free;
    {
      std::lock_guard<std::mutex> lock(S.MapLock);
      for (int x = 1; x <= BoardSize; ++x)
        for (int y = 1; y <= BoardSize; ++y)
          if (!S.EnemyMap.Opened[x][y]) free.push_back({x, y});
    }
    if (free.empty()) return {1, 1};
    return free[std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(FireRandom)];
  }

  void FireAt(std::pair<int, int> cell) {
    const auto [x, y] = cell;
    const std::string where = "FIRE " + std::to_string(x) + " " + std::to_string(y);
    // On the 20th hit the victory hook runs before the shot returns.
    switch (Session.Fire(x, y)) {
      case TShotOutcome::Miss:
        Print(where + " MISS");
        break;
      case TShotOutcome::Hit:
        Print(where + " HIT");
        break;
      case TShotOutcome::Sunk:
        Print(where + " SUNK");
        break;
      case TShotOutcome::Won:
        Print(where + " SUNK");
        Print("WIN");
        break;
      default:
        Print(where + " REFUSED");
        break;
    }
  }

  // The Cancel button: EXIT, then close.
  void Leave() {
    Session.Leave();
    Print("EXIT");
    Finished = true;
  }

  TOptions Options;
  std::mt19937_64 FireRandom;
  TSession Session;
  TGameState& S;
  std::deque<std::string> Script;
  bool Joined = false;
  bool Started = false;
  bool Finished = false;
  bool Lost = false;
  bool AnnouncedLoss = false;
  bool AnnouncedStart = false;
  int LinesTaken = 0;
  bool Seen[BoardSize + 2][BoardSize + 2] = {};
  Clock::time_point ConnectedAt{};
  Clock::time_point SleepUntil{};
};

[[noreturn]] void Usage() {
  std::fputs(
      "usage: velmora-peer (--host | --join ADDR) [--port N] [--name NAME] [--seed N]\n"
      "                    [--fire-seed N] [--auto] [--script FILE] [--chat TEXT]...\n"
      "                    [--start-delay MS] [--timeout S] [--tick MS]\n",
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
    } else {
      Usage();
    }
  }
  if (!roleGiven) Usage();
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const TOptions options = ParseOptions(argc, argv);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) std::signal(signal, &OnSignal);
  TPeer peer(options);
  const int code = peer.Run();
  if (const int signal = EndingSignal.load(); signal != 0) {
    // Ended by the signal, as the usual status says, once the peer was told.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return code;
}
