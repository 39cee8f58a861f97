#!/usr/bin/env bash
# Starts the game from the build folder given as $1.
set -euo pipefail
build=${1:-build}
if [ -x "$build/app/velmora" ]; then
  exec "$build/app/velmora"
fi
exec "$build/tools/velmora-fleet"
