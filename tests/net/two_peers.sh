#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Two headless copies of the game play whole games against each other over
# loopback, and both sides must agree on everything: who won, every shot and
# its outcome, and both fleets with their hits.
#
#   two_peers.sh <velmora-peer>
set -euo pipefail
peer=${1:?usage: two_peers.sh <velmora-peer>}
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"

# One game. $1: a name for it; the rest of the words in $2 and $3 go to the
# host and the joiner.
play() {
  local game=$1 hostArgs=$2 joinArgs=$3
  local host=$work/$game-host.out join=$work/$game-join.out
  # shellcheck disable=SC2086
  "$peer" --host --port 0 --name Хозяин --auto --tick 10 --timeout 60 $hostArgs >"$host" 2>&1 &
  local hostPid=$!
  pids+=("$hostPid")
  local port=""
  for _ in $(seq 200); do
    port=$(awk '/^LISTENING /{print $2}' "$host")
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || fail "$game: the host never listened"
  # shellcheck disable=SC2086
  "$peer" --join 127.0.0.1 --port "$port" --name Гость --auto --tick 10 --timeout 60 $joinArgs >"$join" 2>&1 &
  local joinPid=$!
  pids+=("$joinPid")
  wait "$hostPid" || fail "$game: the host exited with $?"
  wait "$joinPid" || fail "$game: the joiner exited with $?"

  local hr jr
  hr=$(awk '/^RESULT /{print $2}' "$host")
  jr=$(awk '/^RESULT /{print $2}' "$join")
  { [ "$hr" = WIN ] && [ "$jr" = LOST ]; } || { [ "$hr" = LOST ] && [ "$jr" = WIN ]; } ||
    fail "$game: results $hr / $jr"

  board() { awk -v w="$2" '$1 == "BOARD" && $2 == w {print $3}' "$1"; }
  [ "$(board "$host" enemy)" = "$(board "$join" own)" ] || fail "$game: the host's view of the joiner's fleet differs"
  [ "$(board "$join" enemy)" = "$(board "$host" own)" ] || fail "$game: the joiner's view of the host's fleet differs"
  [ -n "$(board "$host" own)" ] || fail "$game: no board printed"

  # Every shot one side fired arrived on the other with the same outcome.
  fired() { awk '$1 == "FIRE" && $4 != "REFUSED" {print $2, $3, ($4 == "MISS" ? "MISS" : "HIT")}' "$1" | sort; }
  landed() { awk '$1 == "INCOMING" {print $2, $3, $4}' "$1" | sort; }
  [ "$(fired "$host")" = "$(landed "$join")" ] || fail "$game: the host's shots and the joiner's board disagree"
  [ "$(fired "$join")" = "$(landed "$host")" ] || fail "$game: the joiner's shots and the host's board disagree"

  # The host announced the joiner; the loser read its two lines in order.
  [ "$(grep '^LINE ' "$host" | head -2 | tr '\n' '|')" = "LINE С вами готов сыграть игрок...|LINE Гость|" ] ||
    fail "$game: the host's announcement lines"
  local loser=$join name=Гость
  [ "$hr" = LOST ] && loser=$host name=Хозяин
  [ "$(grep -E '^LINE (К сожалению|Хреновый)' "$loser" | tr '\n' '|')" = \
    "LINE К сожалению вы проиграли...|LINE Хреновый из тебя моряк, $name!  :)|" ] || fail "$game: the loser's lines"
  grep -qx 'LINE Оппонент вышел из игры.' "$loser" || fail "$game: the loser was not told that the winner left"
  echo "$game: host $hr, joiner $jr, $(grep -c '^FIRE' "$host") + $(grep -c '^FIRE' "$join") shots"
}

play "both-at-once" "--seed 1 --fire-seed 2" "--seed 3 --fire-seed 4 --chat привет"
grep -qx 'LINE Гость: привет' "$work/both-at-once-host.out" || fail "the chat line did not arrive"
play "host-starts-late" "--seed 6 --fire-seed 106 --start-delay 300" "--seed 7 --fire-seed 206"
grep -qx 'LOCAL Игра начата...' "$work/host-starts-late-host.out" || fail "a late Start must start the game at once"
play "joiner-starts-late" "--seed 9 --fire-seed 10" "--seed 11 --fire-seed 12 --start-delay 300"
grep -qx 'LOCAL Игра начата...' "$work/joiner-starts-late-join.out" || fail "a late Start must start the game at once"
play "scripted" "--seed 13 --fire-seed 14" "--seed 15 --fire-seed 16 --script $(dirname "$0")/joiner.script"
grep -qx 'LINE Гость: готов' "$work/scripted-host.out" || fail "the scripted chat line did not arrive"
[ "$(grep -m1 '^FIRE' "$work/scripted-join.out" | cut -d' ' -f1-3)" = "FIRE 1 1" ] || fail "the scripted shot was not the first"
echo "all four games agree on both sides"
