#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark program of the build folder given as $1, each inside
# its own private network namespace (tools/netns-run.sh): the benchmarks host
# games, and a game's host announces itself, which must never reach the LAN.
set -euo pipefail
build=${1:-build}
netns_run="$(dirname "$0")/netns-run.sh"
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  bash "$netns_run" "$b" --benchmark_min_time=0.2
done
