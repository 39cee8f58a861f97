#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package in a configured build folder (`make package`
# does the same) and checks it without installing it: unpacked into a
# scratch root, it holds the program, desktop entry, icons, metadata and
# manual page under /usr and nothing else; it has no maintainer scripts (so
# removing it leaves nothing behind); its dependencies name Qt's libraries and
# what the program loads at run time. Usage: check-package.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

fail() {
  echo "check-package: $*" >&2
  exit 1
}

[ -f "$build/CPackConfig.cmake" ] || fail "$build is not a configured build folder"
# The package holds the program alone, but CPack builds every target first.
cmake --build "$build" -j 2
rm -f "$build"/velmora_*.deb
(cd "$build" && cpack -G DEB)

debs=("$build"/velmora_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one velmora_*.deb in $build"
deb=${debs[0]}
echo
echo "== $deb"
dpkg-deb -I "$deb"
echo
dpkg-deb -c "$deb"
echo

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velmora ] || fail "package name: $(field Package)"
[ "$(field Section)" = games ] || fail "section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
depends=$(field Depends)
# The package names alone, one a line.
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for need in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-translations-l10n fonts-dejavu-core; do
  grep -qxF "$need" <<<"$names" || fail "Depends lacks $need: $depends"
done

# Every file belongs to root, and the package runs no script of its own.
if dpkg-deb -c "$deb" | awk '{print $2}' | grep -vqx 'root/root'; then
  fail "files not owned by root/root"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -e "$deb" "$scratch/control"
for script in preinst postinst prerm postrm config triggers; do
  [ ! -e "$scratch/control/$script" ] || fail "the package has a $script script"
done

dpkg -x "$deb" "$scratch/root"
[ "$(ls -A "$scratch/root")" = usr ] || fail "the package installs outside /usr: $(ls -A "$scratch/root")"
bash tools/check-install.sh tree "$scratch/root/usr"
"$scratch/root/usr/bin/velmora" --help | grep -q -- '--menu' || fail "the packaged program does not run"

echo "check-package: $deb is complete"
