// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the real program: from fork until the main window has been
// exposed and painted on the X server (the program prints a line then, when
// VELMORA_REPORT_SHOWN=1), and the resident memory of the idle main window
// half a second later. Each run starts a fresh process in an empty folder.
// Without a display it runs itself under xvfb-run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "AppBenchKit.h"

namespace {

using namespace appbench;

void BM_StartUntilMainWindowShown(benchmark::State& state) {
  const std::string velmora = BuildRoot() + "/app/velmora";
  char folder[] = "/tmp/velmora-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  std::vector<double> starts, memory;
  for (auto _ : state) {
    TChild child;
    const long long begin = NowNs();
    if (!child.Start({velmora}, folder, {"VELMORA_REPORT_SHOWN=1"})) {
      state.SkipWithError("cannot start velmora");
      break;
    }
    std::string line;
    bool shown = false;
    while (child.ReadLine(line, 10000)) {
      if (line.find("main window shown") != std::string::npos) {
        shown = true;
        break;
      }
    }
    const double seconds = static_cast<double>(NowNs() - begin) / 1e9;
    if (!shown) {
      state.SkipWithError("the main window was not shown");
      break;
    }
    state.SetIterationTime(seconds);
    starts.push_back(seconds * 1e3);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // idle
    memory.push_back(ResidentBytes(child.Pid()) / (1024.0 * 1024.0));
    child.Stop();
  }
  rmdir(folder);
  if (starts.empty()) return;
  std::sort(starts.begin(), starts.end());
  std::sort(memory.begin(), memory.end());
  state.counters["median_ms"] = starts[starts.size() / 2];
  state.counters["min_ms"] = starts.front();
  state.counters["max_ms"] = starts.back();
  state.counters["rss_MiB"] = memory[memory.size() / 2];
}
BENCHMARK(BM_StartUntilMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
  EnsureDisplay(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
