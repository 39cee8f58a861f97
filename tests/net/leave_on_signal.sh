#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Logout, shutdown or Ctrl+C in the middle of a game: a headless copy that
# receives SIGTERM, SIGHUP or SIGINT tells the opponent (EXIT) before it
# ends, and ends by that signal.
#
#   leave_on_signal.sh <velmora-peer>
set -euo pipefail
peer=${1:?usage: leave_on_signal.sh <velmora-peer>}
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"

for signal in TERM HUP INT; do
  host=$work/$signal-host.out join=$work/$signal-join.out
  "$peer" --host --port 0 --name Host --tick 10 --timeout 60 >"$host" 2>&1 &
  hostPid=$!
  pids+=("$hostPid")
  wait_for 20 grep -q '^LISTENING ' "$host" || fail "$signal: the host never listened"
  port=$(awk '/^LISTENING /{print $2}' "$host")
  "$peer" --join 127.0.0.1 --port "$port" --name Guest --tick 10 --timeout 60 >"$join" 2>&1 &
  joinPid=$!
  pids+=("$joinPid")
  # Mid-game: both fleets have gone out.
  wait_for 20 grep -q '^GAMESTARTED' "$host" || fail "$signal: the game never started"
  kill -s "$signal" "$hostPid"
  set +e
  wait "$hostPid"
  code=$?
  set -e
  number=$(kill -l "$signal")
  [ "$code" -eq $((128 + number)) ] || fail "$signal: the host ended with $code, not by the signal"
  grep -q "^SIGNAL $number" "$host" || fail "$signal: the host did not notice the signal"
  wait_for 20 grep -q '^LINE Оппонент вышел из игры\.' "$join" || fail "$signal: the opponent was not told"
  wait "$joinPid" || true
  echo "$signal: the opponent read that the host left; the host ended by SIG$signal"
done
