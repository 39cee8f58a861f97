#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the game from the build folder given as $1 (default: build).
# Deliberately not inside tools/netns-run.sh, unlike the tests and the
# benchmarks: a player's game must reach the LAN to be found and joined.
set -euo pipefail
build=${1:-build}
velmora="$build/app/velmora"

if [ ! -x "$velmora" ]; then
  echo "run: $velmora is not built yet; build it with: make build" >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MSG
run: there is no display here (DISPLAY and WAYLAND_DISPLAY are empty), so the
game window cannot open. Start it from a desktop session, or on a virtual
display (the packages xvfb and xauth):

  xvfb-run -a -s "-screen 0 1280x1024x24" $velmora
MSG
  exit 1
fi

exec "$velmora"
