#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program's command line: --help prints the usage and ends with 0,
# even without a display; an argument it does not know prints the usage and
# ends with 2 before any window opens. Usage: options.sh <velmora>
set -u
velmora=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail=0
check() {  # what, expected status, stream (out|err), command...
  local what=$1 status=$2 stream=$3
  shift 3
  local rc
  timeout 20 "$@" >"$work/out" 2>"$work/err"
  rc=$?
  if [ "$rc" -ne "$status" ] || ! grep -q -- "^usage: .*--menu" "$work/$stream"; then
    echo "FAIL ($what): status $rc, stdout:"
    cat "$work/out"
    echo "stderr:"
    cat "$work/err"
    fail=1
  fi
}

check "--help without a display" 0 out env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$velmora" --help
check "-h" 0 out env QT_QPA_PLATFORM=offscreen "$velmora" -h
check "unknown option" 2 err env QT_QPA_PLATFORM=offscreen "$velmora" --bogus
check "unknown option after --menu" 2 err env QT_QPA_PLATFORM=offscreen "$velmora" --menu --bogus
check "a stray word" 2 err env QT_QPA_PLATFORM=offscreen "$velmora" ini.txt
# Qt's own options are Qt's business.
check "Qt option, then unknown" 2 err env QT_QPA_PLATFORM=offscreen "$velmora" -style fusion --bogus
if ! grep -qF "unknown argument '--bogus'" "$work/err"; then
  echo "FAIL: Qt's option was taken for the program's"
  fail=1
fi

if [ -n "$(ls -A "$work" | grep -v '^out$\|^err$')" ]; then
  echo "FAIL: files left in the working folder:"
  ls -A "$work"
  fail=1
fi
exit $fail
