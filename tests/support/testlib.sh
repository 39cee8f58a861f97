# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the shell tests (sourced): a scratch folder, background processes
# that never outlive the test, a failure that shows every output, and a
# polling wait with a deadline.
#
#   work        the scratch folder, removed at exit
#   pids+=(PID) a process killed at exit
#   fail TEXT   prints TEXT and every *.out / *.txt file in $work, exits 1
#   wait_for SECONDS COMMAND...   polls COMMAND until it succeeds (status 1 after SECONDS)

work=$(mktemp -d)
pids=()
testlib_cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap testlib_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.out "$work"/*.txt; do
    [ -f "$f" ] || continue
    echo "--- $f" >&2
    cat "$f" >&2
  done
  exit 1
}

wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then return 1; fi
    sleep 0.05
  done
}
