// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The host's side of LAN discovery: a thread that broadcasts the game's
// announcement about once a second while the host waits for a joiner.
//
// Start and Stop are called by the owner (the session, on the user-interface
// side); Stop wakes the thread and joins it, so it returns at once. Another
// thread (the host's network thread, once a joiner is accepted) may only
// ask it to stop with RequestStop, which never touches the thread object.
// The announcer sends nothing but the announcement, and never reads. Every
// failure (no interface that can broadcast, a firewall refusing the send)
// is silent: the host's address line and typing the address still work.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TAnnouncer {
 public:
  // What the thread has done since the last Start; for tests and logs.
  struct TStats {
    std::uint64_t Rounds = 0;               // announcement rounds begun
    std::uint64_t RoundsWithoutTarget = 0;  // rounds that found no interface to broadcast on
    std::uint64_t Sent = 0;                 // datagrams the system accepted
    std::uint64_t Failed = 0;               // sends refused (firewall, interface gone, ...)
  };

  TAnnouncer() = default;
  ~TAnnouncer();  // stops
  TAnnouncer(const TAnnouncer&) = delete;
  TAnnouncer& operator=(const TAnnouncer&) = delete;

  // Starts announcing the game on TCP `port` with the player's name
  // (Windows-1251), by broadcast to UDP `port` on every IPv4 interface that
  // can broadcast; the first round goes out at once, then one per
  // `interval`. An announcer already running is stopped first. Port 0
  // starts nothing. False when the thread could not start; announcing is
  // optional, so the caller may ignore it.
  bool Start(std::uint16_t port, std::string_view nameCp1251,
             std::chrono::milliseconds interval = std::chrono::seconds(1));

  // Stops announcing and joins the thread. Owner only; safe to call at any
  // time, again and again.
  void Stop();
  // Stops announcing without joining: no datagram goes out once it returns
  // (a round under way finishes first), and the thread ends by itself. Any
  // thread; the owner's next Stop or Start joins the thread.
  void RequestStop();

  bool Active() const { return Active_.load(); }
  TStats Stats() const;

 private:
  void Run(int socket, std::uint16_t port, std::vector<std::uint8_t> datagram,
           std::chrono::milliseconds interval);
  void Round(int socket, std::uint16_t port, const std::vector<std::uint8_t>& datagram);

  std::jthread Thread_;  // owner only
  std::mutex Mutex_;
  std::condition_variable Wake_;
  bool StopRequested_ = false;  // guarded by Mutex_
  bool InRound_ = false;        // guarded by Mutex_: a round's datagrams are going out
  std::atomic<bool> Active_{false};

  std::atomic<std::uint64_t> Rounds_{0};
  std::atomic<std::uint64_t> RoundsWithoutTarget_{0};
  std::atomic<std::uint64_t> Sent_{0};
  std::atomic<std::uint64_t> Failed_{0};
};
