#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command inside a fresh private network namespace, so that nothing
# it sends (a broadcast above all) can leave this machine.
#
#   tools/netns-run.sh [--veth] COMMAND [ARG...]
#
# The namespace holds only loopback, brought up. With --veth it also holds
# a veth pair whose two ends are both inside it: v0 with 10.77.0.1/24 and v1
# with 10.77.0.2/24, broadcast address 10.77.0.255 on both, both up, so a
# broadcast to 10.77.0.255 comes back to a socket in the same namespace and
# goes nowhere else. The namespace ends
# with the command; its exit status is the command's.
#
# As root this uses `unshare -n`; otherwise `unshare -rn` (a user namespace
# in which the caller is root, so it may create the veth pair). It nests: run
# inside such a namespace it makes a fresh one again. X's abstract unix
# sockets belong to the network namespace: an X server started outside is
# reached through its socket file in /tmp/.X11-unix alone, so the tests start
# their Xvfb inside (xvfb-run within the command).
set -euo pipefail

usage() {
  echo "usage: $0 [--veth] COMMAND [ARG...]" >&2
  exit 2
}

if [ "${1:-}" = "--inside-namespace" ]; then
  shift
  veth=$1
  shift
  # Refuse to go on unless this really is a new namespace: nothing but lo.
  # /proc/net/dev lists the interfaces of the reader's network namespace; it
  # is read by the shell alone, as every test process pays for this script.
  links=""
  while IFS=: read -r name _; do
    name=${name#"${name%%[![:space:]]*}"}  # the name, without the leading blanks
    case $name in *"|"*) continue ;; esac  # the two heading lines
    links+="$name "
  done </proc/net/dev
  if [ "$links" != "lo " ]; then
    echo "netns-run: not a fresh network namespace (interfaces: $links); refusing" >&2
    exit 3
  fi
  ip link set lo up
  if [ "$veth" = 1 ]; then
    ip link add v0 type veth peer name v1
    ip addr add 10.77.0.1/24 brd + dev v0
    ip addr add 10.77.0.2/24 brd + dev v1
    ip link set v0 up
    ip link set v1 up
    # Programs see an interface as running (IFF_RUNNING) only once the
    # kernel has marked it operationally up, a moment after the carrier.
    for ((i = 0; i < 100; i++)); do
      if ip -o link show v0 | grep -q 'state UP' && ip -o link show v1 | grep -q 'state UP'; then
        break
      fi
      sleep 0.05
    done
  fi
  exec "$@"
fi

veth=0
if [ "${1:-}" = "--veth" ]; then
  veth=1
  shift
fi
[ $# -gt 0 ] || usage

for tool in unshare ip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "netns-run: '$tool' is missing (packages util-linux and iproute2)" >&2
    exit 3
  fi
done

if [ "$EUID" -eq 0 ]; then
  new_namespace=(unshare -n)
else
  new_namespace=(unshare -rn)
fi
exec "${new_namespace[@]}" -- bash "$0" --inside-namespace "$veth" "$@"
