// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game connection: sockets, thread and the end of both.
#include "Connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <system_error>
#include <utility>

#include "ThreadCheck.h"

namespace {
TGreetingMultiplexer::TOptions GreetingOptions(const TNetBounds& bounds, bool resume = false) {
  TGreetingMultiplexer::TOptions options;
  options.Timeout = bounds.Greeting;
  options.Resume = resume;
  return options;
}
}  // namespace

TConnection::TConnection(TMailbox& mailbox, std::string playerName, TNetBounds bounds)
    : Mailbox_(mailbox), PlayerName_(std::move(playerName)), Bounds_(bounds), Greetings_(GreetingOptions(Bounds_)),
      Resumes_(GreetingOptions(Bounds_, true)),
      Nudges_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void TConnection::Nudge() const {
  if (!Nudges_) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(Nudges_.Handle(), &one, sizeof one);
}

TConnection::~TConnection() { Close(); }

bool TConnection::Listen(std::uint16_t port) {
  // A failed step leaves the socket here until the connection closes.
  Listen_ = TSocket(OpenTcpSocket());
  ListenSocket_ = Listen_.Handle();
  if (!Listen_) return false;
  SetReuseAddress(Listen_.Handle());
  if (!BindAnyAddress(Listen_.Handle(), port) || !ListenOn(Listen_.Handle(), ListenBacklog)) return false;
  ListeningPort_ = LocalPort(Listen_.Handle());
  ListeningAddress_ = 0;
  return true;
}

void TConnection::AdoptListening(int listenSocket) {
  Listen_ = TSocket(listenSocket);
  // Its joiner's connection inherits it, so that listening again on the
  // port while that connection is still closing works.
  SetReuseAddress(Listen_.Handle());
  ListenSocket_ = Listen_.Handle();
  ListeningPort_ = LocalPort(Listen_.Handle());
  ListeningAddress_ = LocalAddress(Listen_.Handle());
}

void TConnection::AdoptConnected(int socket) {
  Game_ = TSocket(socket);
  GameSocket_ = Game_.Handle();
  if (Game_) WatchSilence(Game_.Handle());  // fails harmlessly for a socket that is not TCP
  ConnectProgress_ = Game_ ? TConnectProgress::Connected : TConnectProgress::Failed;
}

void TConnection::StartConnect(std::uint32_t address, std::uint16_t port, std::chrono::milliseconds timeout,
                               std::function<void()> done) {
  // The socket is made here, so that Close can reach it (a shutdown ends a
  // connect under way); a failed connect leaves it until the connection goes.
  Game_ = TSocket(OpenTcpSocket());
  GameSocket_ = Game_.Handle();
  if (!Game_) {
    ConnectProgress_ = TConnectProgress::Failed;
    if (done) done();
    return;
  }
  const int socket = Game_.Handle();
  ExpectNoThread(Connector_, "TConnection::StartConnect");
  try {
    Connector_ = std::jthread([this, socket, address, port, timeout, done] {
      const bool connected = ConnectWithTimeout(socket, address, port, timeout) && !Closing_.load();
      if (connected) WatchSilence(socket);
      ConnectProgress_ = connected ? TConnectProgress::Connected : TConnectProgress::Failed;
      if (done) done();
    });
  } catch (const std::system_error&) {
    ConnectProgress_ = TConnectProgress::Failed;
    if (done) done();
  }
}

void TConnection::EndConnect() {
  if (Connector_.joinable()) Connector_.join();
}

bool TConnection::Start(std::function<void(TConnection&)> body) {
  ExpectNoThread(Thread_, "TConnection::Start");
  try {
    Thread_ = std::jthread([this, body = std::move(body)] {
      body(*this);
      Finished_ = true;
    });
    Started_ = true;
    return true;
  } catch (const std::system_error&) {
    Finished_ = true;
    return false;
  }
}

void TConnection::Close() {
  if (!Closing_.exchange(true)) {
    // Every call the thread may be blocked in returns: the wait for the
    // greetings, a read on the game socket, a pause, a wait in the mailbox.
    const int listen = ListenSocket_.load();
    if (listen != NoSocket) shutdown(listen, SHUT_RDWR);
    Greetings_.Stop();
    Resumes_.Stop();
    {
      std::lock_guard<std::mutex> lock(JoinerLock_);
      const int game = GameSocket_.exchange(NoSocket);
      if (game != NoSocket) shutdown(game, SHUT_RDWR);
      const int candidate = Candidate_.load();
      if (candidate != NoSocket) shutdown(candidate, SHUT_RDWR);
    }
    Mailbox_.Release();
    { std::lock_guard<std::mutex> lock(PauseLock_); }
    PauseWake_.notify_all();
  }
  for (std::jthread* thread : {&Connector_, &Thread_})
    if (thread->joinable() && thread->get_id() != std::this_thread::get_id()) thread->join();
}

TSendResult TConnection::Send(const TBlock& block) const {
  std::size_t sent = 0;
  if (SendAll(GameSocket_.load(), block.data(), block.size(), Bounds_.Send, sent)) return TSendResult::Sent;
  return sent == 0 ? TSendResult::NotSent : TSendResult::Cut;
}

int TConnection::AwaitJoiner(TBlock& name) {
  TGreetingMultiplexer::TJoiner joiner;
  if (Greetings_.Wait(Listen_.Handle(), joiner) != TGreetingMultiplexer::TResult::Joiner) return NoSocket;
  name = joiner.Name;
  return joiner.Socket;
}

void TConnection::Adopt(int joiner) {
  std::lock_guard<std::mutex> lock(JoinerLock_);
  Game_ = TSocket(joiner);
  WatchSilence(joiner);
  if (Closing_.load()) {
    ShutdownSocket(joiner);  // Close has been and gone
    return;
  }
  GameSocket_ = joiner;
}

bool TConnection::Read(int socket, TBlock& block) const {
  return ReceiveAll(socket, block.data(), block.size()) == TReadResult::Block;
}

bool TConnection::ReadBy(TBlock& block, std::chrono::steady_clock::time_point deadline) const {
  const int socket = GameSocket();
  return socket != NoSocket && ReceiveBlockBy(socket, block.data(), block.size(), deadline);
}

bool TConnection::WaitReadable(std::chrono::milliseconds limit) const {
  pollfd waits[2] = {{GameSocket(), POLLIN, 0}, {Nudges_.Handle(), POLLIN, 0}};
  pollfd& wait = waits[0];
  if (wait.fd == NoSocket) return true;  // the read that follows fails at once
  // No limit: as long as it takes (no timer runs meanwhile).
  const int timeout = limit == std::chrono::milliseconds::max()
                          ? -1
                          : static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, 1 << 30));
  const nfds_t count = Nudges_ ? 2 : 1;
  for (;;) {
    const int ready = poll(waits, count, timeout);
    if (ready < 0) {
      if (errno != EINTR) return true;  // let the read find the fault
      continue;
    }
    if (wait.revents != 0) return true;
    if (count == 2 && waits[1].revents != 0) {
      std::uint64_t nudges = 0;
      [[maybe_unused]] const ssize_t n = read(Nudges_.Handle(), &nudges, sizeof nudges);
    }
    return false;
  }
}

void TConnection::StopListening() {
  // Shut down, a listening socket refuses every later connect at once; the
  // descriptor itself is closed with the connection.
  const int listen = ListenSocket_.exchange(NoSocket);
  if (listen != NoSocket) shutdown(listen, SHUT_RDWR);
}

bool TConnection::Relisten() {
  {
    // The old listening socket holds the port until it is closed. Only this
    // thread used it (senders and Close reach it through ListenSocket_,
    // which no longer names it), so it goes now.
    std::lock_guard<std::mutex> lock(JoinerLock_);
    if (ListenSocket_.load() == NoSocket) Listen_ = TSocket();
  }
  TSocket listening(OpenTcpSocket());
  if (!listening) return false;
  SetReuseAddress(listening.Handle());
  if (!BindAddress(listening.Handle(), ListeningAddress_, ListeningPort_) ||
      !ListenOn(listening.Handle(), ListenBacklog))
    return false;
  std::lock_guard<std::mutex> lock(JoinerLock_);
  if (Closing_.load()) return false;
  Listen_ = std::move(listening);
  ListenSocket_ = Listen_.Handle();
  return true;
}

TConnection::TAwait TConnection::AwaitResumer(TBlock& hello, std::chrono::steady_clock::time_point deadline) {
  TGreetingMultiplexer::TJoiner joiner;
  switch (Resumes_.Wait(Listen_.Handle(), joiner, deadline)) {
    case TGreetingMultiplexer::TResult::Joiner:
      break;
    case TGreetingMultiplexer::TResult::TimeUp:
      return TAwait::TimeUp;
    default:
      return TAwait::Closed;
  }
  hello = joiner.Name;
  std::lock_guard<std::mutex> lock(JoinerLock_);
  CandidateSocket_ = TSocket(joiner.Socket);
  Candidate_ = joiner.Socket;
  if (Closing_.load()) ShutdownSocket(joiner.Socket);
  return TAwait::Found;
}

bool TConnection::Redial(std::uint32_t address, std::uint16_t port, std::chrono::milliseconds timeout) {
  TSocket socket(OpenTcpSocket());
  const int handle = socket.Handle();
  {
    std::lock_guard<std::mutex> lock(JoinerLock_);
    CandidateSocket_ = std::move(socket);
    Candidate_ = handle;
    if (Closing_.load()) ShutdownSocket(handle);
  }
  if (handle == NoSocket) return false;
  return ConnectWithTimeout(handle, address, port, timeout) && !Closing_.load();
}

void TConnection::DropCandidate() {
  TSocket dropped;
  std::lock_guard<std::mutex> lock(JoinerLock_);
  Candidate_ = NoSocket;
  dropped = std::move(CandidateSocket_);
}

void TConnection::AdoptCandidate() {
  std::lock_guard<std::mutex> lock(JoinerLock_);
  Retired_.push_back(std::move(Game_));
  Game_ = std::move(CandidateSocket_);
  Candidate_ = NoSocket;
  WatchSilence(Game_.Handle());
  if (Closing_.load()) {
    ShutdownSocket(Game_.Handle());
    return;
  }
  GameSocket_ = Game_.Handle();
}

void TConnection::Pause(std::chrono::milliseconds pause) {
  std::unique_lock<std::mutex> lock(PauseLock_);
  PauseWake_.wait_for(lock, pause, [this] { return Closing_.load(); });
}

void TConnection::Break() {
  std::lock_guard<std::mutex> lock(JoinerLock_);
  const int game = GameSocket_.load();
  if (game != NoSocket) shutdown(game, SHUT_RDWR);
}

void TConnection::EndGame() {
  std::lock_guard<std::mutex> lock(JoinerLock_);
  const int game = GameSocket_.exchange(NoSocket);
  if (game != NoSocket) shutdown(game, SHUT_RDWR);
}
