// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The raw-socket peer shared by the tests and the benchmarks: one end of a
// loopback TCP connection that speaks the wire protocol byte by byte, with
// its own code and not the game's senders, so that it checks them. It joins
// a listening game, or listens for a joining one. Every wait has a deadline.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "GameTypes.h"
#include "WaitUntil.h"

namespace testsupport {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A text block: the text's bytes, then zeros (at most 256 bytes of text).
inline TBlock Block(std::string_view text) {
  TBlock b{};
  std::memcpy(b.data(), text.data(), std::min(text.size(), b.size()));
  return b;
}

// The text of a block: its bytes up to the first zero.
inline std::string Text(const TBlock& b) {
  const auto end = std::find(b.begin(), b.end(), std::uint8_t{0});
  return std::string(b.begin(), end);
}

inline sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

inline std::uint16_t BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
  return ntohs(a.sin_port);
}

using TCells = std::array<std::uint8_t, 100>;

// The ship cells of the tests' legal fleet: the four and a three along
// row 1, a three and two twos along row 3, a two and the singles along row 5;
// rows 2, 4 and 6 to 10 are water.
inline std::vector<std::pair<int, int>> LegalFleetCells() {
  return {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {7, 1}, {8, 1}, {1, 3}, {2, 3}, {3, 3},
          {5, 3}, {6, 3}, {8, 3}, {9, 3}, {1, 5}, {2, 5}, {4, 5}, {6, 5}, {8, 5}, {10, 5}};
}

// That fleet as the wire carries it: cell (x, y) at (x - 1) * 10 + y - 1.
inline TCells LegalFleet() {
  TCells cells{};
  for (const auto& [x, y] : LegalFleetCells()) cells[static_cast<std::size_t>((x - 1) * 10 + (y - 1))] = 1;
  return cells;
}

// Another legal fleet: the same one row lower.
inline TCells LowerFleet() {
  const TCells fleet = LegalFleet();
  TCells lower{};
  for (std::size_t i = 0; i + 1 < fleet.size(); ++i) lower[i + 1] = fleet[i];
  return lower;
}

// A fleet's block: its cells, then the rest of the block, which means nothing.
inline TBlock FleetBlock(const TCells& cells, std::uint8_t rest = 0) {
  TBlock block{};
  block.fill(rest);
  std::copy(cells.begin(), cells.end(), block.begin());
  return block;
}

class TRawPeer {
 public:
  TRawPeer() = default;
  explicit TRawPeer(int fd) : Fd_(fd) { SendAtOnce(); }
  TRawPeer(TRawPeer&& o) noexcept
      : WhileWaiting(std::move(o.WhileWaiting)), Fd_(std::exchange(o.Fd_, -1)), Listener_(std::exchange(o.Listener_, -1)) {}
  TRawPeer& operator=(TRawPeer&& o) noexcept {
    Close();
    WhileWaiting = std::move(o.WhileWaiting);
    Fd_ = std::exchange(o.Fd_, -1);
    Listener_ = std::exchange(o.Listener_, -1);
    return *this;
  }
  TRawPeer(const TRawPeer&) = delete;
  TRawPeer& operator=(const TRawPeer&) = delete;
  ~TRawPeer() { Close(); }

  // Runs between the polls of every wait (a window test keeps its event
  // loop turning here).
  std::function<void()> WhileWaiting;

  // ---- joining a game that listens ----
  bool Connect(std::uint16_t port) {
    Close();
    Fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = Loopback(port);
    if (connect(Fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return false;
    SendAtOnce();
    return true;
  }
  // The joiner's handshake.
  bool Greet(std::string_view name, std::size_t chunk = BlockSize) {
    return Send("Vlm 1.0", chunk) && Send(name, chunk);
  }

  // ---- a listening end for a game that joins ----
  std::uint16_t Listen(int backlog = 4) {
    Listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in any = Loopback(0);
    if (bind(Listener_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return 0;
    if (listen(Listener_, backlog) != 0) return 0;
    return BoundPort(Listener_);
  }
  bool HasPending(std::chrono::milliseconds wait = 0ms) const {
    pollfd p{Listener_, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(wait.count())) > 0;
  }
  bool Accept(std::chrono::milliseconds limit = kDeadline) {
    const auto end = Clock::now() + limit;
    while (!HasPending(5ms)) {
      if (Clock::now() > end) return false;
      Idle();
    }
    if (Fd_ >= 0) close(Fd_);
    Fd_ = accept4(Listener_, nullptr, nullptr, SOCK_CLOEXEC);
    SendAtOnce();
    return Fd_ >= 0;
  }

  // ---- sending ----
  // Sends bytes in pieces of `chunk` bytes. False once the connection is gone.
  bool SendBytes(const std::uint8_t* data, std::size_t size, std::size_t chunk = BlockSize) {
    for (std::size_t off = 0; off < size;) {
      const std::size_t n = std::min(chunk, size - off);
      const ssize_t r = send(Fd_, data + off, n, MSG_NOSIGNAL);
      if (r <= 0) return false;
      off += static_cast<std::size_t>(r);
    }
    return true;
  }
  bool Send(const TBlock& block, std::size_t chunk = BlockSize) { return SendBytes(block.data(), block.size(), chunk); }
  bool Send(std::string_view text, std::size_t chunk = BlockSize) { return Send(Block(text), chunk); }
  bool SendChat(std::string_view line) { return Send("TEXT") && Send(line); }
  bool SendMap(const TCells& cells) { return Send("MAP") && Send(FleetBlock(cells)); }
  bool SendBomb(std::uint8_t x, std::uint8_t y) {
    TBlock payload = Block("BOMB");
    payload[0] = x;
    payload[1] = y;
    return Send("BOMB") && Send(payload);
  }

  // ---- receiving ----
  // The next whole block; nothing when the connection ended or the deadline passed.
  std::optional<TBlock> Read(std::chrono::milliseconds limit = kDeadline) {
    TBlock b{};
    std::size_t got = 0;
    const auto end = Clock::now() + limit;
    while (got < b.size()) {
      if (Clock::now() > end) return std::nullopt;
      pollfd p{Fd_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) {
        Idle();
        continue;
      }
      const ssize_t r = recv(Fd_, b.data() + got, b.size() - got, 0);
      if (r <= 0) return std::nullopt;
      got += static_cast<std::size_t>(r);
    }
    return b;
  }
  // The next block's text ("<closed>" when none came).
  std::string ReadText(std::chrono::milliseconds limit = kDeadline) {
    const auto b = Read(limit);
    return b ? Text(*b) : std::string("<closed>");
  }
  // True when the other side closes (end of stream or a reset) before any
  // byte arrives.
  bool SeesClosed(std::chrono::milliseconds limit = kDeadline) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      pollfd p{Fd_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) {
        Idle();
        continue;
      }
      std::uint8_t byte = 0;
      return recv(Fd_, &byte, 1, 0) <= 0;
    }
    return false;
  }

  // Ends the sending direction: the other side reads end of stream.
  void EndSending() { shutdown(Fd_, SHUT_WR); }

  bool Valid() const { return Fd_ >= 0; }
  int Handle() const { return Fd_; }
  int ListenerHandle() const { return Listener_; }

  void Close() {
    if (Fd_ >= 0) close(Fd_);
    if (Listener_ >= 0) close(Listener_);
    Fd_ = Listener_ = -1;
  }

 private:
  // Each block goes out at once, as the game's own sockets send them.
  void SendAtOnce() {
    const int on = 1;
    if (Fd_ >= 0) setsockopt(Fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  void Idle() {
    if (WhileWaiting) WhileWaiting();
  }

  int Fd_ = -1;
  int Listener_ = -1;
};

}  // namespace testsupport
