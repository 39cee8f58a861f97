// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Accepting and reading the greetings side by side, with one poll() over
// the listening socket, every waiting connection and the wake pipe.
#include "GreetingMultiplexer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "Socket.h"

namespace {

// After accept runs out of descriptors or memory: the queued connection
// would wake every poll at once, so the listening socket rests this long.
constexpr std::chrono::milliseconds AcceptPause{100};

// The poll timeout until `deadline`, rounded up so the wait never ends early.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline, std::chrono::steady_clock::time_point now) {
  if (deadline <= now) return 0;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
  return static_cast<int>(std::min<decltype(left)>(left, 60'000));
}

}  // namespace

TGreetingMultiplexer::TGreetingMultiplexer(TOptions options) : Options_(options) {
  int ends[2] = {NoDescriptor, NoDescriptor};
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    WakeRead_ = TFileDescriptor(ends[0]);
    WakeWrite_ = TFileDescriptor(ends[1]);
  }
}

TGreetingMultiplexer::~TGreetingMultiplexer() = default;  // the sockets close with Pending_

void TGreetingMultiplexer::Stop() {
  if (Stopped_.exchange(true)) return;
  if (WakeWrite_) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(WakeWrite_.Handle(), &byte, 1);
  }
  std::lock_guard<std::mutex> lock(Lock_);
  for (const TPending& pending : Pending_) ShutdownSocket(pending.Socket.Handle());
}

TGreetingMultiplexer::TStats TGreetingMultiplexer::Stats() const {
  std::lock_guard<std::mutex> lock(Lock_);
  return Stats_;
}

std::size_t TGreetingMultiplexer::Waiting() const {
  std::lock_guard<std::mutex> lock(Lock_);
  return Pending_.size();
}

TGreetingMultiplexer::TResult TGreetingMultiplexer::Wait(int listenSocket, TJoiner& joiner,
                                                         TClock::time_point deadline) {
  if (listenSocket == NoDescriptor) return TResult::Closed;
  // A connection that vanished between poll and accept must not block the
  // accept, which would stop every greeting with it.
  SetBlocking(listenSocket, false);
  TClock::time_point pauseUntil{};
  std::vector<pollfd> polled;
  while (!Stopped_.load()) {
    const TClock::time_point now = TClock::now();
    if (now >= deadline) return TResult::TimeUp;
    // Connections whose time is up go first, so they never count as greeted.
    for (std::size_t i = Pending_.size(); i-- > 0;)
      if (Pending_[i].Deadline <= now) Drop(i);

    const bool accepting = now >= pauseUntil;
    TClock::time_point wakeAt = accepting ? deadline : std::min(deadline, pauseUntil);
    for (const TPending& pending : Pending_) wakeAt = std::min(wakeAt, pending.Deadline);
    // Without a wake pipe, Stop still shuts down the sockets polled here;
    // the short timeout only covers a listening socket that does not wake.
    if (!WakeRead_) wakeAt = std::min(wakeAt, now + AcceptPause);

    polled.clear();
    polled.push_back({WakeRead_.Handle(), POLLIN, 0});
    polled.push_back({accepting ? listenSocket : NoDescriptor, POLLIN, 0});
    for (const TPending& pending : Pending_) polled.push_back({pending.Socket.Handle(), POLLIN, 0});
    const int timeout = wakeAt == TClock::time_point::max() ? -1 : MillisecondsUntil(wakeAt, now);
    const int ready = poll(polled.data(), polled.size(), timeout);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == ENOMEM) continue;
      return TResult::Closed;  // nothing the poll itself could retry
    }
    if (Stopped_.load() || polled[0].revents != 0) break;

    // The waiting connections before the newcomer, oldest first: the first
    // to complete its handshake is the joiner, and one whose name has just
    // arrived is never pushed out by a connection accepted after it.
    const std::size_t count = Pending_.size();
    std::vector<bool> readable(count);
    for (std::size_t k = 0; k < count; ++k) readable[k] = polled[2 + k].revents != 0;
    std::size_t i = 0;  // where entry k stands now that some before it are gone
    for (std::size_t k = 0; k < count; ++k) {
      if (!readable[k]) {
        ++i;
        continue;
      }
      bool named = false;
      if (!Read(Pending_[i], named)) {
        Drop(i);
        continue;
      }
      if (named) return Choose(i, joiner);
      ++i;
    }

    if (polled[1].revents != 0) {
      bool closed = false;
      Accept(listenSocket, closed, pauseUntil);
      if (closed) return TResult::Closed;
    }
  }
  return TResult::Stopped;
}

bool TGreetingMultiplexer::Read(TPending& pending, bool& named) {
  // Never more than the rest of the current block: what follows the name
  // belongs to the game.
  for (;;) {
    const ssize_t n = recv(pending.Socket.Handle(), pending.Block.data() + pending.Got, BlockSize - pending.Got,
                           MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;  // all read for now
    }
    if (n == 0) return false;  // the peer left, maybe in the middle of a block
    pending.Spoke = true;
    pending.Got += static_cast<std::size_t>(n);
    if (pending.Got < BlockSize) continue;
    pending.Got = 0;
    if (Options_.Resume) {
      const TMessage message = pending.Decoder.FeedBlock(pending.Block);
      if (message.Command == TCommand::Resume) {
        pending.Block = message.Payload;
        named = true;
        return true;
      }
      if (message.Command == TCommand::Unknown && pending.Decoder.AwaitingPayload()) continue;
      return false;  // anything else where RESUME should be
    }
    switch (pending.Decoder.FeedBlock(pending.Block).Command) {
      case TCommand::Greeting:
        continue;  // the name comes next, into the same block
      case TCommand::Name:
        named = true;
        return true;
      default:
        return false;  // anything else where the greeting should be
    }
  }
}

TGreetingMultiplexer::TResult TGreetingMultiplexer::Choose(std::size_t index, TJoiner& joiner) {
  std::lock_guard<std::mutex> lock(Lock_);
  TPending chosen = std::move(Pending_[index]);
  Pending_.erase(Pending_.begin() + static_cast<std::ptrdiff_t>(index));
  Stats_.Dropped += Pending_.size();
  Pending_.clear();  // every other waiting connection is closed at once
  joiner.Socket = chosen.Socket.Release();
  joiner.Name = chosen.Block;
  return TResult::Joiner;
}

void TGreetingMultiplexer::Accept(int listenSocket, bool& closed, TClock::time_point& pauseUntil) {
  TAcceptFailure failure = TAcceptFailure::None;
  const int accepted = AcceptConnection(listenSocket, failure);
  switch (failure) {
    case TAcceptFailure::None:
      Add(TFileDescriptor(accepted));
      return;
    case TAcceptFailure::Retry:
      return;  // poll tells when there is more
    case TAcceptFailure::Pause:
      pauseUntil = TClock::now() + AcceptPause;
      return;
    case TAcceptFailure::Closed:
      closed = true;
      return;
  }
}

void TGreetingMultiplexer::Add(TFileDescriptor socket) {
  // The oldest silent one makes room: a flood of connections that send
  // nothing costs the bound, never more, and never pushes out a joiner that
  // has begun to greet. Only when every one has spoken does the oldest go.
  while (!Pending_.empty() && Pending_.size() >= Options_.MaxPending) {
    std::size_t victim = 0;
    for (std::size_t i = 0; i < Pending_.size(); ++i)
      if (!Pending_[i].Spoke) {
        victim = i;
        break;
      }
    Drop(victim);
  }
  TPending pending;
  if (Options_.Resume) {
    pending.Decoder = TWireDecoder(TWireDecoder::TPhase::Messages);
    pending.Decoder.AllowFairWords(true);
  }
  pending.Socket = std::move(socket);
  pending.Deadline = TClock::now() + Options_.Timeout;
  std::lock_guard<std::mutex> lock(Lock_);
  ++Stats_.Accepted;
  // Stop may have swept the list just before: this one is shut down too.
  if (Stopped_.load()) ShutdownSocket(pending.Socket.Handle());
  Pending_.push_back(std::move(pending));
}

void TGreetingMultiplexer::Drop(std::size_t index) {
  TFileDescriptor socket;
  {
    std::lock_guard<std::mutex> lock(Lock_);
    socket = std::move(Pending_[index].Socket);
    Pending_.erase(Pending_.begin() + static_cast<std::ptrdiff_t>(index));
    ++Stats_.Dropped;
  }
  // Out of the list, Stop can no longer reach it: closing it here is safe.
}
