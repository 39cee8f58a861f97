// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One game connection: its sockets, its two threads (the joiner's connect,
// then the network thread), its wait in the chat-log mailbox and its own
// copy of the player's name.
//
// The user-interface thread makes the connection, sends on it and closes
// it; the network thread it starts is the only reader. Each thread does one
// job and is joined by the connection, its one owner. Closing raises
// Closing(), shuts every socket down (which wakes a call blocked on it),
// releases the mailbox and joins both threads, which therefore end at once.
// Descriptors are closed only when the connection goes, after the join, so
// a number is never reused under a call still in progress.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GameTypes.h"
#include "GreetingMultiplexer.h"
#include "Mailbox.h"
#include "Protocol.h"  // TSendResult
#include "FileDescriptor.h"
#include "Socket.h"

// A block the transport has not taken within this long fails like any
// failed send, so a peer that stops reading never freezes the player.
inline constexpr std::chrono::seconds SendTimeout{5};

// A connect to an address that does not answer gives up after this long.
inline constexpr std::chrono::seconds ConnectTimeout{10};

// The bounds of a connection's waits on the peer: the game's own values by
// default; tests set them short so that none waits out a real bound.
struct TNetBounds {
  std::chrono::milliseconds Send = SendTimeout;          // one block handed to the transport
  std::chrono::milliseconds Greeting = GreetingTimeout;  // a joiner's greeting and name
  std::chrono::milliseconds Connect = ConnectTimeout;    // the joiner's connect
  // A joiner that can play fair waits this long for the host's first word
  // before it plays the plain game (a Start pressed meanwhile waits too).
  std::chrono::milliseconds FairOffer = std::chrono::seconds(2);
  // Between two copies of Velmora a broken game waits this long to resume.
  std::chrono::milliseconds Resume = std::chrono::minutes(2);
  // At the end of a fair round each side's fleet is owed within this long
  // (while the connection stands), or the round counts as that side's loss.
  std::chrono::milliseconds Reveal = std::chrono::seconds(30);
  // Between two copies of Velmora, once fair play is agreed: a shot's answer
  // is owed within Answer; a message must be whole within Whole of its
  // first block; while a game is on, a side that has sent nothing for
  // KeepAlive sends ALIVE, and a side that hears nothing for Silence takes
  // the connection as broken.
  std::chrono::milliseconds Answer = std::chrono::seconds(30);
  std::chrono::milliseconds Whole = std::chrono::seconds(30);
  std::chrono::milliseconds KeepAlive = std::chrono::seconds(15);
  std::chrono::milliseconds Silence = std::chrono::seconds(40);
};

class TConnection {
 public:
  TConnection(TMailbox& mailbox, std::string playerName, TNetBounds bounds = {});
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  // ---- set-up, user-interface thread ----

  // Host: a listening socket on any local address and `port` (0: the system
  // picks one), with a queue as long as the system allows. False when a step
  // failed.
  bool Listen(std::uint16_t port);
  // Host: takes over a socket that already listens (of any stream family).
  void AdoptListening(int listenSocket);
  // Joiner: takes over a stream socket that is already connected (of any
  // family); the connect counts as done.
  void AdoptConnected(int socket);
  // Joiner: starts connecting to address:port (host order) on the
  // connection's thread, which gives up after `timeout`; Close gives up at
  // once. The user interface stays free meanwhile; `done` runs (on the
  // connecting thread, or here when no connect could start) once the
  // progress is no longer Pending.
  enum class TConnectProgress { Pending, Connected, Failed };
  void StartConnect(std::uint32_t address, std::uint16_t port, std::chrono::milliseconds timeout,
                    std::function<void()> done = {});
  TConnectProgress ConnectProgress() const { return ConnectProgress_.load(); }
  // Waits for the connecting thread to end (at once when the progress is no
  // longer Pending); Start may follow.
  void EndConnect();

  // Starts the network thread (once per connection, after the connect has
  // ended). False when the system could not start one.
  bool Start(std::function<void(TConnection&)> body);

  // Shuts everything down, releases the mailbox and joins the thread.
  // Idempotent; the descriptors stay open until the connection goes.
  void Close();

  // ---- sending, user-interface thread ----

  // All 256 bytes on the game socket, within the send bound. NotSent when there
  // is no game socket (not yet accepted, or the connection ended) or the
  // transport took nothing.
  TSendResult Send(const TBlock& block) const;
  // A message went out in part (or, between two copies that resume, did not
  // go out): the receiver would read a later block in its place, so the
  // connection ends here. The game socket is shut down both ways (the peer
  // sees the connection end, as after a reset), so every later send fails;
  // the network thread still reads what had arrived before (the peer's EXIT
  // among it), then the end, and reports it.
  void Break();

  // ---- the network thread ----

  // Waits for the joiner: accepts every connection on the listening socket
  // and reads their greetings side by side (TGreetingMultiplexer). Returns
  // the first connection that delivered the greeting and its name (in
  // `name`), for Adopt; NoSocket when the connection closes or the listening
  // socket fails for good.
  int AwaitJoiner(TBlock& name);
  // Makes the joiner the game socket; senders reach it from now on.
  void Adopt(int joiner);
  // Reads one whole block from `socket`; false when the peer closed the
  // connection, a read failed, or the connection is closing.
  bool Read(int socket, TBlock& block) const;
  // Host: a joiner has been accepted; nobody else can connect from now on.
  void StopListening();
  // Reads from the game socket.
  bool Read(TBlock& block) const { return Read(GameSocket(), block); }
  // One whole block by `deadline`; false when it did not come whole by then
  // or the connection ended.
  bool ReadBy(TBlock& block, std::chrono::steady_clock::time_point deadline) const;
  // Waits up to `limit` for the game socket to have something to read (or
  // to end, or the connection to close); false when the time ran out or a
  // Nudge came (the caller looks at its bounds again).
  bool WaitReadable(std::chrono::milliseconds limit) const;
  // Any thread: the wait above ends now, so that a bound that an action
  // brought nearer is waited for from now on.
  void Nudge() const;
  // Posts one chat-log line and waits until the user interface took it.
  // False when the connection was closed meanwhile (the line is dropped).
  bool Post(const TBlock& block) { return Mailbox_.Post(block); }
  bool Post(std::string_view text) { return Mailbox_.Post(text); }
  // Sleeps for `pause`, or less when the connection closes.
  void Pause(std::chrono::milliseconds pause);
  // The end of the receive loop: the game socket is shut down (the peer sees
  // the close) and taken away from the senders. Either thread.
  void EndGame();

  // ---- resuming a broken game, the network thread ----

  // Host: listens again where it listened (the same address and port) for
  // the joiner coming back. False when that failed or the connection closes.
  bool Relisten();
  // Host: the first connection on it whose first message is a RESUME, by
  // `deadline`: its socket becomes the candidate, `hello` holds the payload.
  enum class TAwait { Found, TimeUp, Closed };
  TAwait AwaitResumer(TBlock& hello, std::chrono::steady_clock::time_point deadline);
  // Joiner: connects again to address:port within `timeout`; the socket
  // becomes the candidate whatever the outcome. True when it connected.
  bool Redial(std::uint32_t address, std::uint16_t port, std::chrono::milliseconds timeout);
  // The candidate: a new connection being checked. Close shuts it down too.
  int Candidate() const { return Candidate_.load(); }
  // Closes the candidate.
  void DropCandidate();
  // The candidate becomes the game socket; the old one is kept (closed)
  // until the connection goes.
  void AdoptCandidate();

  // ---- either thread ----

  bool Closing() const { return Closing_.load(); }
  // The thread has been started and has not returned yet.
  bool Running() const { return Started_ && !Finished_.load(); }
  int GameSocket() const { return GameSocket_.load(); }
  int ListenSocket() const { return ListenSocket_.load(); }
  // The port the host listens, or listened, on (0 for a joiner).
  std::uint16_t ListeningPort() const { return ListeningPort_; }
  // The name the player had when the connection began.
  const std::string& PlayerName() const { return PlayerName_; }

 private:
  TMailbox& Mailbox_;
  const std::string PlayerName_;
  const TNetBounds Bounds_;

  // The descriptors, owned here. The atomics are what the other thread reads;
  // they hold NoSocket while the descriptor is not (or no longer) in use.
  TSocket Listen_;
  TSocket Game_;
  std::atomic<int> ListenSocket_{NoSocket};
  std::atomic<int> GameSocket_{NoSocket};
  std::uint16_t ListeningPort_ = 0;
  std::uint32_t ListeningAddress_ = 0;  // host order; 0: every address


  // The connections waiting to greet; Close stops the wait and shuts them down.
  TGreetingMultiplexer Greetings_;
  // The wait for a joiner coming back after a break; Close stops it.
  TGreetingMultiplexer Resumes_;
  // A resume's new connection, and the sockets the breaks left behind
  // (closed when the connection goes).
  TSocket CandidateSocket_;
  std::atomic<int> Candidate_{NoSocket};
  std::vector<TSocket> Retired_;
  // Orders the joiner's adoption against Close and EndGame taking the game socket.
  std::mutex JoinerLock_;

  std::atomic<TConnectProgress> ConnectProgress_{TConnectProgress::Pending};
  std::atomic<bool> Closing_{false};
  bool Started_ = false;  // user-interface thread only
  std::atomic<bool> Finished_{false};
  std::mutex PauseLock_;
  std::condition_variable PauseWake_;
  // Ends a WaitReadable early (an eventfd: written by Nudge, drained by the wait).
  TFileDescriptor Nudges_;
  std::jthread Connector_;  // the joiner's connect
  std::jthread Thread_;     // the network thread
};
