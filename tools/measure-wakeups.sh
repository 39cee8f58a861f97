#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# How often the real program wakes the processor while nothing happens: the
# context switches of all its threads (voluntary + involuntary, from
# /proc/PID/task/*/status) over a stretch of idle time, per second, in four
# places: the main window; the game window of a host waiting for a joiner;
# the same window with a joiner connected and nothing arriving; and a started
# game in which it is the host's turn and nothing happens.
#
#   tools/measure-wakeups.sh [BUILD] [SECONDS]      (defaults: build, 10)
#
# The joiner is velmora-peer from the same build. Everything runs inside a
# private network namespace (tools/netns-run.sh), with its own virtual
# display: a host announces its game on the LAN, which must never leave this
# machine. Needs xvfb-run and xdotool.
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  build=$(realpath "${1:-build}")
  seconds=${2:-10}
  for program in "$build/app/velmora" "$build/tools/velmora-peer"; do
    [ -x "$program" ] || { echo "measure-wakeups: $program is not built" >&2; exit 1; }
  done
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "measure-wakeups: $tool is missing (tools/install-deps.sh --test)" >&2; exit 1; }
  done
  here=$(dirname "$(realpath "$0")")
  exec bash "$here/netns-run.sh" xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash "$(realpath "$0")" --inside "$build" "$seconds"
fi

build=$2
seconds=$3
source "$(dirname "$0")/../tests/support/testlib.sh"
cd "$work"

# Per thread of process $1, "tid name/tid count": the context switches
# (voluntary + involuntary) so far.
per_thread() {
  local t key value n
  for t in /proc/"$1"/task/*; do
    n=0
    while read -r key value; do
      case $key in
        voluntary_ctxt_switches: | nonvoluntary_ctxt_switches:) n=$((n + value)) ;;
      esac
    done <"$t/status" 2>/dev/null || continue
    local tid name
    tid=$(basename "$t")
    name=$(cat "$t/comm" 2>/dev/null || echo gone)
    [ "$tid" = "$1" ] && name="main"
    echo "$tid $name/$tid $n"
  done
}

# Idles for a second, then counts over $seconds and prints one line: the
# switches of the threads that were there at the start and at the end, and
# of the threads that came meanwhile (a thread that ended meanwhile is gone
# with its count).
measure() {
  local label=$1 pid=$2
  sleep 1
  per_thread "$pid" | sort >"$work/before.threads"
  sleep "$seconds"
  per_thread "$pid" | sort >"$work/after.threads"
  join -a 2 -e 0 -o 2.1,2.2,1.3,2.3 "$work/before.threads" "$work/after.threads" |
    awk -v l="$label" -v s="$seconds" '
      { d = $4 - $3; total += d; if (d > 0) threads = threads " " $2 "=" d }
      END { printf "%-40s %5.1f wake-ups/s  (%d in %d s;%s)\n", l, total / s, total, s, threads }'
  local ended
  ended=$(join -v 1 "$work/before.threads" "$work/after.threads" | awk '{ printf " %s", $2 }')
  [ -z "$ended" ] || echo "    threads that ended meanwhile:$ended"
}

port=$((20000 + RANDOM % 40000))
printf '//Configures (gamer name;ip;port)\r\nHost\r\n\r\n%s\r\n' "$port" >ini.txt

VELMORA_REPORT_SHOWN=1 "$build/app/velmora" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
pids+=("$pid")
wait_for 20 grep -q "main window shown" "$work/out.txt" || fail "the main window was not shown"
wid=$(xdotool search --onlyvisible --name '^Velmora$' | head -n 1)
[ -n "$wid" ] || fail "no window with the caption Velmora"
echo "velmora $pid, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
measure "main window" "$pid"

# Host: "Предложить поиграть" at 16, 296 (133 x 30); Enter answers the name
# dialog. The key goes through the X server's own input (to the window with
# the focus, the dialog), never to a window named by id: the dialog's window
# may be replaced while it opens, and a key sent to a window that is gone
# stays pressed and repeats.
xdotool mousemove --window "$wid" 82 311 click 1
game() { xdotool search --onlyvisible --name '^Новая игра$' 2>/dev/null | head -n 1 | grep -q .; }
dialog() { xdotool search --onlyvisible --name '^Имя игрока$' 2>/dev/null | head -n 1 | grep -q .; }
answer_name() {
  game && return 0
  dialog && xdotool key Return
  wait_for 2 game
}
wait_for 10 dialog || fail "no name dialog"
sleep 0.5
wait_for 10 answer_name || fail "no game window after the name dialog"
measure "game window, host waiting" "$pid"

# A joiner that says nothing after its greeting until the measurement of the
# connected window is over; then it presses Start.
printf 'sleep %d\nstart\n' $(((seconds + 2) * 1000 + 500)) >"$work/script"
"$build/tools/velmora-peer" --join 127.0.0.1 --port "$port" --name Guest --timeout 600 \
  --script "$work/script" >"$work/peer.txt" 2>&1 &
peer=$!
pids+=("$peer")
wait_for 10 grep -q '^CONNECTED' "$work/peer.txt" || fail "the joiner did not connect"
measure "game window, connected, idle" "$pid"

# Both fleets: Generate (16, 288; 136 x 30) and Start (224, 288; 144 x 30),
# and the joiner's Start. The host's turn; nothing happens.
gid=$(xdotool search --onlyvisible --name '^Новая игра$' | head -n 1)
xdotool mousemove --window "$gid" 84 303 click 1
sleep 0.3
xdotool mousemove --window "$gid" 296 303 click 1
wait_for 10 grep -q '^GAMESTARTED' "$work/peer.txt" || fail "the game did not start"
xdotool mousemove --window "$gid" 100 100  # off the opponent's board
measure "game started, caret in the chat input" "$pid"
sleep 10  # the caret blinks for 10 s after the last key, click or focus change
measure "game started, own turn, idle" "$pid"

kill -TERM "$pid" "$peer" 2>/dev/null || true
wait "$pid" "$peer" 2>/dev/null || true
