#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Without --seed/--fire-seed every run of velmora-peer and velmora-bot plays
# a new game, and its first line tells the seeds it used; given those seeds
# again, the same game is played: the same fleets and the same shots on
# both sides.
#
#   seeds.sh <velmora-peer> <velmora-bot>
set -euo pipefail
peer=${1:?usage: seeds.sh <velmora-peer> <velmora-bot>}
bot=${2:?usage: seeds.sh <velmora-peer> <velmora-bot>}
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"

# One game. $1: its name; $2 and $3: the host's and the joiner's command
# (program and options, without the role, the port and the time limit).
game() {
  local name=$1 hostCmd=$2 joinCmd=$3
  local host=$work/$name-host.out join=$work/$name-join.out
  # shellcheck disable=SC2086
  $hostCmd --host --port 0 --timeout 60 >"$host" 2>&1 &
  local hostPid=$!
  pids+=("$hostPid")
  wait_for 20 grep -q '^LISTENING ' "$host" || fail "$name: the host never listened"
  # shellcheck disable=SC2086
  $joinCmd --join 127.0.0.1 --port "$(awk '/^LISTENING /{print $2}' "$host")" --timeout 60 >"$join" 2>&1 &
  local joinPid=$!
  pids+=("$joinPid")
  wait "$hostPid" || fail "$name: the host ended with an error"
  wait "$joinPid" || fail "$name: the joiner ended with an error"
  for f in "$host" "$join"; do
    [ "$(head -n 1 "$f" | cut -d' ' -f1)" = SEED ] || fail "$name: the seeds are not the first line of $f"
    grep -q '^RESULT \(WIN\|LOST\)' "$f" || fail "$name: no winner in $f"
  done
}
out() { echo "$work/$1.out"; }
seeds() { awk '$1 == "SEED" {$1 = ""; print substr($0, 2)}' "$(out "$1")"; }
fires() { grep '^FIRE ' "$(out "$1")"; }
board() { awk -v w="$2" '$1 == "BOARD" && $2 == w {print $3}' "$(out "$1")"; }
# A fleet as it was placed: its hit cells as ship cells again.
fleet() { board "$1" "$2" | tr 2 1; }
# The seed options that replay side $1: --seed, and --fire-seed for the peer.
replay() {
  set -- $(seeds "$1")
  if [ $# -eq 2 ]; then echo "--seed $1 --fire-seed $2"; else echo "--seed $1"; fi
}

# Two copies of the peer, no seeds given: two different games.
peerCmd="$peer --auto --tick 5"
game p1 "$peerCmd" "$peerCmd"
game p2 "$peerCmd" "$peerCmd"
for side in host join; do
  [ "$(seeds p1-$side)" != "$(seeds p2-$side)" ] || fail "the $side drew the same seeds twice"
  [ "$(fleet p1-$side own)" != "$(fleet p2-$side own)" ] || fail "the $side placed the same fleet twice"
done
# The printed seeds replay the first game.
game p3 "$peerCmd $(replay p1-host)" "$peerCmd $(replay p1-join)"
for side in host join; do
  [ "$(seeds p3-$side)" = "$(seeds p1-$side)" ] || fail "the $side did not use the seeds given"
  [ "$(fires p3-$side)" = "$(fires p1-$side)" ] || fail "the $side fired other shots with the same seeds"
  [ "$(board p3-$side own)" = "$(board p1-$side own)" ] || fail "the $side's fleet and the shots at it differ"
done
echo "peer: two runs without seeds differ; the printed seeds replay the game"

# The computer without --seed joins a peer that plays a fixed game: a new
# fleet each run (the peer's view of it), the same again with the seed printed.
fixedPeer="$peer --auto --tick 5 --seed 5 --fire-seed 6"
botCmd="$bot --level normal --pace 0"
game b1 "$fixedPeer" "$botCmd"
game b2 "$fixedPeer" "$botCmd"
[ "$(seeds b1-join)" != "$(seeds b2-join)" ] || fail "the computer drew the same seed twice"
[ "$(fleet b1-host enemy)" != "$(fleet b2-host enemy)" ] || fail "the computer placed the same fleet twice"
game b3 "$fixedPeer" "$botCmd $(replay b1-join)"
[ "$(seeds b3-join)" = "$(seeds b1-join)" ] || fail "the computer did not use the seed given"
[ "$(fleet b3-host enemy)" = "$(fleet b1-host enemy)" ] || fail "the computer placed another fleet with the same seed"
[ "$(fires b3-join)" = "$(fires b1-join)" ] || fail "the computer fired other shots with the same seed"
[ "$(fires b3-host)" = "$(fires b1-host)" ] || fail "the peer's game differs against the same computer"
echo "bot: two runs without --seed differ; the printed seed replays the game"
