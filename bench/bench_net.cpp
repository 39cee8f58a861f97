// Networking speed over loopback: one shot, from Fire to ReceiveBomb applied,
// and one chat line, from SendText to the line taken from the mailbox.
//
// In a real game the two sides are two processes. Here the game's state is
// global, so this process plays one side only: it hosts, and a raw-socket
// joiner on another thread echoes every block straight back. A shot thus
// runs the real Fire on the user-interface side (this thread), crosses
// loopback twice (out to the echo, back in), and is applied by the real
// network thread with the real ReceiveBomb - the whole path of a shot plus
// one extra hop and one extra thread wake-up, so an upper bound for what the
// opponent sees. The "one hop" variants send from the raw joiner instead and
// time only the receiving side, which is the lower bound. Each iteration is
// timed by hand; median and 99th percentile come out as counters (µs).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GameState.h"
#include "Net.h"
#include "Shots.h"
#include "Socket.h"
#include "TextBlock.h"

namespace {

using Clock = std::chrono::steady_clock;

// ReceiveBomb beeps after every shot it applied; the network thread wakes
// the user interface after every line it posts. Both hooks count and wake
// this thread, which sleeps meanwhile (the machine has few cores to share).
std::atomic<int> ShotsApplied{0};
std::atomic<int> Wakes{0};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench_net: %s\n", what);
  std::exit(1);
}

// Sleeps until `counter` moves on from `seen`.
void WaitPast(std::atomic<int>& counter, int seen) {
  while (counter.load() == seen) counter.wait(seen);
}

// Takes one line as the game window's timer would, woken by the network
// thread as the app's timer is.
void TakeOneLine() {
  for (;;) {
    const int seen = Wakes.load();
    if (MessagePending.load(std::memory_order_acquire)) break;
    WaitPast(Wakes, seen);
  }
  TakeChatLine([](const std::string& line) { benchmark::DoNotOptimize(line.data()); });
}

// The game hosting, and a raw joiner that greets and then echoes every block.
class TLoopback {
 public:
  TLoopback() {
    ResetGameState();
    ShotsApplied = 0;
    SetBeepHook([] {
      ++ShotsApplied;
      ShotsApplied.notify_all();
    });
    SetWakeHook([] {
      ++Wakes;
      Wakes.notify_all();
    });
    Port = 0;
    if (!StartServer()) Fail("cannot host");
    Joiner = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(Joiner, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(LocalPort(ListenSocket.load()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(Joiner, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Fail("cannot join");
    SendRaw(TextToBlock("Vlm 1.0"));
    SendRaw(TextToBlock("Echo"));
    TakeOneLine();  // the announcement
    TakeOneLine();  // the name
    Echo = std::thread([this] {
      TBlock b{};
      while (ReceiveAll(Joiner, b.data(), b.size()) == TReadResult::Block) SendAll(Joiner, b.data(), b.size());
    });
  }

  ~TLoopback() {
    CloseConnections();  // the echo reads the end and stops
    Echo.join();
    close(Joiner);
    ShutdownNetwork();
    SetBeepHook(nullptr);
    SetWakeHook(nullptr);
  }

  void SendRaw(const TBlock& b) {
    if (!SendAll(Joiner, b.data(), b.size())) Fail("raw send failed");
  }

 private:
  int Joiner = -1;
  std::thread Echo;
};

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

// A new board to fire at every hundred shots; all water, so every shot is a
// miss on both sides (the turn comes back with the echoed shot).
void FreshBoards() {
  std::lock_guard<std::mutex> lock(MapLock);
  EnemyMap = TGameMap{};
  OwnMap = TGameMap{};
}

void BM_ShotFireToReceiveBomb(benchmark::State& state) {
  TLoopback loop;
  TSamples samples(state);
  int cell = 0;
  for (auto _ : state) {
    if (cell % 100 == 0) FreshBoards();
    const int x = cell % 100 / 10 + 1, y = cell % 10 + 1;
    ++cell;
    MyTurn = true;
    const int before = ShotsApplied.load();
    const auto t0 = Clock::now();
    if (!Fire(x, y)) Fail("Fire failed");
    WaitPast(ShotsApplied, before);
    samples.Add(Clock::now() - t0);
  }
}
BENCHMARK(BM_ShotFireToReceiveBomb)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_ShotOneHopToReceiveBomb(benchmark::State& state) {
  TLoopback loop;
  TSamples samples(state);
  TBlock command = TextToBlock("BOMB");
  TBlock payload = command;
  payload[0] = 5;
  payload[1] = 5;
  for (auto _ : state) {
    const int before = ShotsApplied.load();
    const auto t0 = Clock::now();
    loop.SendRaw(command);
    loop.SendRaw(payload);
    WaitPast(ShotsApplied, before);
    samples.Add(Clock::now() - t0);
  }
}
BENCHMARK(BM_ShotOneHopToReceiveBomb)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_ChatSendTextToTaken(benchmark::State& state) {
  TLoopback loop;
  TSamples samples(state);
  const std::string line = "Host: " + std::string(120, 'x');
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!SendText(line)) Fail("SendText failed");
    TakeOneLine();
    samples.Add(Clock::now() - t0);
  }
}
BENCHMARK(BM_ChatSendTextToTaken)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_ChatOneHopToTaken(benchmark::State& state) {
  TLoopback loop;
  TSamples samples(state);
  const TBlock command = TextToBlock("TEXT");
  const TBlock line = TextToBlock("Peer: " + std::string(120, 'x'));
  for (auto _ : state) {
    const auto t0 = Clock::now();
    loop.SendRaw(command);
    loop.SendRaw(line);
    TakeOneLine();
    samples.Add(Clock::now() - t0);
  }
}
BENCHMARK(BM_ChatOneHopToTaken)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
