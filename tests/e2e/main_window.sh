#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a virtual display: it starts, shows a window with the
# caption "Velmora" whose X11 class is the desktop entry's StartupWMClass (so
# a taskbar groups it with the menu entry), a screenshot of the screen is
# saved, the "Выйти" button is clicked as a person would, and the program
# ends with exit code 0.
#   main_window.sh <velmora executable> <folder for the screenshot>
set -euo pipefail

velmora=$(realpath "$1")
shots=$(realpath -m "$2")
entry=$(realpath "$(dirname "$0")/../../packaging/io.github.velmora.Velmora.desktop")

if [ -z "${VELMORA_E2E_INNER:-}" ]; then
  for tool in xvfb-run xdotool import xprop; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
  done
  export VELMORA_E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$velmora" "$shots"
fi

mkdir -p "$shots"
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"  # ini.txt would live here

# Polls a command until it succeeds; fails after the given number of seconds.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then return 1; fi
    sleep 0.05
  done
}

# Under AddressSanitizer: libxkbcommon-x11 hands strndup a buffer without a
# terminating zero, which the strict string checks take for an overflow.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi

# The program prints one line once its main window has been exposed and painted.
VELMORA_REPORT_SHOWN=1 "$velmora" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!

running() { kill -0 "$pid" 2>/dev/null; }
shown() { running && grep -q "main window shown" "$work/out.txt"; }
if ! wait_for 20 shown; then
  echo "e2e: the main window was not shown" >&2
  cat "$work/err.txt" >&2
  exit 1
fi

window_id() { xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -n 1; }
has_window() { [ -n "$(window_id)" ]; }
if ! wait_for 10 has_window; then
  echo "e2e: no visible window with the caption Velmora" >&2
  exit 1
fi
wid=$(window_id)
echo "e2e: window $wid, caption '$(xdotool getwindowname "$wid")'"

# WM_CLASS holds the instance and the class: WM_CLASS(STRING) = "velmora", "Velmora".
wm_class=$(xprop -id "$wid" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
startup_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
if [ -z "$wm_class" ] || [ "$wm_class" != "$startup_class" ]; then
  echo "e2e: the window's class '$wm_class' is not the desktop entry's StartupWMClass '$startup_class'" >&2
  exit 1
fi
echo "e2e: WM_CLASS class '$wm_class' = StartupWMClass"

import -window root "$shots/e2e-velmora.png"
echo "e2e: screenshot $shots/e2e-velmora.png"

# "Выйти" lies at 352, 296 (133 x 30) in the window.
xdotool mousemove --window "$wid" 418 311 click 1
ended() { ! running; }
if ! wait_for 10 ended; then
  echo "e2e: the program did not end after Выйти" >&2
  exit 1
fi
set +e
wait "$pid"
code=$?
set -e
pid=""
if [ "$code" -ne 0 ]; then
  echo "e2e: exit code $code" >&2
  cat "$work/err.txt" >&2
  exit 1
fi
echo "e2e: the program ended with exit code 0"
