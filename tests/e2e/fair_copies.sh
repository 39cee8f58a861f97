#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Two real copies on one virtual display play fair by mouse: every shot at a
# cell the shooter's screen shows as unknown is taken (fair_copies.py).
#   fair_copies.sh <velmora executable> <folder for a picture of a stall>
set -euo pipefail
if [ -z "${VELMORA_E2E_INNER:-}" ]; then
  for tool in xvfb-run xdotool import python3; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
  done
  export VELMORA_E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
exec python3 "$(dirname "$0")/fair_copies.py" "$@"
