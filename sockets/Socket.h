// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The socket layer: blocking IPv4 TCP over POSIX, the calls the game needs
// and nothing else. Every block moves whole; no call ever raises SIGPIPE.
//
// A socket is owned like any descriptor, by one TSocket, and closed when it
// goes. ShutdownSocket wakes a call that another thread is blocked in on it,
// without closing it, so its number cannot be handed to a new socket under
// that call.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FileDescriptor.h"

inline constexpr int NoSocket = NoDescriptor;  // 0 is a valid descriptor here

// A socket's owner: the program's one descriptor owner.
using TSocket = TFileDescriptor;

// Ends both directions; a call blocked on the socket in another thread
// returns (accept fails, recv gives no data). The descriptor stays open.
// Nothing happens for NoSocket.
void ShutdownSocket(int socket);

// A new TCP socket over IPv4 (close-on-exec), or NoSocket.
int OpenTcpSocket();

// Lets a listening socket bind a port that connections closed a moment ago
// still hold, so that hosting again right after a game works.
bool SetReuseAddress(int socket);

// Binds to any local address and the given port (0: the system picks one).
bool BindAnyAddress(int socket, std::uint16_t port);
// Binds to the loopback address only: nothing beyond this machine can connect.
bool BindLoopback(int socket, std::uint16_t port);

// A host takes every connection that arrives while it waits and sorts them
// out itself, so the system queues as many as it allows: a queue of one would
// turn a real joiner away behind a single silent connection.
inline constexpr int ListenBacklog = SOMAXCONN;

bool ListenOn(int socket, int backlog);

// Switches a socket between blocking and non-blocking calls.
bool SetBlocking(int socket, bool blocking);

// The port a socket is bound to, in host order; 0 when it is not bound.
std::uint16_t LocalPort(int socket);
// The IPv4 address a socket is bound to, in host order (0 for any, or when
// it is not an IPv4 socket).
std::uint32_t LocalAddress(int socket);
// The IPv4 address and port (host order) a connected socket reaches; false
// when it is not a connected IPv4 socket.
bool RemoteEndpoint(int socket, std::uint32_t& address, std::uint16_t& port);
// Binds to the given IPv4 address (host order) and port.
bool BindAddress(int socket, std::uint32_t address, std::uint16_t port);

// A game connection whose peer vanished, or whose data is never
// acknowledged, ends within this long, without a byte of the game's own:
// the kernel probes an idle connection (keep-alive) and gives up on data
// left unacknowledged (user time-out).
inline constexpr std::chrono::seconds SilenceLimit{35};
// Turns both on for a connected socket (false when the system refused).
bool WatchSilence(int socket);
// Reads exactly one block from `socket` by `deadline`; false when the
// time ran out, the peer closed or a read failed.
bool ReceiveBlockBy(int socket, std::uint8_t* data, std::size_t size, std::chrono::steady_clock::time_point deadline);

// What a failed accept means for the loop that calls it.
enum class TAcceptFailure {
  None,     // a connection was accepted
  Retry,    // interrupted, or a joiner gave up while queued: try again at once
  Pause,    // out of descriptors or memory: try again after a short pause
  Closed,   // the listening socket was shut down or is gone: it never accepts again
};

// Accepts one connection (close-on-exec, each block sent at once without
// waiting to fill a segment). Returns the new socket or NoSocket with the
// reason in `failure`.
int AcceptConnection(int listenSocket, TAcceptFailure& failure);

// Connects to address:port (both host order); once connected, each block is
// sent at once, like an accepted socket's. An address that does not
// answer makes it give up after `timeout`, with the same failure as a
// refusal. The socket is blocking again afterwards, whatever the outcome.
bool ConnectWithTimeout(int socket, std::uint32_t address, std::uint16_t port,
                        std::chrono::milliseconds timeout);

// Hands all `size` bytes to the transport, over short counts and EINTR.
// False when the connection is gone or the socket is NoSocket.
bool SendAll(int socket, const std::uint8_t* data, std::size_t size);
// The same, but gives up (false) when the transport has not taken all the
// bytes within `timeout`: a peer that stops reading never holds the sender
// longer than that.
bool SendAll(int socket, const std::uint8_t* data, std::size_t size, std::chrono::milliseconds timeout);
// The same, telling in `sent` how many bytes went out (all of them on true).
bool SendAll(int socket, const std::uint8_t* data, std::size_t size, std::chrono::milliseconds timeout,
             std::size_t& sent);

// The outcome of reading one whole block.
enum class TReadResult {
  Block,   // all bytes arrived
  NoData,  // the peer closed the connection, at the start or in the middle of the block
  Failed,  // an error, or NoSocket
};

// Reads exactly `size` bytes, over short counts and EINTR.
TReadResult ReceiveAll(int socket, std::uint8_t* data, std::size_t size);

// Dotted IPv4 text to an address in host byte order. Exactly four decimal
// parts 0..255 (leading zeros are decimal); no blanks, signs or host names.
// Invalid text gives false and the address 0.0.0.0.
bool ParseAddress(std::string_view text, std::uint32_t& address);
