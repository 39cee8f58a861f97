#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The game's sounds as a player hears them: a PulseAudio server of this
# test's own with a null sink, recorded from the sink's monitor while the
# window tests' SoundSink game plays, once with «Звук» on and once off. With
# the switch on, sound is found at every shot and silence before the first;
# with it off, the recording is silent. The recordings' levels go to
# OUT/levels.txt.
#   sound_sink.sh <app_tests executable> <folder for the recordings>
set -euo pipefail

tests=$(realpath "$1")
out=$(realpath -m "$2")
for tool in pulseaudio parec pactl python3; do
  command -v "$tool" >/dev/null ||
    { echo "sound: $tool is missing (tools/install-deps.sh --test installs it)" >&2; exit 1; }
done
mkdir -p "$out"
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"

export HOME=$work XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
rate=22050
sock=$work/pulse.sock
# Nothing but the null sink and the socket: no sound card is touched.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-module-loading=no \
  -L "module-null-sink sink_name=velmora_null rate=$rate channels=1" \
  -L "module-native-protocol-unix socket=$sock auth-anonymous=1" \
  --enable-memfd=no \
  --log-target=stderr 2>"$out/pulseaudio.log" &
pids+=($!)
export PULSE_SERVER=unix:$sock
# The sound files as the source tree has them (the tests run from their own folder).
export VELMORA_SOUNDS=$(realpath "$(dirname "$0")/../../assets/sounds")

wait_for 20 pactl info >/dev/null 2>&1 || { echo "sound: the PulseAudio server did not start" >&2; cat "$out/pulseaudio.log" >&2; exit 1; }
pactl set-default-sink velmora_null

: >"$out/levels.txt"
for on in 1 0; do
  rec=$work/rec-$on.raw
  parec -d velmora_null.monitor --raw --format=s16le --rate=$rate --channels=1 --latency-msec=20 >"$rec" &
  recpid=$!
  pids+=($recpid)
  wait_for 10 test -s "$rec" || { echo "sound: nothing recorded" >&2; exit 1; }
  # Where the recording began on the wall clock: now, less what it holds.
  began=$(( $(date +%s%3N) - $(stat -c %s "$rec") * 1000 / (2 * rate) ))
  VELMORA_SOUND_ON=$on VELMORA_SHOT_TIMES=$work/shots-$on.txt QT_QPA_PLATFORM=offscreen \
    "$tests" --gtest_filter='SoundSink.*' >"$out/game-$on.log" 2>&1 ||
    { echo "sound: the game failed (switch $on)" >&2; cat "$out/game-$on.log" >&2; exit 1; }
  # A moment more of the recording after the last sound ended.
  size=$(stat -c %s "$rec")
  grown() { [ "$(stat -c %s "$rec")" -gt $((size + rate)) ]; }
  wait_for 10 grown
  kill "$recpid"
  python3 - "$rec" "$began" "$work/shots-$on.txt" "$on" "$rate" >>"$out/levels.txt" <<'PY'
import array, sys
rec, began, shots, on, rate = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4] == "1", int(sys.argv[5])
samples = array.array("h")
with open(rec, "rb") as f:
    data = f.read()
samples.frombytes(data[: len(data) // 2 * 2])
marks = [int(line) for line in open(shots) if line.strip()]
def peak(start_s, end_s):
    a, b = max(0, int(start_s * rate)), min(len(samples), int(end_s * rate))
    return max((abs(v) for v in samples[a:b]), default=0)
failed = False
print(f"switch {'on' if on else 'off'}: {len(samples) / rate:.1f} s recorded, peak {peak(0, len(samples) / rate)}")
for i, mark in enumerate(marks):
    t = (mark - began) / 1000.0
    level = peak(t - 0.2, t + 1.5)
    print(f"  shot {i + 1} at {t:.2f} s: peak {level}")
    if on and level < 2000:
        print("  FAIL: no sound at this shot"); failed = True
# Silence comes before each shot's sound: the quietest 50 ms since the
# sound of the shot before is silent, so what is heard at a shot is new.
def quietest(start_s, end_s):
    levels = [peak(t / 20.0, t / 20.0 + 0.05) for t in range(int(start_s * 20), int(end_s * 20))]
    return min(levels, default=0)
if on:
    previous = 0.0
    for i, mark in enumerate(marks):
        t = (mark - began) / 1000.0
        gap = quietest(previous, t + 0.1)  # the recording lags the clock a little
        print(f"  quietest before shot {i + 1}: peak {gap}")
        if gap > 200:
            print("  FAIL: no silence before this shot"); failed = True
        previous = t + 0.2
if not on and peak(0, len(samples) / rate) > 100:
    print("  FAIL: sound with the switch off"); failed = True
if len(marks) < 3:
    print("  FAIL: the game marked too few shots"); failed = True
sys.exit(1 if failed else 0)
PY
done
cat "$out/levels.txt"
