#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a virtual display, hosting a game that a headless
# joiner has joined, gets SIGTERM (a logout or a shutdown): the joiner reads
# that its opponent left, the program ends by SIGTERM, and "ini.txt" is as
# the host flow wrote it.
#   leave_on_signal.sh <velmora executable> <velmora-peer executable>
set -euo pipefail

velmora=$(realpath "$1")
peer=$(realpath "$2")

if [ -z "${VELMORA_E2E_INNER:-}" ]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
  done
  export VELMORA_E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$velmora" "$peer"
fi

# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
cd "$work"
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi

port=$((20000 + RANDOM % 40000))
printf '//Configures (gamer name;ip;port)\r\nHost\r\n\r\n%s\r\n' "$port" > ini.txt

VELMORA_REPORT_SHOWN=1 "$velmora" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
pids+=("$pid")
shown() { grep -q "main window shown" "$work/out.txt"; }
wait_for 20 shown || fail "the main window was not shown"
wid=$(xdotool search --onlyvisible --name '^Velmora$' | head -n 1)
[ -n "$wid" ] || fail "no window with the caption Velmora"

# "Предложить поиграть" lies at 16, 296 (133 x 30); the name dialog takes Enter.
xdotool mousemove --window "$wid" 82 311 click 1
# The dialog's window may still be replaced while it opens: Enter goes to
# whichever one is there, until the game window shows.
game() { xdotool search --onlyvisible --name '^Новая игра$' >/dev/null 2>&1; }
answer_name() {
  game && return 0
  local id
  id=$(xdotool search --onlyvisible --name '^Имя игрока$' 2>/dev/null | head -n 1)
  [ -n "$id" ] && xdotool key --window "$id" Return 2>/dev/null
  sleep 0.2
  game
}
wait_for 10 answer_name || fail "no game window after the name dialog"
written=$(od -c ini.txt)

"$peer" --join 127.0.0.1 --port "$port" --name Guest --tick 10 --timeout 30 >"$work/peer.txt" 2>&1 &
peerPid=$!
pids+=("$peerPid")
wait_for 10 grep -q '^CONNECTED' "$work/peer.txt" || fail "the joiner did not connect"

kill -TERM "$pid"
set +e
wait "$pid"
code=$?
set -e
[ "$code" -eq 143 ] || fail "the program ended with $code, not by SIGTERM"
wait_for 10 grep -q '^LINE Оппонент вышел из игры\.' "$work/peer.txt" || fail "the joiner was not told"
[ "$(od -c ini.txt)" = "$written" ] || fail "ini.txt changed"
echo "e2e: SIGTERM mid-game: the joiner read that the host left; the program ended by SIGTERM"
