// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TComputerPlayer: the computer as one more kind of player. It plays a game
// through a session of its own (its own game state and connection), over the
// real protocol, on a thread of its own that does what a person does at the
// game window: takes the chat lines, places a fleet and presses Start after
// a moment, and fires when it is its turn, after a pause at a human pace.
//
// Its shots come from a strategy that sees only a TKnownBoard built from the
// opened cells of the opponent's board: the fleet the session received, which
// the protocol needs to resolve shots, never reaches the strategy.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Session.h"
#include "Strategy.h"

namespace bot {

struct TComputerOptions {
  TBotLevel Level = TBotLevel::Normal;
  // The pause before each shot: a random length in [PaceMin, PaceMax].
  std::chrono::milliseconds PaceMin{500};
  std::chrono::milliseconds PaceMax{1000};
  // How long after the connection it presses Start.
  std::chrono::milliseconds StartDelay{800};
  std::uint64_t Seed = 1;
  bool Greet = true;  // one line in the chat when the game begins
  // Called on the player's thread for every chat-log line (Windows-1251) and
  // every shot; for the headless program's output. May be empty.
  std::function<void(const std::string&)> OnLine;
  std::function<void(int x, int y, TShotOutcome)> OnShot;
};

enum class TComputerResult { None, Won, Lost };

class TComputerPlayer {
 public:
  explicit TComputerPlayer(TComputerOptions options);
  ~TComputerPlayer();  // stops and leaves
  TComputerPlayer(const TComputerPlayer&) = delete;
  TComputerPlayer& operator=(const TComputerPlayer&) = delete;

  // Joins a game at address:port (host order port). False when the
  // connection could not be made; otherwise the player's thread runs.
  bool Join(const std::string& address, std::uint16_t port);
  // Hosts a game on `port` (0: the system picks one) of every local address.
  bool Host(std::uint32_t port);
  // The port it listens on while hosting.
  std::uint16_t ListeningPort() const { return Session_.ListeningPort(); }

  // True once the game is over or the connection has ended.
  bool Finished() const { return Finished_.load(); }
  // Waits until Finished or the deadline passes.
  bool WaitFinished(std::chrono::milliseconds limit);
  TComputerResult Result() const { return Result_.load(); }
  int Shots() const { return Shots_.load(); }
  // Leaves the game (EXIT when connected) and ends the thread.
  void Stop();

 private:
  void Run();
  bool Pause(std::chrono::milliseconds pause);  // false when stopping
  void Wake();
  void MarkFinished();

  TComputerOptions Options_;
  std::unique_ptr<TStrategy> Strategy_;
  TSession Session_;
  std::mutex Lock_;
  std::condition_variable Woken_;
  bool WakeRequested_ = false;
  std::atomic<bool> Stopping_{false};
  std::atomic<bool> Finished_{false};
  std::atomic<TComputerResult> Result_{TComputerResult::None};
  std::atomic<int> Shots_{0};
  std::uint64_t PaceState_;
  std::thread Thread_;
};

}  // namespace bot
