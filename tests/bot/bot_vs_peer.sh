#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The headless computer player against the headless peer over loopback, in
# both roles: each game ends with one winner, and both sides agree on it.
#
#   bot_vs_peer.sh <velmora-bot> <velmora-peer>
set -euo pipefail
bot=${1:?usage: bot_vs_peer.sh <velmora-bot> <velmora-peer>}
peer=${2:?usage: bot_vs_peer.sh <velmora-bot> <velmora-peer>}
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"
result() { awk '/^RESULT /{print $2}' "$1"; }

# One game: $1 a name, $2 the level, $3 "bot" or "peer" for the host, $4 a
# number for the seeds, so that every game is the same in every run.
play() {
  local game=$1 level=$2 hostSide=$3 seed=$4
  local botSeed="--seed $seed" peerSeed="--seed $((seed + 1)) --fire-seed $((seed + 2))"
  local botOut=$work/$game-bot.out peerOut=$work/$game-peer.out
  if [ "$hostSide" = bot ]; then
    # shellcheck disable=SC2086
    "$bot" --host --port 0 --level "$level" --pace 0 --timeout 60 $botSeed >"$botOut" 2>&1 &
    pids+=("$!"); local botPid=$!
    wait_for 20 grep -q '^LISTENING ' "$botOut" || fail "$game: the computer never listened"
    # shellcheck disable=SC2086
    "$peer" --join 127.0.0.1 --port "$(awk '/^LISTENING /{print $2}' "$botOut")" --auto --tick 5 --timeout 60 $peerSeed >"$peerOut" 2>&1 &
    pids+=("$!"); local peerPid=$!
  else
    # shellcheck disable=SC2086
    "$peer" --host --port 0 --auto --tick 5 --timeout 60 $peerSeed >"$peerOut" 2>&1 &
    pids+=("$!"); local peerPid=$!
    wait_for 20 grep -q '^LISTENING ' "$peerOut" || fail "$game: the peer never listened"
    # shellcheck disable=SC2086
    "$bot" --join 127.0.0.1 --port "$(awk '/^LISTENING /{print $2}' "$peerOut")" --level "$level" --pace 0 --timeout 60 $botSeed >"$botOut" 2>&1 &
    pids+=("$!"); local botPid=$!
  fi
  wait "$botPid" || fail "$game: the computer ended with an error"
  wait "$peerPid" || fail "$game: the peer ended with an error"
  local b p
  b=$(result "$botOut")
  p=$(result "$peerOut")
  { [ "$b" = WIN ] && [ "$p" = LOST ]; } || { [ "$b" = LOST ] && [ "$p" = WIN ]; } ||
    fail "$game: the sides disagree (computer $b, peer $p)"
  grep -q "^LINE $(printf 'Компьютер'): " "$peerOut" || fail "$game: the computer did not greet"
  echo "$game: computer $b ($(grep -c '^FIRE ' "$botOut") shots)"
}

play hard-hosts hard bot 1
play easy-joins easy peer 11
play normal-joins normal peer 21
