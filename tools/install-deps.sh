#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages Velmora needs. Does nothing when everything
# is present; otherwise uses apt-get as root or via sudo.
#
#   tools/install-deps.sh            what building and running the game needs
#   tools/install-deps.sh --package  that, plus what building and checking the
#                                    Debian package needs
#   tools/install-deps.sh --test     all that, plus what the tests, benchmarks
#                                    and CI need
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config
  qt6-base-dev libgl-dev
)
# Loaded by the program at run time: Qt's Russian texts of its dialogs.
packages+=(qt6-translations-l10n)
# The game's sounds go to the desktop's sound system through libcanberra.
packages+=(libcanberra-dev libcanberra-pulse libglib2.0-dev)
# Fair play between two copies: the commitment to a fleet and its salt.
packages+=(libsodium-dev)
if [ "${1:-}" = "--test" ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool imagemagick x11-utils fonts-dejavu-core
    clang libclang-rt-14-dev
    iproute2 util-linux
    # Keeps compiled objects between builds of the same sources (CI builds
    # the commit a session has just built).
    ccache
    # Draws the pictures' SVG sources for velmora-render-assets and the test
    # of the committed PNGs; the program itself never loads it.
    qt6-svg-dev
    # The sounds are heard in a null sink of a PulseAudio server of the
    # test's own; the screen reader's events are read off an accessibility
    # bus of the test's own.
    pulseaudio pulseaudio-utils
    dbus dbus-x11 at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  )
fi
if [ "${1:-}" = "--test" ] || [ "${1:-}" = "--package" ]; then
  packages+=(desktop-file-utils appstream man-db dpkg-dev lintian python3 git)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "error: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
