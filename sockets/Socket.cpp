// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The socket layer over POSIX: blocking IPv4 TCP, whole-block sends and
// receives, a connect that gives up, and descriptors with one owner each.
#include "Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

sockaddr_in MakeAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return a;
}

// The IPv4 address and port `socket` is bound to; false when it is not an
// IPv4 socket.
bool BoundTo(int socket, sockaddr_in& a) {
  socklen_t len = sizeof a;
  return getsockname(socket, reinterpret_cast<sockaddr*>(&a), &len) == 0 && a.sin_family == AF_INET;
}

// Waits until a non-blocking connect has finished or `timeout` has passed;
// true when it connected.
bool FinishConnect(int socket, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{socket, POLLOUT, 0};
    const int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    int error = 0;
    socklen_t len = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return false;
    return error == 0;
  }
}

// A game sends a message as two blocks, command and payload, and waits for
// no answer. Without this the payload would sit in the sender until the
// peer's delayed acknowledgement of the command came back, tens of ms later.
void SendAtOnce(int socket) {
  const int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

void ShutdownSocket(int socket) {
  if (socket != NoSocket) shutdown(socket, SHUT_RDWR);
}

bool SetBlocking(int socket, bool blocking) {
  const int flags = fcntl(socket, F_GETFL);
  if (flags < 0) return false;
  const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return wanted == flags || fcntl(socket, F_SETFL, wanted) == 0;
}

int OpenTcpSocket() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  return s < 0 ? NoSocket : s;
}

bool SetReuseAddress(int socket) {
  const int on = 1;
  return setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0;
}

bool BindLoopback(int socket, std::uint16_t port) {
  const sockaddr_in a = MakeAddress(INADDR_LOOPBACK, port);
  return bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

bool BindAnyAddress(int socket, std::uint16_t port) {
  const sockaddr_in a = MakeAddress(INADDR_ANY, port);
  return bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

bool ListenOn(int socket, int backlog) { return listen(socket, backlog) == 0; }

std::uint16_t LocalPort(int socket) {
  sockaddr_in a{};
  return BoundTo(socket, a) ? ntohs(a.sin_port) : 0;
}

std::uint32_t LocalAddress(int socket) {
  sockaddr_in a{};
  return BoundTo(socket, a) ? ntohl(a.sin_addr.s_addr) : 0;
}

bool RemoteEndpoint(int socket, std::uint32_t& address, std::uint16_t& port) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return false;
  address = ntohl(a.sin_addr.s_addr);
  port = ntohs(a.sin_port);
  return true;
}

bool BindAddress(int socket, std::uint32_t address, std::uint16_t port) {
  const sockaddr_in a = MakeAddress(address, port);
  return bind(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

bool WatchSilence(int socket) {
  // Idle for 10 s, then a probe every 5 s; whatever stays unanswered or
  // unacknowledged for 30 s ends the connection (ETIMEDOUT), which comes
  // to at most SilenceLimit after the peer was last heard.
  constexpr int on = 1;
  constexpr int idle = 10;
  constexpr int interval = 5;
  constexpr int count = 4;
  constexpr unsigned userTimeout = 30'000;
  static_assert(idle + interval * (count + 1) <= SilenceLimit.count() && userTimeout / 1000 <= SilenceLimit.count());
  bool ok = setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0;
  ok = setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 && ok;
  ok = setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 && ok;
  ok = setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) == 0 && ok;
  ok = setsockopt(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout) == 0 && ok;
  return ok;
}

int AcceptConnection(int listenSocket, TAcceptFailure& failure) {
  const int s = accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
  if (s >= 0) {
    SendAtOnce(s);
    failure = TAcceptFailure::None;
    return s;
  }
  switch (errno) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EAGAIN:
      failure = TAcceptFailure::Retry;
      break;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      failure = TAcceptFailure::Pause;
      break;
    default:  // EINVAL after shutdown, EBADF, ENOTSOCK...
      failure = TAcceptFailure::Closed;
      break;
  }
  return NoSocket;
}

bool ConnectWithTimeout(int socket, std::uint32_t address, std::uint16_t port,
                        std::chrono::milliseconds timeout) {
  if (socket == NoSocket || !SetBlocking(socket, false)) return false;
  const sockaddr_in a = MakeAddress(address, port);
  bool connected = connect(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  if (!connected && (errno == EINPROGRESS || errno == EINTR)) connected = FinishConnect(socket, timeout);
  if (connected) SendAtOnce(socket);
  return SetBlocking(socket, true) && connected;
}

bool SendAll(int socket, const std::uint8_t* data, std::size_t size) {
  if (socket == NoSocket) return false;
  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t n = send(socket, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

// Waits until `socket` is ready for `events` or `deadline` passes.
bool WaitReady(int socket, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{socket, events, 0};
    const int n = poll(&p, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1000)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

}  // namespace

bool SendAll(int socket, const std::uint8_t* data, std::size_t size, std::chrono::milliseconds timeout) {
  std::size_t sent = 0;
  return SendAll(socket, data, size, timeout, sent);
}

bool SendAll(int socket, const std::uint8_t* data, std::size_t size, std::chrono::milliseconds timeout,
             std::size_t& sent) {
  sent = 0;
  if (socket == NoSocket) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (sent < size) {
    const ssize_t n = send(socket, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitReady(socket, POLLOUT, deadline)) return false;
  }
  return true;
}

TReadResult ReceiveAll(int socket, std::uint8_t* data, std::size_t size) {
  if (socket == NoSocket) return TReadResult::Failed;
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = recv(socket, data + got, size - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return TReadResult::Failed;
    }
    if (n == 0) return TReadResult::NoData;  // a part of a block is no block
    got += static_cast<std::size_t>(n);
  }
  return TReadResult::Block;
}

bool ReceiveBlockBy(int socket, std::uint8_t* data, std::size_t size, std::chrono::steady_clock::time_point deadline) {
  if (socket == NoSocket) return false;
  std::size_t got = 0;
  while (got < size) {
    // What is there is taken at once; only a block not yet whole waits,
    // and never past the deadline.
    const ssize_t n = recv(socket, data + got, size - got, MSG_DONTWAIT);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!WaitReady(socket, POLLIN, deadline)) return false;
  }
  return true;
}

bool ParseAddress(std::string_view text, std::uint32_t& address) {
  address = 0;
  std::uint32_t result = 0;
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t end = part < 3 ? text.find('.', start) : text.size();
    if (end == std::string_view::npos) return false;
    const std::string_view digits = text.substr(start, end - start);
    if (digits.empty()) return false;
    std::uint32_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;  // blanks, signs, letters, a fifth dot
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      if (value > 255) return false;
    }
    result = (result << 8) | value;
    start = end + 1;
  }
  address = result;
  return true;
}
