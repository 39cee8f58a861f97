// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the game window shows, as one model fed by the session's events and
// the window's own actions: whose turn it is, whether the round has ended,
// a round begun and not shown yet, the status line (what just happened and
// what to do now), the counts of each side (shots, hits, ships sunk by size,
// the player's own ships hit) and, at the end of a round, one summary line.
// It draws nothing and holds no Qt type: its texts are UTF-8, so the whole
// model is checked without a window, and the window decides nothing itself.
#pragma once

#include <array>
#include <chrono>
#include <string>

#include "GameEvents.h"

class TGameReport {
 public:
  using TClock = std::chrono::steady_clock;

  // One side's shots and what they did to the other side's fleet.
  struct TSide {
    int Shots = 0;
    int Hits = 0;
    // Ships of each size (index 1..4) this side has sunk.
    std::array<int, 5> SunkBySize{};
    int Sunk() const { return SunkBySize[1] + SunkBySize[2] + SunkBySize[3] + SunkBySize[4]; }
  };

  // A new game window: nobody has joined yet when hosting (`waitingForJoiner`);
  // `ownTurn` as the set-up gave it (the host fires first).
  void BeginGame(bool waitingForJoiner, bool ownTurn = false);

  // The window's own actions.
  void FleetShown();   // Generate, or a ship moved by hand: a legal fleet is there
  void StartSent();    // the fleet went out
  // A ship could not be turned or put down: why, in the status line.
  enum class TRefusal { OffBoard, Touching };
  void PlacementRefused(TRefusal why);
  // The session refused a shot as out of turn: the turn is the opponent's.
  void ShotOutOfTurn() { OwnTurn_ = false; }

  // One event of the session's. True when the status line changed.
  bool On(const TGameEvent& event, TClock::time_point now = TClock::now());
  // While a broken connection is waited for, the time left, in steps of
  // ten seconds (a screen reader hears each change). True when the status
  // line changed.
  bool Tick(TClock::time_point now = TClock::now());
  bool WaitingForConnection() const { return Suspended_; }

  // Whose turn it is, as the events told.
  bool OwnTurn() const { return OwnTurn_; }
  // The round has ended (a winner, or a liar caught).
  bool Ended() const { return Ended_; }
  // A fair round lost whose winner's fleet has not been shown and checked yet.
  bool RevealAwaited() const { return RevealAwaited_; }
  // A round has begun (through "Ещё раз", either side's) that the window
  // has not shown yet; RoundShown once it has.
  bool RoundPending() const { return RoundPending_; }
  void RoundShown() { RoundPending_ = false; }
  // The opponent's name, once a joiner named itself (UTF-8; empty until then).
  const std::string& OpponentName() const { return OpponentName_; }

  // UTF-8.
  const std::string& Status() const { return Status_; }
  // The part of the status that tells what just happened; empty when it
  // only says what to do.
  const std::string& Headline() const { return Headline_; }
  // The player's shots at the opponent, and the opponent's at the player.
  const TSide& Player() const { return Player_; }
  const TSide& Opponent() const { return Opponent_; }
  // The player's ships hit and still afloat.
  int OwnShipsHit() const;
  // Set when a round ends with a winner: shots, hits, accuracy and time.
  const std::string& Summary() const { return Summary_; }

  // "3 палубы": a ship's size as players say it.
  static std::string DecksText(int size);
  // A fleet's sizes, the sunk ones struck out, as rich text; and as plain
  // text, the sunk ones named, for screen readers.
  static std::string FleetRichText(const std::array<int, 5>& sunkBySize);
  static std::string FleetPlainText(const std::array<int, 5>& sunkBySize);

 private:
  // A new round: everything of the last one goes, but the opponent's name.
  void BeginRound(const TGameEvent& event);
  // The round's summary line, as of `now`.
  void Summarise(TClock::time_point now);
  enum class TStage { Placing, Placed, StartSent, Playing, Over, Gone };
  void Compose();
  std::string Todo() const;

  std::string WaitHeadline(TClock::time_point now) const;

  TStage Stage_ = TStage::Placing;
  bool Suspended_ = false;
  TClock::time_point ResumeBy_{};
  bool WaitingForJoiner_ = false;
  bool OpponentReady_ = false;
  bool OwnTurn_ = false;
  bool FireAgain_ = false;  // the player's last shot hit: the turn stays
  bool Ended_ = false;
  bool RoundPending_ = false;
  bool RevealAwaited_ = false;  // a fair loss waits for the winner's fleet to be checked
  bool Refused_ = false;  // the headline says why a ship could not stand
  std::string OpponentName_;
  // What just happened, said before what to do now.
  std::string Headline_;
  std::string Status_;
  std::string Summary_;
  TSide Player_;
  TSide Opponent_;
  // The player's ship cells hit and not sunk yet (sbsDead), to count the
  // ships hit.
  TGameMap OwnHits_{};
  TClock::time_point Began_{};
};
