// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the game window tells the player in words: the status line (what just
// happened and what to do now), the counts of each side (shots, hits, ships
// sunk by size, the player's own ships hit) and, at the end of a round, one
// summary line. Built from the session's events and the window's own actions;
// it draws nothing, so the texts can be checked without a window.
#pragma once

#include <QString>

#include <array>
#include <chrono>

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

  // A new game window: nobody has joined yet when hosting (`waitingForJoiner`).
  void BeginGame(bool waitingForJoiner);
  // "Ещё раз" or the opponent's begun a new round (also through its event).
  void BeginRound(int round, TScore score);

  // The window's own actions.
  void FleetShown();   // Generate, or a ship moved by hand: a legal fleet is there
  void StartSent();    // the fleet went out
  // A ship could not be turned or put down: why, in the status line.
  enum class TRefusal { OffBoard, Touching };
  void PlacementRefused(TRefusal why);

  // One event of the session's. True when the status line changed.
  bool On(const TGameEvent& event, TClock::time_point now = TClock::now());
  // While a broken connection is waited for, the time left, in steps of
  // ten seconds (a screen reader hears each change). True when the status
  // line changed.
  bool Tick(TClock::time_point now = TClock::now());
  bool WaitingForConnection() const { return Suspended_; }

  QString Status() const { return Status_; }
  // The part of the status that tells what just happened; empty when it
  // only says what to do.
  QString Headline() const { return Headline_; }
  // The player's shots at the opponent, and the opponent's at the player.
  const TSide& Player() const { return Player_; }
  const TSide& Opponent() const { return Opponent_; }
  // The player's ships hit and still afloat.
  int OwnShipsHit() const;
  // Set when a round ends with a winner: shots, hits, accuracy and time.
  QString Summary() const { return Summary_; }
  bool Ended() const { return Ended_; }

  // "3 палубы": a ship's size as players say it.
  static QString DecksText(int size);
  // A fleet's sizes, the sunk ones struck out, as rich text; and as plain
  // text, the sunk ones named, for screen readers.
  static QString FleetRichText(const std::array<int, 5>& sunkBySize);
  static QString FleetPlainText(const std::array<int, 5>& sunkBySize);

 private:
  // The round's summary line, as of `now`.
  void Summarise(TClock::time_point now);
  enum class TStage { Placing, Placed, StartSent, Playing, Over, Gone };
  void Compose();
  QString Todo() const;

  QString WaitHeadline(TClock::time_point now) const;

  TStage Stage_ = TStage::Placing;
  bool Suspended_ = false;
  TClock::time_point ResumeBy_{};
  bool WaitingForJoiner_ = false;
  bool OpponentReady_ = false;
  bool OwnTurn_ = false;
  bool FireAgain_ = false;  // the player's last shot hit: the turn stays
  bool Ended_ = false;
  bool Refused_ = false;  // the headline says why a ship could not stand
  // What just happened, said before what to do now.
  QString Headline_;
  QString Status_;
  QString Summary_;
  TSide Player_;
  TSide Opponent_;
  // The player's ship cells hit and not sunk yet (sbsDead), to count the
  // ships hit.
  TGameMap OwnHits_{};
  TClock::time_point Began_{};
};
