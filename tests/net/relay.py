#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Velmora developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A relay between a joiner and a host on loopback that records both
# directions of the stream, and may cut the connection after a number of
# 256-byte blocks (counted over both directions).
#
#   relay.py <host port> <record prefix> [cut after N blocks]
#
# Prints "RELAY <port>" once it listens; writes <prefix>.up (joiner to host)
# and <prefix>.down (host to joiner).
import selectors
import socket
import sys

host_port = int(sys.argv[1])
prefix = sys.argv[2]
cut = int(sys.argv[3]) if len(sys.argv) > 3 else None

listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
print(f"RELAY {listener.getsockname()[1]}", flush=True)
listener.settimeout(60)
joiner, _ = listener.accept()
host = socket.create_connection(("127.0.0.1", host_port), timeout=10)
files = {joiner: open(prefix + ".up", "wb"), host: open(prefix + ".down", "wb")}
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
        data = s.recv(4096)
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
        other[s].sendall(data)
        sent += len(data)
        if cut is not None and sent >= cut * 256:
            # The cut: both ends see the connection reset.
            for end in (joiner, host):
                end.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
                end.close()
            open_ends = 0
            break
for f in files.values():
    f.close()
