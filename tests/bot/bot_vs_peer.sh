#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The headless computer player against the headless peer over loopback, in
# both roles: each game ends with one winner, and both sides agree on it;
# and two rounds on one connection (--rounds 2), the loser of the first
# firing first in the second.
#
#   bot_vs_peer.sh <velmora-bot> <velmora-peer>
set -euo pipefail
bot=${1:?usage: bot_vs_peer.sh <velmora-bot> <velmora-peer>}
peer=${2:?usage: bot_vs_peer.sh <velmora-bot> <velmora-peer>}
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
result() { awk '/^RESULT /{print $2}' "$1"; }

# One game: $1 a name, $2 the level, $3 "bot" or "peer" for the host, $4 a
# number for the seeds, so that every game is the same in every run; $5 the
# rounds (default 1).
play() {
  local game=$1 level=$2 hostSide=$3 seed=$4 rounds=${5:-1}
  local botSeed="--seed $seed" peerSeed="--seed $((seed + 1)) --fire-seed $((seed + 2))"
  local botOut=$work/$game-bot.out peerOut=$work/$game-peer.out
  if [ "$hostSide" = bot ]; then
    # shellcheck disable=SC2086
    "$bot" --host --port 0 --level "$level" --pace 0 --timeout 60 --rounds "$rounds" $botSeed >"$botOut" 2>&1 &
    pids+=("$!"); local botPid=$!
    wait_for 20 grep -q '^LISTENING ' "$botOut" || fail "$game: the computer never listened"
    # shellcheck disable=SC2086
    "$peer" --join 127.0.0.1 --port "$(awk '/^LISTENING /{print $2}' "$botOut")" --auto --tick 5 --timeout 60 --rounds "$rounds" $peerSeed >"$peerOut" 2>&1 &
    pids+=("$!"); local peerPid=$!
  else
    # shellcheck disable=SC2086
    "$peer" --host --port 0 --auto --tick 5 --timeout 60 --rounds "$rounds" $peerSeed >"$peerOut" 2>&1 &
    pids+=("$!"); local peerPid=$!
    wait_for 20 grep -q '^LISTENING ' "$peerOut" || fail "$game: the peer never listened"
    # shellcheck disable=SC2086
    "$bot" --join 127.0.0.1 --port "$(awk '/^LISTENING /{print $2}' "$peerOut")" --level "$level" --pace 0 --timeout 60 --rounds "$rounds" $botSeed >"$botOut" 2>&1 &
    pids+=("$!"); local botPid=$!
  fi
  wait "$botPid" || fail "$game: the computer ended with an error"
  wait "$peerPid" || fail "$game: the peer ended with an error"
  local b p
  for round in $(seq "$rounds"); do
    b=$(result "$botOut" | sed -n "${round}p")
    p=$(result "$peerOut" | sed -n "${round}p")
    { [ "$b" = WIN ] && [ "$p" = LOST ]; } || { [ "$b" = LOST ] && [ "$p" = WIN ]; } ||
      fail "$game: round $round: the sides disagree (computer '$b', peer '$p')"
    if [ "$round" -ge 2 ]; then
      grep -qx "ROUND $round" "$botOut" && grep -qx "ROUND $round" "$peerOut" || fail "$game: no ROUND $round"
      # The peer's first shot or the computer's, after the peer lost or won the last round.
      local first expected=INCOMING
      first=$(awk -v r="$round" '$1 == "ROUND" && $2 == r {on = 1} on && ($1 == "FIRE" || $1 == "INCOMING") {print $1; exit}' "$peerOut")
      [ "$(result "$peerOut" | sed -n "$((round - 1))p")" = LOST ] && expected=FIRE
      [ "$first" = "$expected" ] || fail "$game: round $round: the loser of the last round did not fire first"
    fi
  done
  [ "$(result "$botOut" | wc -l)" = "$rounds" ] || fail "$game: the computer's RESULT lines"
  grep -q "^LINE $(printf 'Компьютер'): " "$peerOut" || fail "$game: the computer did not greet"
  echo "$game: computer $(result "$botOut" | tr '\n' ' ')($(grep -c '^FIRE ' "$botOut") shots)"
}

play hard-hosts hard bot 1
play easy-joins easy peer 11
play normal-joins normal peer 21
play two-rounds normal bot 31 2
