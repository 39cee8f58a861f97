// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The host's wait for its joiner: every connection that arrives on the
// listening socket is accepted at once, and their greetings are read side
// by side with poll(), so that no connection, silent, slow or hostile, can
// keep a real joiner waiting behind it.
//
// A connection becomes the joiner when it has delivered the greeting block
// and a name block within its own time limit. It is closed at once when its
// first block is not the greeting, when it ends or fails, when its time is
// up, or when the bound of connections waiting to greet is reached and it is
// the oldest of the silent ones (or of all, when every one has begun to
// greet). When a joiner is found every other waiting connection is closed.
// Nothing is ever sent to any of them.
//
// Waiting for a joiner that comes back to a broken game, it takes the first
// connection whose first message is a RESUME instead (Protocol.h); the
// caller checks what it proves.
//
// Only the bytes of the two handshake blocks are read, so whatever the
// joiner sends right after its name stays in the socket for the game.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "FileDescriptor.h"
#include "GameTypes.h"
#include "Protocol.h"

// A joiner must deliver its greeting and its name within this long after
// its connection was accepted, or it is closed like a wrong greeting.
inline constexpr std::chrono::seconds GreetingTimeout{10};

class TGreetingMultiplexer {
 public:
  using TClock = std::chrono::steady_clock;

  struct TOptions {
    // Each connection's own time for the greeting and the name.
    std::chrono::milliseconds Timeout = GreetingTimeout;
    // At most this many connections wait to greet; one more closes the
    // oldest that has sent nothing, or else the oldest.
    std::size_t MaxPending = 16;
    // A joiner coming back: a RESUME message (its payload in TJoiner::Name)
    // in place of the greeting and the name.
    bool Resume = false;
  };

  // The connection that greeted: its socket (the caller owns it from now on)
  // and its name block as it arrived.
  struct TJoiner {
    int Socket = NoDescriptor;
    TBlock Name{};
  };

  enum class TResult {
    Joiner,   // a connection greeted and named itself
    Closed,   // the listening socket will never accept again
    Stopped,  // Stop was called
    TimeUp,   // the deadline passed
  };

  TGreetingMultiplexer() : TGreetingMultiplexer(TOptions{}) {}
  explicit TGreetingMultiplexer(TOptions options);
  // Closes every connection still waiting. No Wait may be running.
  ~TGreetingMultiplexer();
  TGreetingMultiplexer(const TGreetingMultiplexer&) = delete;
  TGreetingMultiplexer& operator=(const TGreetingMultiplexer&) = delete;

  // The waiting thread: accepts on `listenSocket` (made non-blocking here)
  // and reads the greetings until a joiner is found, the listening socket
  // fails for good, or Stop is called. Out of descriptors, it pauses
  // accepting for a moment while it goes on reading the greetings it has.
  // With a deadline, it returns TimeUp once that has passed.
  TResult Wait(int listenSocket, TJoiner& joiner, TClock::time_point deadline = TClock::time_point::max());

  // Any thread: Wait returns Stopped at once, now and whenever it is called
  // again. Every waiting connection is shut down; its descriptor is closed
  // only when the multiplexer goes, after the waiting thread has ended, so
  // that its number is never reused under a call still in progress.
  void Stop();
  bool Stopped() const { return Stopped_.load(); }

  // What it has done so far, for tests: connections accepted, and closed
  // without becoming the joiner.
  struct TStats {
    std::uint64_t Accepted = 0;
    std::uint64_t Dropped = 0;
  };
  TStats Stats() const;
  // Connections waiting to greet right now.
  std::size_t Waiting() const;

 private:
  struct TPending {
    TFileDescriptor Socket;
    TClock::time_point Deadline;
    TWireDecoder Decoder{TWireDecoder::TPhase::Greeting};
    TBlock Block{};           // the handshake block being read
    std::size_t Got = 0;      // bytes of it so far
    bool Spoke = false;       // a byte has come
  };

  // Reads what has arrived on `pending`; false when it must be closed,
  // true with `named` when it has completed the handshake.
  bool Read(TPending& pending, bool& named);
  // Hands the connection at `index` over as the joiner and closes the others.
  TResult Choose(std::size_t index, TJoiner& joiner);
  void Accept(int listenSocket, bool& closed, TClock::time_point& pauseUntil);
  // Closes the waiting connection at `index` at once.
  void Drop(std::size_t index);
  void Add(TFileDescriptor socket);

  const TOptions Options_;
  // The wake pipe: Stop writes to it, Wait polls it.
  TFileDescriptor WakeRead_;
  TFileDescriptor WakeWrite_;
  std::atomic<bool> Stopped_{false};

  // Changed only by the waiting thread, under Lock_; Stop reads the
  // sockets under Lock_, the waiting thread reads everything without it.
  mutable std::mutex Lock_;
  std::vector<TPending> Pending_;
  TStats Stats_;
};
