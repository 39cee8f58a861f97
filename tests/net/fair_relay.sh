#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Two headless copies of Velmora play fair through a relay that records the
# stream both ways. Cut after 40 blocks, neither fleet has crossed the wire
# in the layout the plain game sends it in (100 cells, one byte each);
# uncut, the game ends with one winner and one loser, both told it was fair.
#
#   fair_relay.sh <velmora-peer>
set -euo pipefail
peer=${1:?usage: fair_relay.sh <velmora-peer>}
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
relay="$(dirname "$0")/relay.py"

# $1: a name; $2: blocks before the cut, or nothing. Cut, the two wait for
# the connection to come back (which the relay never lets happen) until
# their time runs out.
game() {
  local name=$1 cut=${2:-} limit=60
  [ -n "$cut" ] && limit=10
  local host=$work/$name-host.out join=$work/$name-join.out relayed=$work/$name-relay.out
  "$peer" --host --port 0 --name Хозяин --auto --tick 10 --timeout "$limit" >"$host" 2>&1 &
  local hostPid=$!
  pids+=("$hostPid")
  wait_for 10 grep -q '^LISTENING ' "$host" || fail "$name: the host never listened"
  local port via
  port=$(awk '/^LISTENING /{print $2}' "$host")
  # shellcheck disable=SC2086
  python3 "$relay" "$port" "$work/$name" $cut >"$relayed" 2>&1 &
  local relayPid=$!
  pids+=("$relayPid")
  wait_for 10 grep -q '^RELAY ' "$relayed" || fail "$name: the relay never listened"
  via=$(awk '/^RELAY /{print $2}' "$relayed")
  "$peer" --join 127.0.0.1 --port "$via" --name Гость --auto --tick 10 --timeout "$limit" >"$join" 2>&1 &
  local joinPid=$!
  pids+=("$joinPid")
  wait "$hostPid" || fail "$name: the host exited with $?"
  wait "$joinPid" || fail "$name: the joiner exited with $?"
  wait "$relayPid" || fail "$name: the relay failed: $(cat "$relayed")"
  grep -qx FAIR "$host" || fail "$name: the host never agreed to play fair"
  grep -qx FAIR "$join" || fail "$name: the joiner never agreed to play fair"
}

# A fleet as the plain game sends it: byte (x-1)*10+(y-1) is 1 for a ship.
fleet_bytes() { awk '$1 == "BOARD" && $2 == "own" {print $3}' "$1" | tr 2 1; }
# Whether the 100 bytes (as digits 0/1) occur anywhere in a recorded stream.
occurs_in() { python3 -c 'import sys; cells = bytes(int(c) for c in sys.argv[1]); sys.exit(0 if cells in open(sys.argv[2], "rb").read() else 1)' "$1" "$2"; }

game cut 40
for side in host join; do
  cells=$(fleet_bytes "$work/cut-$side.out")
  [ ${#cells} -eq 100 ] || fail "no board from the $side"
  for way in up down; do
    [ -s "$work/cut.$way" ] || fail "nothing recorded $way"
    if occurs_in "$cells" "$work/cut.$way"; then fail "the $side's fleet crossed the wire ($way)"; fi
  done
done
[ "$(stat -c %s "$work/cut.up")" -gt 0 ] && [ $(($(stat -c %s "$work/cut.up") + $(stat -c %s "$work/cut.down"))) -eq $((40 * 256)) ] ||
  fail "the relay did not cut after 40 blocks"

game whole
hr=$(awk '/^RESULT /{print $2}' "$work/whole-host.out")
jr=$(awk '/^RESULT /{print $2}' "$work/whole-join.out")
{ [ "$hr" = WIN ] && [ "$jr" = LOST ]; } || { [ "$hr" = LOST ] && [ "$jr" = WIN ]; } || fail "results $hr / $jr"
if grep -q 'сжульничал' "$work/whole-host.out" "$work/whole-join.out"; then fail "an honest game was called a cheat"; fi
echo "fair through the relay: cut after 40 blocks with no fleet on the wire; whole: $hr / $jr"
