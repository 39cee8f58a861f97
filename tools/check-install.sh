#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks an installed Velmora: the program, the desktop entry, the icons, the
# AppStream metadata, the manual page, the copyright file and the changelog
# are where desktops and Debian look for them, nothing else is there, and
# the entry and metadata pass the validators that desktops and software
# centres use.
#   check-install.sh tree PREFIX    check what is installed under PREFIX
#   check-install.sh install BUILD  `cmake --install` BUILD into a scratch
#                                   folder and check that
set -euo pipefail

id=io.github.velmora.Velmora

fail() {
  echo "check-install: $*" >&2
  exit 1
}

# The width and height of a PNG file, from its header.
png_size() {
  local bytes
  bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' \n' ' ')
  read -r w0 w1 w2 w3 h0 h1 h2 h3 <<<"$bytes"
  echo "$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 ))x$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))"
}

check_tree() {
  local prefix=$1
  [ -d "$prefix" ] || fail "no folder $prefix"
  # As Debian places games, with the manual page and the changelog
  # compressed.
  local program=games/velmora man=share/man/man6/velmora.6.gz doc=share/doc/velmora
  local expected=(
    "$program"
    share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml
    share/icons/hicolor/scalable/apps/$id.svg
    "$man"
    "$doc/copyright"
    "$doc/changelog.gz"
  )
  local size
  for size in 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
  done
  # The game's sounds, found by the program from its own place.
  local sound
  for sound in shot splash hit sunk victory defeat joined; do
    expected+=("share/velmora/sounds/$sound.wav")
  done

  local file
  for file in "${expected[@]}"; do
    [ -f "$prefix/$file" ] || fail "missing $prefix/$file"
  done
  [ -x "$prefix/$program" ] || fail "$prefix/$program is not executable"

  # Nothing else: no test programs, headers or libraries of the build.
  local found wanted
  found=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
  wanted=$(printf '%s\n' "${expected[@]}" | sort)
  if [ "$found" != "$wanted" ]; then
    echo "check-install: files under $prefix differ from the expected ones:" >&2
    diff <(echo "$wanted") <(echo "$found") >&2 || true
    exit 1
  fi

  for size in 48 64 128 256; do
    file=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ "$(png_size "$file")" = "${size}x${size}" ] || fail "$file is $(png_size "$file"), not ${size}x${size}"
  done
  grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

  # The menu entry starts the installed program as a menu start, with the
  # installed icon.
  local entry=$prefix/share/applications/$id.desktop
  grep -qx 'Exec=velmora --menu' "$entry" || fail "$entry: Exec is not 'velmora --menu'"
  grep -qx "Icon=$id" "$entry" || fail "$entry: Icon is not $id"
  grep -qx 'Categories=Game;BoardGame;' "$entry" || fail "$entry: Categories"
  grep -q '^Name\[ru\]=' "$entry" && grep -q '^Comment\[ru\]=' "$entry" || fail "$entry: no Russian name or comment"
  # The X11 class of the program's windows (its application name).
  grep -qx 'StartupWMClass=Velmora' "$entry" || fail "$entry: StartupWMClass is not Velmora"

  desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" ||
    fail "appstreamcli rejects the metadata"

  # The manual page formats without a warning.
  local warnings
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/$man" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "manual page warnings: $warnings"
  MANWIDTH=80 man -E UTF-8 -l "$prefix/$man" 2>/dev/null | grep -q 'XDG_CONFIG_HOME/velmora/ini.txt' ||
    fail "the manual page does not tell where the settings file of a menu start is"

  # Compressed without a name or a date (gzip -n): bytes 4-7 of the header,
  # the date, are zero, and so is the flag of a stored name.
  for file in "$man" "$doc/changelog.gz"; do
    [ "$(od -An -tx1 -j3 -N5 "$prefix/$file" | tr -d ' \n')" = 0000000000 ] ||
      fail "$file carries a name or date: compress it with gzip -n"
  done
  # A machine-readable copyright file, and a Debian changelog.
  head -n 1 "$prefix/$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$doc/copyright is not in the machine-readable format"
  grep -q '^License: GPL-3.0-or-later' "$prefix/$doc/copyright" || fail "$doc/copyright names no GPL-3.0-or-later"
  zcat "$prefix/$doc/changelog.gz" | head -n 1 | grep -q '^velmora (' || fail "$doc/changelog.gz is no Debian changelog"

  echo "check-install: $prefix holds the program, entry, icons, metadata, manual page, copyright and changelog"
}

case "${1:-}" in
  tree)
    [ $# -eq 2 ] || fail "usage: $0 tree PREFIX"
    check_tree "$2"
    ;;
  install)
    [ $# -eq 2 ] || fail "usage: $0 install BUILD"
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    cmake --install "$2" --prefix "$scratch/usr" >/dev/null
    check_tree "$scratch/usr"
    ;;
  *)
    fail "usage: $0 tree PREFIX | install BUILD"
    ;;
esac
