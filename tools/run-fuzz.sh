#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets (the receiving side, the game's decider, the
# LAN announcements) with clang under AddressSanitizer +
# UndefinedBehaviorSanitizer and runs each for part of a bounded time, the
# receiving side from the committed seed corpus of real games.
#
#   tools/run-fuzz.sh [seconds]      (default 60)
#
# New inputs go to a scratch folder, so the committed corpus stays as it is;
# a crashing input is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}

command -v clang++ >/dev/null 2>&1 || bash tools/install-deps.sh --test

if [ ! -f "$build/build.ninja" ]; then
  cmake --preset fuzz -B "$build" >/dev/null
fi
cmake --build "$build" --target fuzz_receive fuzz_decider fuzz_announcement -j 2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Half the time for the receiving side (the session driven over a transport
# in memory), a third for the game's decider alone, the rest for the parser
# of the LAN announcements.
"$build/tests/fuzz/fuzz_receive" \
  -max_total_time="$(( seconds / 2 ))" -max_len=65536 -timeout=30 -rss_limit_mb=4096 \
  -dict=tests/fuzz/receive.dict -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  "$scratch" tests/fuzz/corpus

# A whole game of steps fits in 1 KiB (a fleet is 3 bytes, a shot 2 to 4).
mkdir -p "$scratch/decider"
"$build/tests/fuzz/fuzz_decider" \
  -max_total_time="$(( seconds / 3 ))" -max_len=1024 -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$scratch/decider"

mkdir -p "$scratch/announcement"
"$build/tests/fuzz/fuzz_announcement" \
  -max_total_time="$(( seconds - seconds / 2 - seconds / 3 ))" -max_len=512 -timeout=30 -rss_limit_mb=4096 \
  -dict=tests/fuzz/announcement.dict -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  "$scratch/announcement" tests/fuzz/announcement-corpus
