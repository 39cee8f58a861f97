// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The state of one game as one object: both boards, the turn and game flags,
// the player's name, the address and port, and the mutex that guards the
// boards. A session owns one; two sessions (a person and the computer, or the
// two sides of a test) each have their own.
//
// The game's decider (TGameFlow, game/) is the only writer of the flags and
// changes them one input at a time on the session's deciding thread;
// callers learn what the game is at from the session's answers and
// events, never from the flags. MapLock guards OwnMap and EnemyMap for the
// window that paints them, held only for the board access itself, never
// across a send, a mailbox wait or a modal dialog. OwnBoardDrawn is the
// hand-off to the window's timer, which sets it in one atomic exchange; the
// session lowers it after an input that changed the own board.
// PlayerName, PeerAddress and Port are the set-up's input, written by the
// caller before it (a connection takes its own copy of the name).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "GameTypes.h"

struct TGameState {
  TGameMap OwnMap{};    // the local fleet and the opponent's shots at it
  TGameMap EnemyMap{};  // the opponent's fleet as received, and what is known of it

  bool MyTurn = false;         // the local player may fire now
  bool OpponentReady = false;  // the opponent's fleet has arrived
  bool MapSent = false;        // the own fleet went out (Start pressed)
  bool GameStarted = false;    // both fleets exchanged; shots may be fired
  bool Disconnected = true;    // no connection is active (starts true)
  std::atomic<bool> OwnBoardDrawn{false};  // own board drawn since the opponent's last shot

  std::string PlayerName;   // Windows-1251
  std::string PeerAddress;  // dotted IPv4 text of the host to join
  std::uint32_t Port = 0;   // sockets use the low 16 bits

  mutable std::mutex MapLock;  // guards OwnMap and EnemyMap
};
