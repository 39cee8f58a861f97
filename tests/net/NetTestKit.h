// Helpers for the networking tests: a raw-socket peer that speaks the wire
// protocol byte by byte (without the game's own senders), a thread that
// plays the game window's timer, and waits with a deadline.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "GameState.h"
#include "Net.h"
#include "Socket.h"
#include "TextBlock.h"

namespace nettest {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A hang must fail fast, but a loaded sanitizer build must not fail at all.
inline constexpr auto kDeadline = 15s;

// Polls `condition` until it holds or the deadline passes.
template <class F>
bool WaitUntil(F condition, std::chrono::milliseconds limit = kDeadline) {
  const auto end = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

inline TBlock Block(std::string_view text) { return TextToBlock(text); }

// The port ListenSocket is bound to.
inline std::uint16_t HostPort() { return LocalPort(ListenSocket.load()); }

// One end of a loopback TCP connection, driven by hand.
class TRawPeer {
 public:
  TRawPeer() = default;
  // Each block goes out at once, as the game's own sockets send them.
  explicit TRawPeer(int fd) : Fd(fd) {
    const int on = 1;
    if (Fd >= 0) setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  TRawPeer(TRawPeer&& o) noexcept : Fd(std::exchange(o.Fd, -1)) {}
  TRawPeer& operator=(TRawPeer&& o) noexcept {
    Close();
    Fd = std::exchange(o.Fd, -1);
    return *this;
  }
  ~TRawPeer() { Close(); }

  static TRawPeer Connect(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    return TRawPeer(fd);
  }

  bool Valid() const { return Fd >= 0; }
  int Handle() const { return Fd; }

  // Sends bytes in pieces of `chunk` bytes. False once the connection is gone.
  bool SendBytes(const std::uint8_t* data, std::size_t size, std::size_t chunk = BlockSize) {
    for (std::size_t off = 0; off < size;) {
      const std::size_t n = std::min(chunk, size - off);
      const ssize_t r = send(Fd, data + off, n, MSG_NOSIGNAL);
      if (r <= 0) return false;
      off += static_cast<std::size_t>(r);
    }
    return true;
  }
  bool Send(const TBlock& block, std::size_t chunk = BlockSize) { return SendBytes(block.data(), block.size(), chunk); }
  bool Send(std::string_view text, std::size_t chunk = BlockSize) { return Send(Block(text), chunk); }
  // The joiner's handshake.
  bool Greet(std::string_view name, std::size_t chunk = BlockSize) {
    return Send("Vlm 1.0", chunk) && Send(name, chunk);
  }

  // The next whole block, or nothing when the connection ended or the deadline passed.
  std::optional<TBlock> Read(std::chrono::milliseconds limit = kDeadline) {
    TBlock b{};
    std::size_t got = 0;
    const auto end = Clock::now() + limit;
    while (got < b.size()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{Fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      const ssize_t r = recv(Fd, b.data() + got, b.size() - got, 0);
      if (r <= 0) return std::nullopt;
      got += static_cast<std::size_t>(r);
    }
    return b;
  }

  // True when the other side closes (end of stream or a reset) before any
  // byte arrives.
  bool SeesClosed(std::chrono::milliseconds limit = kDeadline) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      pollfd p{Fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      std::uint8_t byte = 0;
      return recv(Fd, &byte, 1, 0) <= 0;
    }
    return false;
  }

  // Ends the sending direction: the other side reads end of stream.
  void EndSending() { shutdown(Fd, SHUT_WR); }

  void Close() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
  }

 private:
  int Fd = -1;
};

// A raw listening socket on a free loopback port, for the joining side.
class TRawHost {
 public:
  explicit TRawHost(int backlog = 4) {
    Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(Fd, backlog), 0);
  }
  ~TRawHost() { close(Fd); }
  std::uint16_t Port() const { return LocalPort(Fd); }
  bool HasPending(std::chrono::milliseconds wait = 0ms) const {
    pollfd p{Fd, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(wait.count())) > 0;
  }
  TRawPeer Accept() {
    if (!HasPending(kDeadline)) return TRawPeer();
    return TRawPeer(accept4(Fd, nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  int Fd = -1;
};

// Plays the game window's 100 ms timer on its own thread: takes each line
// from the mailbox (much faster than every 100 ms, to keep tests quick).
class TTimer {
 public:
  TTimer() : Thread([this] { Run(); }) {}
  ~TTimer() {
    Stop = true;
    Thread.join();
  }

  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Taken;
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Taken.size();
  }
  bool WaitForLines(std::size_t n) const { return WaitUntil([&] { return Count() >= n; }); }

  // While paused a posted line stays in the mailbox. Once Pause(true) has
  // returned, no take is under way.
  void Pause(bool paused) {
    std::lock_guard<std::mutex> lock(TakeMutex);
    Paused = paused;
  }

 private:
  void Run() {
    while (!Stop) {
      {
        std::lock_guard<std::mutex> take(TakeMutex);
        if (!Paused) {
          TakeChatLine([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(Mutex);
            Taken.push_back(line);
          });
        }
      }
      std::this_thread::sleep_for(1ms);
    }
  }

  std::mutex TakeMutex;
  mutable std::mutex Mutex;
  std::vector<std::string> Taken;
  std::atomic<bool> Stop{false};
  std::atomic<bool> Paused{false};
  std::thread Thread;
};

// Recorders for the hooks the application would install.
inline std::atomic<int> Beeps{0};
inline std::atomic<int> Victories{0};
inline std::atomic<int> BeepsAtVictory{-1};
// Wakes seen while the opponent's fleet was announced but its line not yet posted.
inline std::atomic<int> WakesOnReady{0};

// Every networking test starts from the program's initial state with the
// recorders installed and a timer taking lines, and ends with no network
// thread left.
class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(LiveNetworkThreads(), 0) << "a network thread outlived the previous test";
    ResetGameState();
    Beeps = 0;
    Victories = 0;
    BeepsAtVictory = -1;
    WakesOnReady = 0;
    SetBeepHook([] { ++Beeps; });
    SetVictoryHook([] {
      BeepsAtVictory = Beeps.load();
      ++Victories;
    });
    SetWakeHook([] {
      if (OpponentReady.load() && !MessagePending.load()) ++WakesOnReady;
    });
    Timer.emplace();
  }

  void TearDown() override {
    ShutdownNetwork();
    EXPECT_TRUE(WaitForNetworkThreads(kDeadline)) << "a network thread did not end";
    Timer.reset();
    SetBeepHook(nullptr);
    SetVictoryHook(nullptr);
    SetWakeHook(nullptr);
  }

  // Closes the connection as Cancel does (without EXIT) and waits until its
  // thread has ended.
  static void EndConnection() {
    CloseConnections();
    ASSERT_TRUE(WaitForNetworkThreads(kDeadline));
  }

  // Hosts on a free port and lets a raw joiner greet; returns once both
  // announcement lines have been taken.
  TRawPeer HostAndJoin(std::string_view name = "Peer", std::size_t chunk = BlockSize) {
    const std::size_t before = Timer->Count();
    Port = 0;
    EXPECT_TRUE(StartServer());
    TRawPeer joiner = TRawPeer::Connect(HostPort());
    EXPECT_TRUE(joiner.Greet(name, chunk));
    EXPECT_TRUE(Timer->WaitForLines(before + 2));
    return joiner;
  }

  // Joins a raw host; returns the host's end after the two handshake blocks.
  TRawPeer JoinRawHost(TRawHost& host, std::string_view name = "Joiner") {
    PeerAddress = "127.0.0.1";
    Port = host.Port();
    PlayerName = std::string(name);
    EXPECT_TRUE(ConnectToServer());
    TRawPeer peer = host.Accept();
    EXPECT_EQ(peer.Read(), Block("Vlm 1.0"));
    EXPECT_EQ(peer.Read(), Block(name));
    return peer;
  }

  // The lines taken since `from`.
  std::vector<std::string> LinesFrom(std::size_t from) const {
    const auto all = Timer->Lines();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
  }

  std::optional<TTimer> Timer;
};

}  // namespace nettest
