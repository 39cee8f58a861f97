// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The state of one game as one object: both boards, the turn and game flags,
// the player's name, the address and port, and the mutex that guards the
// boards. A session owns one; two sessions (a person and the computer, or the
// two sides of a test) each have their own.
//
// Two threads share it: the user-interface thread and the network thread of
// the current connection. The rules:
//  - every flag is an atomic, readable by anyone and written only by the game
//    flow (TGameFlow, net/), so that no caller can decide a rule by setting one;
//  - MapLock guards OwnMap and EnemyMap, held only for the board access
//    itself, never across a send, a mailbox wait or a modal dialog;
//  - a flag that announces a board change is written after the change;
//  - PlayerName, PeerAddress and Port belong to the user-interface thread (a
//    connection takes its own copy of the name when it begins).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "GameTypes.h"

class TGameFlow;

// A value two threads share: anyone reads it, only the game flow writes it.
template <class T>
class TSharedValue {
 public:
  constexpr explicit TSharedValue(T value) noexcept : Value_(value) {}
  TSharedValue(const TSharedValue&) = delete;
  TSharedValue& operator=(const TSharedValue&) = delete;

  T load(std::memory_order order = std::memory_order_seq_cst) const noexcept { return Value_.load(order); }
  operator T() const noexcept { return load(); }

 private:
  friend class TGameFlow;
  friend struct TGameState;

  void store(T value, std::memory_order order = std::memory_order_seq_cst) noexcept { Value_.store(value, order); }
  T exchange(T value) noexcept { return Value_.exchange(value); }

  std::atomic<T> Value_;
};

using TSharedFlag = TSharedValue<bool>;

struct TGameState {
  TGameMap OwnMap{};    // the local fleet and the opponent's shots at it
  TGameMap EnemyMap{};  // the opponent's fleet as received, and what is known of it

  TSharedFlag MyTurn{false};         // the local player may fire now
  TSharedFlag OpponentReady{false};  // the opponent's fleet has arrived
  TSharedFlag MapSent{false};        // the own fleet went out (Start pressed)
  TSharedFlag GameStarted{false};    // both fleets exchanged; shots may be fired
  TSharedFlag OwnBoardDrawn{false};  // own board drawn since the opponent's last shot
  TSharedFlag Disconnected{true};    // no connection is active (starts true)

  std::string PlayerName;   // Windows-1251
  std::string PeerAddress;  // dotted IPv4 text of the host to join
  std::uint32_t Port = 0;   // sockets use the low 16 bits

  mutable std::mutex MapLock;  // guards OwnMap and EnemyMap
};
