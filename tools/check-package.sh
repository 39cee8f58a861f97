#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package (`make package` runs this) and checks it without
# installing it: unpacked into a scratch root, it holds the program, desktop
# entry, icons, metadata, manual page, copyright file and changelog under
# /usr and nothing else; it has no maintainer scripts (so removing it leaves
# nothing behind); its dependencies name Qt's libraries and what the program
# loads at run time; the program is hardened and holds no build path; lintian
# finds no error and no warning; every source file names its licence.
#   check-package.sh [BUILD]   BUILD (default build-package) is configured
#                              with the "package" preset when it is not yet
# Every file of the package is dated SOURCE_DATE_EPOCH, the last commit's
# date unless it is set, so two builds of one commit give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
# What the build writes gets the standard modes whatever the caller's umask
# (002 would make group-writable folders and files: other bytes).
umask 022
build=${1:-build-package}

fail() {
  echo "check-package: $*" >&2
  exit 1
}

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || fail "no SOURCE_DATE_EPOCH, and no git history to take it from"
fi
export SOURCE_DATE_EPOCH

bash tools/check-licensing.sh

[ -f "$build/CPackConfig.cmake" ] || cmake --preset package -B "$build" >/dev/null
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
for need in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-translations-l10n fonts-dejavu-core \
  libcanberra0 libglib2.0-0; do
  grep -qxF "$need" <<<"$names" || fail "Depends lacks $need: $depends"
done

# Every file belongs to root and is dated SOURCE_DATE_EPOCH (or earlier),
# and the package runs no script of its own.
# In UTC, as the date it is compared with: dpkg-deb shows local times.
contents=$(TZ=UTC dpkg-deb -c "$deb")
if awk '{print $2}' <<<"$contents" | grep -vqx 'root/root'; then
  fail "files not owned by root/root"
fi
newest=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M')
if awk -v newest="$newest" '$4 " " $5 > newest' <<<"$contents" | grep -q .; then
  fail "files dated after SOURCE_DATE_EPOCH ($newest)"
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
program=$scratch/root/usr/games/velmora
"$program" --help | grep -q -- '--menu' || fail "the packaged program does not run"

# Hardened as Debian builds: relocations read-only before main() (RELRO,
# BIND_NOW), a position-independent executable, the stack protector and
# fortified libc calls.
dynamic=$(readelf -d "$program") headers=$(readelf -hl "$program") symbols=$(nm -D "$program")
grep -q 'BIND_NOW' <<<"$dynamic" || fail "the program is not linked with -z now"
grep -q 'GNU_RELRO' <<<"$headers" || fail "the program has no RELRO segment"
grep -q 'DYN (Position-Independent Executable' <<<"$headers" || fail "the program is no PIE"
grep -q ' __stack_chk_fail' <<<"$symbols" || fail "the program has no stack protector"
grep -Eq ' __[a-z]+_chk(@|$)' <<<"$symbols" || fail "the program calls no fortified function"
echo "check-package: hardened: BIND_NOW, GNU_RELRO, PIE, $(grep -Eo ' __[a-z]+_chk(_fail)?' <<<"$symbols" | tr -d ' ' | sort -u | tr '\n' ' ')"
# No build path: the source and build folders appear nowhere in it.
for dir in "$(pwd -P)" "$(cd "$build" && pwd -P)"; do
  ! grep -qaF "$dir" "$program" || fail "the program holds the build path $dir"
done

# What a distribution's reviewer runs first. Informational and pedantic
# tags are shown too; errors and warnings fail the check.
echo "== lintian"
lintian --info --display-info --pedantic --fail-on error,warning "$deb" || fail "lintian finds errors or warnings"
echo "== lintian: no error, no warning"

echo "check-package: $deb is complete"
