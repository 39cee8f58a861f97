// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TComputerPlayer: the computer as one more kind of player, in the windows
// and in velmora-bot. It is the headless player's loop with the computer's
// name, a strategy of its level, a greeting, a moment before it presses
// Start and a human pace before each shot. Once it has joined or hosts, its
// loop plays on a thread of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "PlayerLoop.h"
#include "Strategy.h"

namespace players {

struct TComputerOptions {
  bot::TBotLevel Level = bot::TBotLevel::Normal;
  // The pause before each shot: a random length in [PaceMin, PaceMax].
  std::chrono::milliseconds PaceMin{500};
  std::chrono::milliseconds PaceMax{1000};
  // How long after the opponent is there it presses Start.
  std::chrono::milliseconds StartDelay{800};
  // Its fleet and its shots follow this seed; none: a fresh one (Seed() tells which).
  std::optional<std::uint64_t> Seed;
  bool Greet = true;  // one line in the chat when the game begins
  // Leaves as soon as the last round has a winner (the command line). In
  // the windows it stays until the player leaves, and agrees to another
  // round a moment (StartDelay) after the player offers one.
  bool LeaveAtEnd = false;
  // Rounds it plays on one connection, offering each next one itself.
  int Rounds = 1;
  TPlayerObserver* Observer = nullptr;  // may be null; outlives the player
  bool FairPlay = true;  // false: only the original protocol
  bool FairOnly = false;  // only a fair game may start
};

class TComputerPlayer {
 public:
  explicit TComputerPlayer(const TComputerOptions& options);

  // Joins a game at address:port, or hosts one on `port` (0: the system
  // picks one) of every local address; then plays. False when the
  // connection could not be made or it cannot listen.
  bool Join(const std::string& address, std::uint16_t port);
  bool Host(std::uint32_t port);
  std::uint16_t ListeningPort() const { return Loop_.ListeningPort(); }
  std::uint64_t Seed() const { return Seed_; }

  // True once its loop has ended (it left, or the connection ended).
  bool Finished() const { return Loop_.Finished(); }
  bool WaitFinished(std::chrono::milliseconds limit) { return Loop_.WaitFinished(limit); }
  void Interrupt() { Loop_.Interrupt(); }  // any thread: WaitFinished returns at once
  TPlayerResult Result() const { return Loop_.Result(); }
  int Shots() const { return Loop_.Shots(); }
  // Ends its loop where it is; Leave then also leaves the game (EXIT when
  // still connected). Leaving is also what destroying it does.
  void Stop() { Loop_.Stop(); }
  void Leave() { Loop_.Leave(); }

 private:
  static TPlayerOptions LoopOptions(const TComputerOptions& options, std::uint64_t seed);

  std::uint64_t Seed_;
  TPlayerLoop Loop_;
};

}  // namespace players
