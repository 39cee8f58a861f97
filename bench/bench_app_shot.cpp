// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A shot from click to picture, two copies of the game over loopback: this
// program (the shooter, hosting) clicks a cell of the opponent's board in its
// real game window; a second process of this program (the target, joining)
// runs its real game window too. Measured: from just before the click until
// the target's own board has finished its repaint showing the shot. The
// target reports the moment from the end of its paint event on the shared
// monotonic clock. Path: PaintBox2MouseDown, Fire, the BOMB on the wire, the
// target's network thread and ReceiveBomb, the wake, Timer1Timer, the paint.
//
// The two copies play fair, so the path includes the answer's round trip
// (ANSWER back to the shooter) before the target's turn comes.
//
// Every shot is a miss at water, so the game never ends; the target misses
// back at once, so the turn is the shooter's again before each click (the
// reply is not measured). A game has water for ShotsPerGame shots of each
// side; the benchmark plays several games, each in a new pair of windows.
// Without a display it runs itself under xvfb-run, so both windows are shown
// by an X server.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "AppBenchKit.h"
#include "Main.h"
#include "Memo.h"
#include "Session.h"
#include "PaintBox.h"
#include "PrepareGame.h"
#include "Fleet.h"
#include "Program.h"
#include "TestNetwork.h"

namespace {

using namespace appbench;

std::string Self;

// The program of this process while a benchmark or the target runs.
TProgram* TheProgram = nullptr;
TSession& GameSession() { return TheProgram->Session(); }

bool WaitFor(const std::function<bool()>& condition, int seconds = 15) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (Clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The two copies play fair, so neither knows the other's fleet: each places
// the fleet of a seed the other knows too, and fires only at its water.
constexpr std::uint64_t ShooterSeed = 11, TargetSeed = 12;

TGameMap FleetOf(std::uint64_t seed) {
  TGameMap fleet{};
  GenerateFleet(fleet, seed);
  return fleet;
}

// The target's reply: a miss at the first water cell of the shooter's fleet
// not fired at yet, so the turn goes back.
void MissBack() {
  static const TGameMap shooter = FleetOf(ShooterSeed);
  int x = 0, y = 0;
  {
    std::lock_guard<std::mutex> lock(GameSession().MapLock());
    const TGameMap& enemy = GameSession().EnemyMap();
    for (int u = 1; u <= 10 && x == 0; ++u)
      for (int v = 1; v <= 10 && x == 0; ++v)
        if (shooter.Cell(u, v) == sbsNone && !enemy.Opened[u][v]) {
          x = u;
          y = v;
        }
  }
  if (x != 0) GameSession().Fire(x, y);
}

// The target: joins on 127.0.0.1:<port>, generates, starts, and prints
// "painted <ns>" after every paint of its own board.
int RunTarget(std::uint16_t port) {
  QApplication::setQuitOnLastWindowClosed(false);
  SetUpApplication();
  TProgram program;
  TheProgram = &program;
  GameSession().SetPlayerName("Target");
  GameSession().SetPeerAddress("127.0.0.1");
  GameSession().SetPort(port);
  if (!GameSession().ConnectToServer()) return 2;
  FormMain->hide();
  FormPrepareGame->show();
  // Reported on the next turn of the event loop, so after the whole repaint:
  // the paint event and the flush of the picture to the X server.
  QObject::connect(FormPrepareGame->PaintBox1, &TPaintBox::Painted, [] {
    QMetaObject::invokeMethod(
        qApp,
        [] {
          std::printf("painted %lld\n", NowNs());
          std::fflush(stdout);
        },
        Qt::QueuedConnection);
  });
  GameSession().Generate(TargetSeed);
  FormPrepareGame->BitBtn2->setEnabled(true);  // as «Сгенерировать» leaves it
  FormPrepareGame->BitBtn2->click();
  QTimer watch;
  bool announced = false;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (GameSession().GameStarted() && !announced) {
      announced = true;
      std::printf("started\n");
      std::fflush(stdout);
    }
    if (GameSession().MayFire()) MissBack();
    if (GameSession().GameEnd() != TGameEnd::None || GameSession().ConnectionEnded()) QCoreApplication::quit();
  });
  watch.start(5);
  QCoreApplication::exec();
  TheProgram = nullptr;
  return 0;
}

void BM_ClickUntilOtherBoardRepainted(benchmark::State& state) {
  SetUpApplication();
  TProgram program;
  TheProgram = &program;
  GameSession().SetPlayerName("Shooter");
  GameSession().SetPort(0);
  if (!GameSession().StartServer()) {
    state.SkipWithError("cannot host");
    return;
  }
  FormMain->hide();
  FormPrepareGame->show();

  char folder[] = "/tmp/velmora-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("cannot make a working folder");
    return;
  }
  TChild target;
  if (!target.Start({Self, "--target", std::to_string(GameSession().ListeningPort())}, folder)) {
    state.SkipWithError("cannot start the target");
    return;
  }
  GameSession().Generate(ShooterSeed);
  FormPrepareGame->BitBtn2->setEnabled(true);  // as «Сгенерировать» leaves it
  std::string line;
  bool ready = WaitFor([] { return GameSession().OpponentReady(); });
  FormPrepareGame->BitBtn2->click();
  ready = ready && WaitFor([] { return GameSession().GameStarted(); });
  while (ready && target.ReadLine(line, 15000) && line != "started") {
  }
  if (!ready || line != "started") {
    state.SkipWithError("the game did not start");
    return;
  }
  WaitFor([] { return FormPrepareGame->width() == TFormPrepareGame::FullWidth; });

  // The water cells of the opponent's fleet, fired at over and over.
  std::vector<std::pair<int, int>> water;
  const TGameMap targetFleet = FleetOf(TargetSeed);
  for (int x = 1; x <= 10; ++x)
    for (int y = 1; y <= 10; ++y)
      if (targetFleet.Cell(x, y) == sbsNone) water.emplace_back(x, y);
  std::vector<double> samples;
  std::size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (next == water.size()) {
      state.SkipWithError("the water ran out");
      break;
    }
    const auto [x, y] = water[next++];
    if (!WaitFor([] { return GameSession().MayFire(); })) {
      state.SkipWithError("the turn did not come back");
      break;
    }
    QCoreApplication::processEvents();
    target.Drain();
    state.ResumeTiming();

    const long long begin = NowNs();
    QTest::mouseClick(FormPrepareGame->PaintBox2, Qt::LeftButton, Qt::NoModifier,
                      QPoint((x - 1) * 25 + 12, (y - 1) * 25 + 12));
    long long painted = 0;
    while (target.ReadLine(line, 5000)) {
      if (line.rfind("painted ", 0) == 0) {
        painted = std::atoll(line.c_str() + 8);
        break;
      }
    }
    if (painted == 0) {
      state.SkipWithError("the target did not repaint");
      break;
    }
    const double seconds = static_cast<double>(painted - begin) / 1e9;
    state.SetIterationTime(seconds);
    samples.push_back(seconds * 1e3);
  }

  GameSession().SendExit();
  GameSession().CloseConnections();
  target.Stop();
  rmdir(folder);
  FormPrepareGame->hide();
  TheProgram = nullptr;
  if (samples.empty()) return;
  std::sort(samples.begin(), samples.end());
  state.counters["median_ms"] = samples[samples.size() / 2];
  state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
  state.counters["min_ms"] = samples.front();
  state.counters["max_ms"] = samples.back();
}
// Both fleets leave 80 cells of water: a game of misses holds 75 shots a side.
constexpr int ShotsPerGame = 75;
BENCHMARK(BM_ClickUntilOtherBoardRepainted)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(ShotsPerGame)
    ->Repetitions(4);

}  // namespace

int main(int argc, char** argv) {
  // Its host announces itself like the game's: only inside a private network
  // namespace (tools/run-benchmarks.sh puts it in one).
  if (!testsupport::EnterTestNetwork(argv[0])) return 2;
  EnsureDisplay(argc, argv);
  Self = argv[0][0] == '/' ? argv[0] : BuildRoot() + "/bench/bench_app_shot";
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--target") == 0) {
    return RunTarget(static_cast<std::uint16_t>(std::atoi(argv[2])));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
