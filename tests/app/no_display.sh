#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The program started without a usable display: it says so, tells how to run
# it under Xvfb and ends with status 1, whether DISPLAY is empty or names a
# display that cannot be reached. Usage: no_display.sh <velmora>
set -u
velmora=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail=0
check() {  # what, expected text, command...
  local what=$1 expected=$2
  shift 2
  local out rc
  out=$("$@" 2>&1)
  rc=$?
  if [ "$rc" -ne 1 ] || ! grep -qF -- "$expected" <<<"$out" || ! grep -qF -- "xvfb-run" <<<"$out"; then
    echo "FAIL ($what): status $rc, output:"
    echo "$out"
    fail=1
  fi
}

check "no DISPLAY" "no display" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$velmora"

# A display number with no server behind it.
n=4093
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
check "unreachable DISPLAY" "DISPLAY=:$n" \
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$n" XAUTHORITY=/nonexistent "$velmora"

exit $fail
