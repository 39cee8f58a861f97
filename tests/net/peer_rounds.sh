#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Two headless copies play two rounds on one connection (--rounds 2): each
# round has one winner on both sides, the host fires first in round 1 and
# the loser of round 1 fires first in round 2, both sides write the score
# as round 2 begins, and the boards at the end are round 2's on both sides.
#
#   peer_rounds.sh <velmora-peer>
set -euo pipefail
peer=${1:?usage: peer_rounds.sh <velmora-peer>}
# shellcheck source=../support/testlib.sh
source "$(dirname "$0")/../support/testlib.sh"

# The RESULT lines of a side, in order, as one word: "WIN LOST".
results() { awk '/^RESULT /{printf "%s%s", sep, $2; sep=" "}' "$1"; }
# Who acted first in round $2 of output $1: FIRE (this side) or INCOMING.
first_of_round() {
  awk -v r="$2" '$1 == "ROUND" {round = $2} (round ? round : 1) == r && ($1 == "FIRE" || $1 == "INCOMING") {print $1; exit}' "$1"
}

# $1 a name, $2 and $3 the host's and the joiner's seeds, $4 who must win round 1.
play() {
  local game=$1 hostSeeds=$2 joinSeeds=$3 firstWinner=$4
  local host=$work/$game-host.out join=$work/$game-join.out
  # shellcheck disable=SC2086
  "$peer" --host --port 0 --name Хозяин --auto --tick 10 --timeout 90 --rounds 2 $hostSeeds >"$host" 2>&1 &
  local hostPid=$!
  pids+=("$hostPid")
  wait_for 20 grep -q '^LISTENING ' "$host" || fail "$game: the host never listened"
  # shellcheck disable=SC2086
  "$peer" --join 127.0.0.1 --port "$(awk '/^LISTENING /{print $2}' "$host")" --name Гость --auto --tick 10 \
    --timeout 90 --rounds 2 $joinSeeds >"$join" 2>&1 &
  local joinPid=$!
  pids+=("$joinPid")
  wait "$hostPid" || fail "$game: the host exited with $?"
  wait "$joinPid" || fail "$game: the joiner exited with $?"

  [ "$(grep -c '^ROUND ' "$host")" = 1 ] && grep -qx 'ROUND 2' "$host" || fail "$game: the host's ROUND lines"
  [ "$(grep -c '^ROUND ' "$join")" = 1 ] && grep -qx 'ROUND 2' "$join" || fail "$game: the joiner's ROUND lines"
  [ "$(grep -c '^CONNECTED' "$join")" = 1 ] || fail "$game: more than one connection"
  local hr jr
  hr=$(results "$host")
  jr=$(results "$join")
  local -A opposite=([WIN]=LOST [LOST]=WIN)
  read -r h1 h2 <<<"$hr"
  read -r j1 j2 <<<"$jr"
  [ -n "${h2:-}" ] && [ "$j1" = "${opposite[$h1]}" ] && [ "$j2" = "${opposite[$h2]}" ] ||
    fail "$game: results host '$hr', joiner '$jr'"
  local winner=host loser=join
  [ "$h1" = LOST ] && winner=join loser=host
  [ "$winner" = "$firstWinner" ] || fail "$game: the $winner won round 1, not the $firstWinner (the seeds play another game)"

  [ "$(first_of_round "$host" 1)" = FIRE ] || fail "$game: the host did not fire first in round 1"
  [ "$(first_of_round "$work/$game-$loser.out" 2)" = FIRE ] || fail "$game: the loser of round 1 did not fire first in round 2"
  [ "$(first_of_round "$work/$game-$winner.out" 2)" = INCOMING ] || fail "$game: the winner of round 1 fired first in round 2"
  grep -qE '^(LINE|LOCAL) Новая партия\. Счёт 0:1, вы стреляете первым\.$' "$work/$game-$loser.out" ||
    fail "$game: the loser's score line"
  grep -qE '^(LINE|LOCAL) Новая партия\. Счёт 1:0, первым стреляет оппонент\.$' "$work/$game-$winner.out" ||
    fail "$game: the winner's score line"

  board() { awk -v w="$2" '$1 == "BOARD" && $2 == w {print $3}' "$1"; }
  [ "$(board "$host" enemy)" = "$(board "$join" own)" ] || fail "$game: the host's view of the joiner's fleet differs"
  [ "$(board "$join" enemy)" = "$(board "$host" own)" ] || fail "$game: the joiner's view of the host's fleet differs"
  # The round-2 shots on both sides agree too.
  fired() { awk '$1 == "ROUND" {r = 1} r && $1 == "FIRE" && $4 != "REFUSED" {print $2, $3, ($4 == "MISS" ? "MISS" : "HIT")}' "$1" | sort; }
  landed() { awk '$1 == "ROUND" {r = 1} r && $1 == "INCOMING" {print $2, $3, $4}' "$1" | sort; }
  [ "$(fired "$host")" = "$(landed "$join")" ] || fail "$game: round 2: the host's shots and the joiner's board disagree"
  [ "$(fired "$join")" = "$(landed "$host")" ] || fail "$game: round 2: the joiner's shots and the host's board disagree"
  echo "$game: host $hr, joiner $jr"
}

play "host-wins-first" "--seed 1 --fire-seed 2" "--seed 3 --fire-seed 4" host
play "joiner-wins-first" "--seed 9 --fire-seed 10" "--seed 11 --fire-seed 12" join
echo "two rounds on one connection, the loser of the first firing first in the second"
