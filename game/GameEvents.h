// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What happened in a game, as typed events, and the log that hands them to
// one listener in the order they happened.
//
// Only the game's decider makes events, one input at a time, on the
// session's deciding thread; the session
// delivers each input's events once the input is decided and its state
// published, so a listener that asks the session about the game finds it
// as the events left it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GameTypes.h"  // TBoardCell

// How the game ended, as this player sees it. The first end stays: a game
// won stays won when the opponent leaves afterwards.
enum class TGameEnd : std::uint8_t {
  None,            // the game goes on, or has not begun
  Won,             // the player sank the opponent's last ship cell
  Lost,            // the opponent sank the player's last ship cell
  OpponentLeft,    // the opponent sent EXIT
  ConnectionLost,  // the connection ended without EXIT
};

// The score of the connection: rounds won by each side.
struct TScore {
  int Own = 0;
  int Opponent = 0;
};

enum class TEventKind : std::uint8_t {
  JoinerNamed,    // host: a joiner greeted and named itself (Line: the name)
  OpponentFleet,  // the opponent's fleet arrived
  OpponentFleetRefused,  // the opponent's fleet broke the rules: refused, the game does not start
  GameStarted,    // both fleets exchanged; OwnTurn: who fires first
  OwnShot,        // the player's shot went out: X, Y, Shot, the sunk ship's cells; End Won when it won
  ShotNotSent,    // the player's shot at X, Y could not go out: nothing changed
  OpponentShot,   // the opponent's shot at the own board: X, Y, Shot, the sunk ship's cells; End Lost when it won
  TurnPassed,     // OwnTurn: the player's turn now, or the opponent's
  GameOver,       // End (Won or Lost) and the Score with it; Unconfirmed: a fair loss not counted until the winner's fleet is checked
  AgainOffered,   // another round offered: Own, by the player or by the opponent
  RoundBegun,     // Round, OwnTurn (who fires first), Score
  ChatLine,       // Line (Windows-1251): Own, the player's as it went out, or the opponent's as it came
  OpponentLeft,   // the opponent sent EXIT
  ConnectionLost, // the connection ended without EXIT
  Closed,         // the network side has ended: nothing more comes from this connection
  // Fair play between two copies of Velmora.
  FairPlay,         // agreed: fleets are committed, shots answered by their defender, revealed at the end
  FleetRevealed,    // the opponent's fleet, revealed at the end, holds up: it stands on its board now; End and Score (a fair loss counts from now)
  OpponentCheated,  // Line (Windows-1251): what was false, or which fleet was not shown; End Won and Score: the opponent's loss
  // Between two copies of Velmora a broken connection is waited out.
  ConnectionBroken,   // the connection broke; the game waits Seconds for it to come back
  ConnectionResumed,  // it came back: the game goes on where it stood
};

struct TGameEvent {
  TEventKind Kind = TEventKind::Closed;
  bool Own = false;      // AgainOffered, ChatLine
  bool OwnTurn = false;  // GameStarted, TurnPassed, RoundBegun; OwnShot, OpponentShot: the turn after the shot
  std::uint8_t X = 0, Y = 0;
  TShotKind Shot = TShotKind::Miss;
  // A sunk ship's cells (Shot Sunk), the first SunkCount of them.
  std::array<TBoardCell, 4> SunkCells{};
  std::uint8_t SunkCount = 0;
  TGameEnd End = TGameEnd::None;
  TScore Score{};
  int Round = 0;
  std::string Line;
  // OwnShot: resolved by the defender's answer (fair play), after Fire had returned.
  bool Answered = false;
  // GameOver of a fair round lost: the loss counts once the winner's fleet is checked.
  bool Unconfirmed = false;
  // ConnectionBroken: how long the game waits, from now.
  int Seconds = 0;
};

// An event of this kind, the rest of it as yet unsaid.
inline TGameEvent EventOf(TEventKind kind) {
  TGameEvent event;
  event.Kind = kind;
  return event;
}

using TGameEventListener = std::function<void(const TGameEvent&)>;

class TEventLog {
 public:
  // The listener; set while no input is being decided.
  void SetListener(TGameEventListener listener) { Listener_ = std::move(listener); }
  void Emit(TGameEvent event) { Pending_.push_back(std::move(event)); }
  // Hands every event emitted since the last call to the listener, in order.
  // The listener must not emit (it never reaches the decider).
  void Deliver() {
    if (Listener_)
      for (const TGameEvent& event : Pending_) Listener_(event);
    Pending_.clear();  // the room stays for the next input's
  }

 private:
  std::vector<TGameEvent> Pending_;
  TGameEventListener Listener_;
};
