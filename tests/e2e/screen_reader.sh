#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program read and driven through a real accessibility bus, as a
# screen reader does: a session bus of its own (dbus-run-session), the
# AT-SPI bus launcher and registry on it, a virtual display, and the
# program with Qt's AT-SPI bridge on, started by screen_reader.py, which then plays a game
# against the computer through the bus alone and checks what a screen
# reader hears.
#   screen_reader.sh <velmora executable> <folder for the event log>
set -euo pipefail

velmora=$(realpath "$1")
out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${VELMORA_A11Y_INNER:-}" ]; then
  for tool in dbus-run-session xvfb-run /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || [ -x "$tool" ] ||
      { echo "a11y: $tool is missing (tools/install-deps.sh --test installs it)" >&2; exit 1; }
  done
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "a11y: python3-pyatspi is missing (tools/install-deps.sh --test installs it)" >&2; exit 1; }
  export VELMORA_A11Y_INNER=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$velmora" "$out"
fi

mkdir -p "$out"
# shellcheck source=../support/testlib.sh
source "$here/../support/testlib.sh"
cd "$work"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# No sound server here: the sounds fail quietly.
export PULSE_SERVER=unix:$work/no-such-server

# The accessibility bus, and the registry that tells screen readers about
# applications; the launcher starts the registry on the bus it made.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$out/bus-launcher.log" 2>&1 &
pids+=($!)
bus_up() { dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; }
wait_for 5 bus_up || true  # the driver's own wait names what is missing

# The driver listens on the bus first and then starts the program, so that
# the program's bridge learns of the listener when it starts.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
timeout 120 /usr/bin/python3 "$here/screen_reader.py" "$out" "$velmora"
