// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The joiner's side of LAN discovery: listens for announcements on the
// game's UDP port and keeps the list of games heard lately.
//
// Only games on the port it listens on are listed: joining always uses the
// joiner's own port, so a game announced on another port could not be
// joined.
//
// Made to be polled from the join dialog's timer: Poll() reads what has
// arrived without blocking (a bounded number of datagrams per call) and
// Games() gives the current list. No thread of its own, no callbacks. It
// never sends anything, in answer to an announcement or otherwise.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FileDescriptor.h"

// One game on offer, as last heard.
struct TFoundGame {
  std::uint32_t Address = 0;  // the sender's IPv4 address, host byte order
  std::uint16_t Port = 0;     // the TCP port the host announced: the one listened on
  std::string Name;           // the host player's name, Windows-1251 (show as plain text)
  std::string AddressText;    // Address as "192.168.1.23", ready for the address field
  std::chrono::steady_clock::time_point LastHeard;
};

class TGameFinder {
 public:
  using TClock = std::chrono::steady_clock;

  struct TOptions {
    // A game not heard for this long is dropped; hosts announce once a second.
    std::chrono::milliseconds Expiry = std::chrono::seconds(4);
    // At most this many games are listed. A listed game heard again keeps its
    // place; a new one takes the place of a game not heard within the expiry,
    // and is ignored while every listed game is still fresh.
    std::size_t MaxGames = 32;
    // Poll() reads at most this many datagrams, so a flood cannot stall the window.
    std::size_t MaxDatagramsPerPoll = 64;
    // The clock; tests give a fake one.
    std::function<TClock::time_point()> Now = [] { return TClock::now(); };
  };

  // Listens on UDP `port` of every local IPv4 address, for games on TCP
  // `port`. Other programs and
  // other copies on this machine may listen on the same port; each hears
  // every broadcast. When the port cannot be bound the finder stays empty.
  explicit TGameFinder(std::uint16_t port);
  TGameFinder(std::uint16_t port, TOptions options);
  ~TGameFinder();
  TGameFinder(const TGameFinder&) = delete;
  TGameFinder& operator=(const TGameFinder&) = delete;

  // True when the socket is bound and announcements can arrive.
  bool Listening() const { return Socket_.Valid(); }

  // Reads the datagrams that have arrived (never blocks) and drops games
  // not heard within the expiry.
  void Poll();

  // The games heard within the expiry, ordered by address and port so a
  // list shown from it does not jump around.
  std::vector<TFoundGame> Games() const;

  // Datagrams read, and how many of them were ignored (malformed, another
  // port, or a new game beyond the cap); for tests.
  std::uint64_t Received() const { return Received_; }
  std::uint64_t Ignored() const { return Ignored_; }

 private:
  void Heard(std::uint32_t address, std::uint16_t port, std::string name,
             TClock::time_point now);
  bool Fresh(const TFoundGame& game, TClock::time_point now) const;

  TOptions Options_;
  std::uint16_t Port_ = 0;
  TFileDescriptor Socket_;
  std::vector<TFoundGame> Games_;
  std::uint64_t Received_ = 0;
  std::uint64_t Ignored_ = 0;
};
