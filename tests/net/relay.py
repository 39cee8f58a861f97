#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A relay between a joiner and a host on loopback that records both
# directions of the stream, and may cut the connection after a number of
# 256-byte blocks (counted over both directions).
#
#   relay.py <host port> <record prefix> [cut after N blocks [again]]
#
# Prints "RELAY <port>" once it listens; writes <prefix>.up (joiner to host)
# and <prefix>.down (host to joiner). With "again", it goes on after the cut:
# every later connection to it is relayed whole to a new connection to the
# host (recorded after the first), until none comes for 60 s.
import selectors
import socket
import sys

host_port = int(sys.argv[1])
prefix = sys.argv[2]
cut = int(sys.argv[3]) if len(sys.argv) > 3 else None
again = len(sys.argv) > 4 and sys.argv[4] == "again"

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(f"RELAY {listener.getsockname()[1]}", flush=True)
listener.settimeout(60)


def reset(end):
    end.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
    end.close()


def relay(joiner, cut, mode):
    try:
        host = socket.create_connection(("127.0.0.1", host_port), timeout=10)
    except OSError:
        reset(joiner)  # the host is not there (yet): the joiner sees a refusal
        return
    files = {joiner: open(prefix + ".up", mode), host: open(prefix + ".down", mode)}
    other = {joiner: host, host: joiner}
    sent = 0  # bytes relayed, both ways
    sel = selectors.DefaultSelector()
    for s in (joiner, host):
        s.setblocking(True)
        sel.register(s, selectors.EVENT_READ)
    open_ends = 2
    while open_ends > 0:
        for key, _ in sel.select(timeout=60):
            s = key.fileobj
            try:
                data = s.recv(4096)
            except OSError:
                data = b""
            if not data:
                sel.unregister(s)
                open_ends -= 1
                try:
                    other[s].shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                continue
            if cut is not None:
                data = data[: max(0, cut * 256 - sent)]
            files[s].write(data)
            try:
                other[s].sendall(data)
            except OSError:
                pass
            sent += len(data)
            if cut is not None and sent >= cut * 256:
                # The cut: both ends see the connection reset.
                reset(joiner)
                reset(host)
                open_ends = 0
                break
    for f in files.values():
        f.close()


joiner, _ = listener.accept()
relay(joiner, cut, "wb")
while again:
    try:
        joiner, _ = listener.accept()
    except socket.timeout:
        break
    relay(joiner, None, "ab")
