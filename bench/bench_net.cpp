// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Networking speed over loopback: one shot, from Fire to ReceiveBomb applied
// on the other side, and one chat line, from SendText to the line taken from
// the other side's mailbox.
//
// Two sessions play in this process, a host and a joiner, each with its own
// game state, connection and network thread, over a real loopback
// connection: the whole path of a shot or a line as the opponent's copy sees
// it. Each iteration is timed by hand; median and 99th percentile come out
// as counters (µs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Fleet.h"
#include "Session.h"
#include "TestNetwork.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench_net: %s\n", what);
  std::exit(1);
}

// Sleeps until `counter` moves on from `seen`.
void WaitPast(std::atomic<int>& counter, int seen) {
  while (counter.load() == seen) counter.wait(seen);
}

// A counter that a session's hook moves on and wakes.
struct TCounter {
  std::atomic<int> Value{0};
  void Bump() {
    ++Value;
    Value.notify_all();
  }
};

// Waits until a line waits in `session`'s mailbox, woken by the network
// thread as the window's timer is.
void AwaitLine(TSession& session, TCounter& wakes) {
  for (;;) {
    const int seen = wakes.Value.load();
    if (session.LinePending()) break;
    WaitPast(wakes.Value, seen);
  }
}

// Takes one line from `session`'s mailbox as the game window's timer would.
void TakeOneLine(TSession& session, TCounter& wakes) {
  AwaitLine(session, wakes);
  session.TakeChatLine([](const std::string& line) { benchmark::DoNotOptimize(line.data()); });
}

// A host and a joiner, connected. The beep of each (after every shot it
// applied) and both wakes count and wake this thread, which sleeps
// meanwhile (the machine has few cores to share).
class TLoopback {
 public:
  TLoopback() {
    // The plain game: each side resolves its own shots.
    Host.SetFairPlay(false);
    Joiner.SetFairPlay(false);
    Host.SetHooks({[this] { HostShotsApplied.Bump(); }, nullptr, [this] { HostWakes.Bump(); }});
    Joiner.SetHooks({[this] { ShotsApplied.Bump(); }, nullptr, [this] { JoinerWakes.Bump(); }});
    Host.SetPort(0);
    Host.SetPlayerName("Host");
    if (!Host.StartServer()) Fail("cannot host");
    Joiner.SetPeerAddress("127.0.0.1");
    Joiner.SetPort(Host.ListeningPort());
    Joiner.SetPlayerName("Joiner");
    if (!Joiner.ConnectToServer()) Fail("cannot join");
    TakeOneLine(Host, HostWakes);  // the announcement
    TakeOneLine(Host, HostWakes);  // the name
  }
  ~TLoopback() {
    Host.CloseConnections();
    Joiner.CloseConnections();
  }

  // Both place a fleet and press Start, the host first, the joiner while the
  // host's offer still waits in its mailbox: the game starts on the joiner
  // at its press, and each side then shows the offer and the start.
  void StartGame() {
    Host.Generate(1);
    Joiner.Generate(2);
    if (!Host.PressStart().Sent) Fail("cannot start");
    AwaitLine(Joiner, JoinerWakes);  // the host's offer
    if (!Joiner.PressStart().Sent) Fail("cannot start");
    TakeOneLine(Joiner, JoinerWakes);  // the host's offer
    TakeOneLine(Joiner, JoinerWakes);  // the game begins
    TakeOneLine(Host, HostWakes);      // the joiner's offer
    TakeOneLine(Host, HostWakes);      // the game begins
    for (;;) {
      const int seen = HostWakes.Value.load();
      if (Host.GameStarted()) break;
      WaitPast(HostWakes.Value, seen);
    }
  }

  TCounter ShotsApplied, HostShotsApplied, HostWakes, JoinerWakes;
  TSession Host;
  TSession Joiner;
};

// The water cells of the fleet a session received: shots that miss.
std::vector<std::pair<int, int>> Water(TSession& session) {
  std::vector<std::pair<int, int>> cells;
  std::lock_guard<std::mutex> lock(session.MapLock());
  for (int x = 1; x <= 10; ++x)
    for (int y = 1; y <= 10; ++y)
      if (session.EnemyMap().Cell(x, y) == sbsNone) cells.emplace_back(x, y);
  return cells;
}

// Manual times in ns, reported as median and p99 in µs.
class TSamples {
 public:
  explicit TSamples(benchmark::State& state) : State(state) { Ns.reserve(static_cast<std::size_t>(state.max_iterations)); }
  void Add(Clock::duration d) {
    const double ns = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
    Ns.push_back(ns);
    State.SetIterationTime(ns * 1e-9);
  }
  ~TSamples() {
    if (Ns.empty()) return;
    std::sort(Ns.begin(), Ns.end());
    const auto at = [&](double q) { return Ns[std::min(Ns.size() - 1, static_cast<std::size_t>(q * static_cast<double>(Ns.size())))] / 1000.0; };
    State.counters["median_us"] = at(0.5);
    State.counters["p99_us"] = at(0.99);
    State.counters["max_us"] = Ns.back() / 1000.0;
  }

 private:
  benchmark::State& State;
  std::vector<double> Ns;
};

// Every shot is a miss, so the game never ends: the host misses (timed, up
// to the joiner's beep), then the joiner misses back (not timed) and the
// turn is the host's again. Once the water of either fleet is used up, a new
// game on a new connection.
void BM_ShotFireToReceiveBomb(benchmark::State& state) {
  TSamples samples(state);
  std::unique_ptr<TLoopback> loop;
  std::vector<std::pair<int, int>> hostWater, joinerWater;
  std::size_t next = 0;
  for (auto _ : state) {
    if (!loop || next == hostWater.size() || next == joinerWater.size()) {
      loop.reset();
      loop = std::make_unique<TLoopback>();
      loop->StartGame();
      hostWater = Water(loop->Host);
      joinerWater = Water(loop->Joiner);
      next = 0;
    }
    const auto [x, y] = hostWater[next];
    const int before = loop->ShotsApplied.Value.load();
    const auto t0 = Clock::now();
    if (loop->Host.Fire(x, y) != TShotOutcome::Miss) Fail("Fire failed");
    WaitPast(loop->ShotsApplied.Value, before);
    samples.Add(Clock::now() - t0);

    const auto [u, v] = joinerWater[next++];
    const int back = loop->HostShotsApplied.Value.load();
    if (loop->Joiner.Fire(u, v) != TShotOutcome::Miss) Fail("the reply failed");
    WaitPast(loop->HostShotsApplied.Value, back);
  }
}
BENCHMARK(BM_ShotFireToReceiveBomb)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Two copies of Velmora playing fair: a shot goes out, its defender answers,
// and the shooter applies the answer. Each side's chat-log lines are taken
// by a thread of its own, as the window's timer takes them.
class TFairLoopback {
 public:
  TFairLoopback() {
    for (TSide* side : {&Host, &Joiner}) {
      side->Session.SetHooks({nullptr, nullptr, [side] { side->Wakes.Bump(); }});
      side->Session.SetEventListener([side](const TGameEvent& e) {
        if (e.Kind == TEventKind::OwnShot) side->Answers.Bump();
      });
      side->Taker = std::jthread([side](std::stop_token stop) {
        while (!stop.stop_requested()) {
          const int seen = side->Wakes.Value.load();
          if (!side->Session.TakeChatLine([](const std::string&) {})) WaitPast(side->Wakes.Value, seen);
        }
      });
    }
    Host.Session.SetPort(0);
    if (!Host.Session.StartServer()) Fail("cannot host");
    Joiner.Session.SetPeerAddress("127.0.0.1");
    Joiner.Session.SetPort(Host.Session.ListeningPort());
    if (!Joiner.Session.ConnectToServer()) Fail("cannot join");
    Host.Session.Generate(1);
    Joiner.Session.Generate(2);
    Until([this] { return Joiner.Session.PlayMode() == TPlayMode::Fair && Host.Session.PlayMode() == TPlayMode::Fair; });
    if (!Host.Session.PressStart().Sent || !Joiner.Session.PressStart().Sent) Fail("cannot start");
    Until([this] { return Host.Session.MayFire() && Joiner.Session.GameStarted(); });
  }
  ~TFairLoopback() {
    for (TSide* side : {&Host, &Joiner}) {
      side->Session.CloseConnections();
      side->Taker.request_stop();
      side->Wakes.Bump();
      side->Taker.join();
    }
  }
  // The set-up's own waits (not timed).
  template <class F>
  static void Until(F done) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (Clock::now() > end) Fail("the fair game never began");
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  struct TSide {
    TSession Session;
    TCounter Wakes, Answers;
    std::jthread Taker;
  };
  TSide Host, Joiner;
};

// The water of the fleet Generate(seed) places.
std::vector<std::pair<int, int>> WaterOf(std::uint64_t seed) {
  TGameMap fleet{};
  GenerateFleet(fleet, seed);
  std::vector<std::pair<int, int>> cells;
  for (int x = 1; x <= 10; ++x)
    for (int y = 1; y <= 10; ++y)
      if (fleet.Cell(x, y) == sbsNone) cells.emplace_back(x, y);
  return cells;
}

// Fire to the answer applied, every shot a miss as above: the host's shot is
// timed up to its answer's event; the joiner's reply is not timed.
void BM_FairShotFireToAnswer(benchmark::State& state) {
  TSamples samples(state);
  std::unique_ptr<TFairLoopback> loop;
  const std::vector<std::pair<int, int>> hostWater = WaterOf(2), joinerWater = WaterOf(1);
  std::size_t next = 0;
  for (auto _ : state) {
    if (!loop || next == hostWater.size() || next == joinerWater.size()) {
      loop.reset();
      loop = std::make_unique<TFairLoopback>();
      next = 0;
    }
    const auto [x, y] = hostWater[next];
    const int before = loop->Host.Answers.Value.load();
    const auto t0 = Clock::now();
    if (loop->Host.Session.Fire(x, y) != TShotOutcome::Awaiting) Fail("Fire failed");
    WaitPast(loop->Host.Answers.Value, before);
    samples.Add(Clock::now() - t0);

    const auto [u, v] = joinerWater[next++];
    TFairLoopback::Until([&] { return loop->Joiner.Session.MayFire(); });
    const int back = loop->Joiner.Answers.Value.load();
    if (loop->Joiner.Session.Fire(u, v) != TShotOutcome::Awaiting) Fail("the reply failed");
    WaitPast(loop->Joiner.Answers.Value, back);
    TFairLoopback::Until([&] { return loop->Host.Session.MayFire(); });
  }
}
BENCHMARK(BM_FairShotFireToAnswer)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_ChatSendTextToTaken(benchmark::State& state) {
  TLoopback loop;
  TSamples samples(state);
  const std::string line = "Host: " + std::string(120, 'x');
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!loop.Host.SendText(line)) Fail("SendText failed");
    TakeOneLine(loop.Joiner, loop.JoinerWakes);
    samples.Add(Clock::now() - t0);
  }
}
BENCHMARK(BM_ChatSendTextToTaken)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Its hosts announce themselves like the game's: it runs only inside a
// private network namespace (tools/run-benchmarks.sh puts it in one).
int main(int argc, char** argv) {
  if (!testsupport::EnterTestNetwork(argv[0])) return 2;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
