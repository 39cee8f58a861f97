// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// TPlayerLoop: one player without a window. It plays a game through a session
// of its own, over the real protocol, on a thread of its own, doing what a
// person does at the game window: it takes the chat-log lines, places a
// fleet and presses Start, chats, and fires when it may. Its shots come from
// a strategy of the computer's levels, or from the steps of a script; an
// observer hears what happens, for the program that shows it. The computer
// opponent of the windows, velmora-bot and velmora-peer are this loop with
// different options.
//
// Fairness: the strategy gets only a TKnownBoard built from the opened cells
// of the opponent's board; the fleet the session received, which the
// protocol needs to resolve shots, never reaches it.
//
// The loop learns what happened from the session's events (in their
// order) and takes the chat-log lines from the mailbox as the game window
// does; it never looks at flags or boards to find out, and it wakes only
// when something happens or a pause of its own (Start's delay, a script's
// sleep, the moment before a shot or an agreed round) runs out.
//
// Every game is played from seeds (the fleet's and the shots'): the same
// seeds against the same opponent play the same game. A connection may
// carry several rounds (another game once one has a winner, when both
// sides offer it): each round places a fleet and fires from seeds of its
// own, drawn from the same two.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "BotRandom.h"
#include "PlayerScript.h"
#include "Session.h"
#include "Strategy.h"

namespace players {

enum class TPlayerResult { None, Won, Lost };

// What the loop tells the program that runs it. OnListening and OnConnected
// come on the thread that calls Host or Join; the rest on the loop's thread,
// or on the thread that calls Leave once the loop's thread has ended: never
// two at once. Lines are Windows-1251.
class TPlayerObserver {
 public:
  virtual ~TPlayerObserver() = default;
  virtual void OnListening(std::uint16_t /*port*/) {}
  virtual void OnConnected() {}
  virtual void OnChatLine(const std::string& /*line*/) {}   // a line the network side posted to the chat log
  virtual void OnLocalLine(const std::string& /*line*/) {}  // a line its own action wrote (Start, a chat line)
  virtual void OnStart() {}                                 // Start pressed: the fleet went out
  virtual void OnGameStarted() {}                           // both fleets exchanged
  virtual void OnShot(int /*x*/, int /*y*/, TShotOutcome /*outcome*/) {}
  virtual void OnIncoming(int /*x*/, int /*y*/, bool /*hit*/) {}  // the opponent's shot at the own fleet
  virtual void OnLost() {}                                  // the own last ship sank
  // A fair round lost on the board: the loss stands once the winner's fleet
  // has been shown and checked (the result waits until then).
  virtual void OnRevealAwaited() {}
  // A round with a winner is over (before the loop offers another or leaves).
  virtual void OnRoundOver(int /*round*/, bool /*won*/) {}
  virtual void OnRound(int /*round*/) {}                    // round 2, 3, ... of the connection begins
  virtual void OnLeave() {}                                 // this side left (EXIT)
  virtual void OnBadStep(const std::string& /*line*/) {}    // a script line that is no command, when reached
  virtual void OnFairPlay() {}                              // both sides agreed to play fair
  virtual void OnBroken() {}    // the connection broke, and the game waits for it to come back
  virtual void OnResumed() {}   // it came back: the game goes on where it stood
};

struct TPlayerOptions {
  std::string Name;  // Windows-1251: the name the opponent reads
  // The shots it fires by itself: a strategy of this level whose random
  // choices follow ShotSeed.
  bot::TBotLevel Level = bot::TBotLevel::Easy;
  std::uint64_t ShotSeed = 0;
  // Fires by itself from the start; otherwise only once a script step says "auto".
  bool AutoFire = true;
  std::uint64_t FleetSeed = 0;  // the fleet its Start sends
  // Start is pressed this long after the opponent is there.
  std::chrono::milliseconds StartDelay{0};
  // The pause before each shot it fires by itself: a random length in [PaceMin, PaceMax].
  std::chrono::milliseconds PaceMin{0};
  std::chrono::milliseconds PaceMax{0};
  std::vector<std::string> Greeting;        // chat lines as soon as the opponent is there
  std::vector<std::string> ChatAfterStart;  // chat lines right after its own Start
  TScript Script;                           // taken first, step by step
  bool LeaveWhenWon = false;   // leaves (EXIT) as soon as it has won
  bool LeaveWhenLost = false;  // leaves as soon as it has lost
  // Rounds it plays on one connection: until the round of this number has
  // a winner it offers another round as soon as one has (and so agrees to
  // the opponent's offer); the leaving above counts only in the last.
  int Rounds = 1;
  // Beyond those, it agrees to another round this long after the
  // opponent offers one (the computer opponent of the windows); it never
  // offers one itself.
  bool AcceptAgain = false;
  std::chrono::milliseconds AgainDelay{0};
  // Offers fair play to another copy of Velmora; false: only the original protocol.
  bool FairPlay = true;
  // Only a fair game may start: against a program that cannot play fair,
  // Start is refused (its line is a local line) and the loop waits.
  bool FairOnly = false;
};

// Both boards as this side's game state holds them.
struct TBoards {
  TGameMap Own{};
  TGameMap Enemy{};
};

class TPlayerLoop {
 public:
  // `observer` may be null; it must outlive the loop.
  explicit TPlayerLoop(TPlayerOptions options, TPlayerObserver* observer = nullptr);
  // Ends the loop's thread and leaves (EXIT when still connected); the
  // observer hears nothing of it.
  ~TPlayerLoop();
  TPlayerLoop(const TPlayerLoop&) = delete;
  TPlayerLoop& operator=(const TPlayerLoop&) = delete;

  // ---- set-up (before Play) ----

  // Hosts on `port` (the low 16 bits; 0: the system picks one) of every
  // local address, announced on the LAN while it waits; the host fires
  // first. False when it cannot listen.
  bool Host(std::uint32_t port);
  // Joins the game at address:port (greeting and name sent). False when the
  // connection could not be made.
  bool Join(const std::string& address, std::uint16_t port);
  std::uint16_t ListeningPort() const;  // while hosting

  // Starts the loop's thread, once, after Host or Join succeeded. The loop
  // ends by itself when the connection has ended and every line it left has
  // been taken, when it leaves (a script's exit, LeaveWhenWon/Lost), or
  // when it is stopped.
  void Play();

  // ---- while it plays, from any one other thread ----

  bool Finished() const { return Finished_.load(); }
  // Waits until Finished, Interrupt or `limit` passes; returns Finished.
  bool WaitFinished(std::chrono::milliseconds limit);
  // Any thread: every WaitFinished returns at once from now on (a signal came).
  void Interrupt();
  // Ends the loop's thread where it is; the connection stays as it is.
  void Stop();
  // Stop, then leave as Cancel does: EXIT when still connected, then close.
  // The observer hears OnLeave once, whichever side of the loop left first.
  void Leave();
  // Stop, then close without a word (the opponent has gone).
  void Close();

  TPlayerResult Result() const { return Result_.load(); }
  int Shots() const { return Shots_.load(); }  // shots fired, refused ones included
  TBoards Boards() const;                       // a copy, taken under MapLock

 private:
  enum class TPass {
    Wait,   // wait for a wake, or for the loop's next pause to run out
    Again,  // look again at once (a shot went out; the pace is the wait)
    Done,   // the loop ends
  };
  enum class TEnding { None, Won, Lost };

  // What this round has seen and done; a new round starts it afresh.
  struct TRound {
    bool Started = false;             // its own Start went out
    bool OverReported = false;        // OnRoundOver told
    TEnding Ending = TEnding::None;   // the round has a winner
    std::chrono::steady_clock::time_point OfferSeenAt{};  // the opponent's offer, when it agrees later
  };

  void Run(std::stop_token stop);
  TPass Pass(std::stop_token stop);
  // The session's listener (either of its threads): queues and wakes.
  void Queue(const TGameEvent& event);
  // The loop's thread: what one event changes and tells.
  void Handle(const TGameEvent& event);
  // Once the game has a winner: what the player does about it (leave, as
  // its options say), or nothing, and the pass goes on.
  std::optional<TPass> AfterTheGame(TEnding ending);
  TPass RunStep();
  TPass FireByItself(std::stop_token stop);
  void PressStart();
  void OfferAgain();
  // The session has begun a new round: this round's state afresh.
  void BeginRound(int round);
  void SendChat(const std::string& text);
  void FireAt(int x, int y);
  void LeaveGame();
  // When the loop's next pause of its own runs out; max when it has none.
  std::chrono::steady_clock::time_point NextDeadline() const;
  bool Pause(std::stop_token stop, std::chrono::milliseconds pause);  // false when stopping
  void WaitForWake(std::stop_token stop, std::chrono::steady_clock::time_point deadline);
  void Wake();
  void MarkFinished();

  TPlayerOptions Options_;
  TPlayerObserver& Observer_;
  std::mutex Lock_;
  std::condition_variable_any Woken_;
  bool WakeRequested_ = false;      // under Lock_
  std::deque<TGameEvent> Events_;   // under Lock_: told by the session, not handled yet
  bool Interrupted_ = false;        // under Lock_
  std::atomic<bool> Finished_{false};
  std::atomic<TPlayerResult> Result_{TPlayerResult::None};
  std::atomic<int> Shots_{0};
  // After the lock, the condition and the queue: the session's network
  // thread calls Wake and Queue until the session has closed.
  TSession Session_;

  // The loop's own state: the caller's until Play, then the loop thread's
  // until it has ended.
  std::unique_ptr<bot::TStrategy> Strategy_;
  bot::TBotRandom PaceRandom_;
  TScript Script_;
  bool AutoFire_;
  bool Joined_ = false;  // the opponent is there
  // Start is pressed StartDelay after this: the opponent came, or the round began.
  std::chrono::steady_clock::time_point RoundReadyAt_{};
  bool Closed_ = false;  // the session's network side has ended
  bool ShotAwaited_ = false;  // a fair game's shot is out, its answer not yet here
  bool Greeted_ = false;
  bool Left_ = false;
  std::chrono::steady_clock::time_point SleepUntil_{};
  TRound Round_;
  int RoundNumber_ = 1;  // the session's round this loop plays

  std::jthread Thread_;  // last: it ends before anything it uses goes
};

}  // namespace players
