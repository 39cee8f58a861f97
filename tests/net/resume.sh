#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A broken connection between two headless copies of Velmora is waited out
# and the game goes on where it stood, to one winner and one loser:
#   reset   a relay resets the connection after 30 blocks, then relays
#           the joiner's new connection whole;
#   drop    every packet of a started game is dropped (a blackhole route for
#           the host's address); both notice within 45 s, and once packets
#           flow again the game resumes;
#   plain   the same silence with a copy that plays the plain game:
#           Velmora ends it with the line «Связь с оппонентом потеряна.» within 45 s.
# Run inside a private network namespace (it changes routes).
#
#   resume.sh <velmora-peer> reset|drop|plain
set -euo pipefail
peer=${1:?usage: resume.sh <velmora-peer> reset|drop|plain}
mode=${2:?usage: resume.sh <velmora-peer> reset|drop|plain}
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
relay="$(dirname "$0")/relay.py"

host=$work/host.out
join=$work/join.out

results_one_each() {
  local hr jr
  hr=$(awk '/^RESULT /{print $2}' "$host")
  jr=$(awk '/^RESULT /{print $2}' "$join")
  { [ "$hr" = WIN ] && [ "$jr" = LOST ]; } || { [ "$hr" = LOST ] && [ "$jr" = WIN ]; } || fail "results $hr / $jr"
  echo "$hr / $jr"
}

start_host() {
  "$peer" --host --port 0 --name Хозяин --auto --tick "$1" --timeout 240 $2 >"$host" 2>&1 &
  hostPid=$!
  pids+=("$hostPid")
  wait_for 10 grep -q '^LISTENING ' "$host" || fail "the host never listened"
  port=$(awk '/^LISTENING /{print $2}' "$host")
}

# The address that the blackhole takes away, and gives back.
blackhole() { ip route del local 10.77.0.1 table local && ip route add blackhole 10.77.0.1 table local; }
restore() { ip route del blackhole 10.77.0.1 table local && ip route add local 10.77.0.1 dev lo table local; }

case "$mode" in
  reset)
    start_host 10 ""
    python3 "$relay" "$port" "$work/relay" 30 again >"$work/relay.txt" 2>&1 &
    relayPid=$!
    pids+=("$relayPid")
    wait_for 10 grep -q '^RELAY ' "$work/relay.txt" || fail "the relay never listened"
    via=$(awk '/^RELAY /{print $2}' "$work/relay.txt")
    "$peer" --join 127.0.0.1 --port "$via" --name Гость --auto --tick 10 --timeout 240 >"$join" 2>&1 &
    joinPid=$!
    pids+=("$joinPid")
    wait "$hostPid" || fail "the host exited with $?"
    wait "$joinPid" || fail "the joiner exited with $?"
    kill "$relayPid" 2>/dev/null || true
    wait "$relayPid" 2>/dev/null || true
    for side in "$host" "$join"; do
      grep -qx FAIR "$side" || fail "no fair game"
      grep -qx BROKEN "$side" || fail "$(basename "$side"): no BROKEN"
      grep -qx RESUMED "$side" || fail "$(basename "$side"): no RESUMED"
      if grep -q 'Связь с оппонентом потеряна' "$side"; then fail "$(basename "$side"): the game was lost to the reset"; fi
    done
    echo "reset after 30 blocks, resumed: $(results_one_each)"
    ;;
  drop | plain)
    ip addr add 10.77.0.1/32 dev lo
    plain=""
    [ "$mode" = plain ] && plain=--plain
    start_host 250 "$plain"
    "$peer" --join 10.77.0.1 --port "$port" --name Гость --auto --tick 250 --timeout 240 >"$join" 2>&1 &
    joinPid=$!
    pids+=("$joinPid")
    wait_for 20 grep -q '^GAMESTARTED' "$host" || fail "the game never started"
    wait_for 20 grep -q '^FIRE ' "$host" || fail "the host never fired"
    blackhole
    dropped=$SECONDS
    if [ "$mode" = plain ]; then
      # Velmora (the joiner) reads «Связь с оппонентом потеряна.»; the copy with --plain
      # knows no resume either.
      wait_for 45 grep -q 'Связь с оппонентом потеряна' "$join" ||
        fail "no «Связь с оппонентом потеряна.» within 45 s of the silence"
      echo "plain: the connection ended after $((SECONDS - dropped)) s of silence"
      if grep -qx BROKEN "$join" "$host"; then fail "a plain game was kept"; fi
      restore
      wait "$joinPid" || fail "the joiner exited with $?"
      kill "$hostPid" 2>/dev/null || true
      exit 0
    fi
    wait_for 45 grep -qx BROKEN "$host" || fail "the host printed no BROKEN within 45 s"
    wait_for $((45 - (SECONDS - dropped))) grep -qx BROKEN "$join" || fail "the joiner printed no BROKEN within 45 s"
    echo "drop: both broken after $((SECONDS - dropped)) s"
    restore
    wait_for 100 grep -qx RESUMED "$join" || fail "the joiner never resumed"
    wait_for 10 grep -qx RESUMED "$host" || fail "the host never resumed"
    wait "$hostPid" || fail "the host exited with $?"
    wait "$joinPid" || fail "the joiner exited with $?"
    echo "drop: resumed: $(results_one_each)"
    ;;
  *)
    fail "unknown mode $mode"
    ;;
esac
