// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's decider: whose turn it is, when the game starts and how it
// ends, the player's actions and what each message of the opponent's does,
// as changes of one game state, one input at a time.
//
// Single-threaded by contract: the session runs it on its deciding thread,
// one input at a time (the messages the connection's thread read, the
// bounds, the player's actions), so nothing here is atomic, nothing is
// decided ahead of a send and taken back afterwards, and the events come
// out in the order the inputs were decided. A message the decider sends
// goes out through the sender before anything of what it decides changes:
// a shot that cannot go out was never fired. The fuzz target and the tests
// drive it the same way, with no socket and no thread.
//
// What must wait on the user interface (the chat-log lines, each taken
// before the next) is not done here: a step returns the lines, and the
// caller posts them on its own thread and then asks the decider to carry on
// (Resume) where the game's order of steps puts a decision after a line.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "FairPlay.h"
#include "GameEvents.h"
#include "GameState.h"
#include "GameTypes.h"
#include "Protocol.h"
#include "Shots.h"

// How a shot the player tried to fire went.
enum class TFireStatus : std::uint8_t {
  Resolved,     // it went out whole and was resolved: the outcome's Result tells what it did
  Awaiting,     // fair play: it went out whole; the defender's answer resolves it (an OwnShot event)
  Ignored,      // no game yet: both fleets have not been exchanged
  NotYourTurn,  // refused (the click handler beeps)
  Refused,      // off the board or a known cell: nothing changed
  NotSent,      // nothing of it went out: nothing changed; the session has beeped,
                // the caller writes "Ошибка передачи..."
  Cut,          // it went out in part: the connection is lost and says so itself
};

// What became of a shot the player tried to fire: how it went and, once
// resolved, what it did (on the last ship cell the victory hook has run).
struct TShotOutcome {
  TFireStatus Status = TFireStatus::Ignored;
  TShotResult Result{};  // Resolved only
  bool operator==(const TShotOutcome&) const = default;

  static TShotOutcome Of(TShotResult result) { return {TFireStatus::Resolved, result}; }
  // Each way a shot can go, by name.
  static const TShotOutcome Ignored, NotYourTurn, Refused, NotSent, Cut, Awaiting, Miss, Hit, Sunk, Won;
};
inline constexpr TShotOutcome TShotOutcome::Ignored{TFireStatus::Ignored};
inline constexpr TShotOutcome TShotOutcome::NotYourTurn{TFireStatus::NotYourTurn};
inline constexpr TShotOutcome TShotOutcome::Refused{TFireStatus::Refused};
inline constexpr TShotOutcome TShotOutcome::NotSent{TFireStatus::NotSent};
inline constexpr TShotOutcome TShotOutcome::Cut{TFireStatus::Cut};
inline constexpr TShotOutcome TShotOutcome::Awaiting{TFireStatus::Awaiting};
inline constexpr TShotOutcome TShotOutcome::Miss{TFireStatus::Resolved, {TShotKind::Miss}};
inline constexpr TShotOutcome TShotOutcome::Hit{TFireStatus::Resolved, {TShotKind::Hit}};
inline constexpr TShotOutcome TShotOutcome::Sunk{TFireStatus::Resolved, {TShotKind::Sunk}};
inline constexpr TShotOutcome TShotOutcome::Won{TFireStatus::Resolved, {TShotKind::Sunk, true}};

// The shot went out whole (resolved, or awaiting the defender's answer).
inline bool ShotWentOut(const TShotOutcome& outcome) {
  return outcome.Status == TFireStatus::Resolved || outcome.Status == TFireStatus::Awaiting;
}

// How the two sides play: the plain game sends each fleet whole, as a copy
// that speaks only the original protocol does; two copies of Velmora that
// have found each other play fair instead.
enum class TPlayMode : std::uint8_t {
  Plain,      // fleets cross the wire at Start
  Undecided,  // a copy of Velmora on one side at least; the other's answer is awaited
  Fair,       // commitments, answers, reveals
};

// Why Start was refused.
enum class TStartRefusal : std::uint8_t {
  None,
  AlreadyStarted,  // the fleet went out already (or is held until the mode is agreed)
  IllegalFleet,    // the own board holds no legal fleet (before any Generate, say)
  NotFair,         // only a fair game may start, and this one is not
};

// What became of Start.
struct TStartResult {
  TStartRefusal Refusal = TStartRefusal::None;  // not None: nothing changed, nothing went out
  TSendResult Sent = TSendResult::NotSent;      // the fleet's message (Sent also when held)
  bool Held = false;        // the mode is not agreed yet: the fleet goes out with the decision
  bool StartsGame = false;  // the opponent's fleet was here: the game has started
};

// What became of the player's offer of another round.
struct TAgainResult {
  bool Go = false;  // false: no offer may be made now; nothing went out
  TSendResult Sent = TSendResult::NotSent;
  bool StartsRound = false;  // the opponent had offered: the new round has begun
};

// One message the decider sends, and what its going out completes.
enum class TOutKind : std::uint8_t {
  Other,
  Accept,     // the joiner's acceptance of fair play: the game is fair once it is out
  HeldStart,  // the fleet (or the commitment) of a Start held until the mode was agreed
  Answer,     // the answer to the opponent's shot
  Reveal,     // the own fleet and salt at the end of a fair round
};

struct TOutgoing {
  TOutKind Kind = TOutKind::Other;
  TBlock Command{};
  TBlock Payload{};
  bool HasPayload = false;
};

// The decider's one way to the wire: one whole message, or nothing of it, or
// part of it. The session behind it numbers, keeps and ends the connection
// as its own rules say.
class TMessageSender {
 public:
  virtual ~TMessageSender() = default;
  virtual TSendResult Send(const TOutgoing& message) = 0;
};

// What follows a step once its lines have been taken.
enum class TStepThen : std::uint8_t {
  Done,    // the input is handled
  Resume,  // call TGameFlow::Resume
  Stop,    // the receive loop ends: the opponent left
  Lost,    // a message the peer waits for did not go out whole: the connection is lost
};

// What the receiving side does after a step, in this order: wake the user
// interface (WakeFirst); post the lines one by one, each taken before the
// next; beep; wake; then Then.
// The lines a step posts, in order: at most a handful, kept in place.
class TStepLines {
 public:
  static constexpr std::size_t Capacity = 4;
  TStepLines() = default;
  // Only the lines there are are copied.
  TStepLines(const TStepLines& other) : Count_(other.Count_) { CopyFrom(other); }
  TStepLines& operator=(const TStepLines& other) {
    Count_ = other.Count_;
    CopyFrom(other);
    return *this;
  }
  void push_back(const TBlock& line) {
    if (Count_ < Capacity) Lines_[Count_++] = line;
  }
  const TBlock* begin() const { return Lines_.data(); }
  const TBlock* end() const { return Lines_.data() + Count_; }
  std::size_t size() const { return Count_; }
  bool empty() const { return Count_ == 0; }

 private:
  void CopyFrom(const TStepLines& other) {
    for (std::size_t i = 0; i < Count_; ++i) Lines_[i] = other.Lines_[i];
  }

  std::array<TBlock, Capacity> Lines_;
  std::size_t Count_ = 0;
};

struct TStepOutcome {
  bool WakeFirst = false;
  TStepLines Lines;
  bool Beep = false;
  bool Wake = false;
  TStepThen Then = TStepThen::Done;
};

// What the game is at, as the decider last left it: the answers to every
// caller's question, published by the session after each input.
struct TFlowStatus {
  bool Disconnected = true;  // no connection is active
  bool MayFire = false;
  bool MayPlaceFleet = true;
  bool GameStarted = false;
  bool OpponentReady = false;
  bool MapSent = false;
  bool MyTurn = false;
  bool Suspended = false;
  bool MayOfferAgain = false;
  bool OpponentOffersAgain = false;
  bool OfferedAgain = false;
  bool FiredFirst = false;
  TGameEnd End = TGameEnd::None;
  TPlayMode Mode = TPlayMode::Plain;
  int Round = 1;
  TScore Score{};
};

class TGameFlow {
 public:
  // Every change is told to `events`; every message goes out through `out`.
  TGameFlow(TGameState& state, TEventLog& events, TMessageSender& out) : S_(state), Events_(events), Out_(out) {}
  TGameFlow(const TGameFlow&) = delete;
  TGameFlow& operator=(const TGameFlow&) = delete;

  // ---- the connection ----

  // A connection begins (the host listens, or the joiner is connected): a
  // new game with nothing exchanged, and the host fires first; the plain
  // game until a copy of Velmora is found. `playerName` is the name the
  // loser's line names.
  void Connect(bool host, std::string playerName = {});
  // The player closes the connection (or a failed set-up). True when one
  // was active until now.
  bool Disconnect();
  // The connection ended; `broken` when without EXIT. True when it was
  // active until now.
  bool ConnectionEnded(bool broken);
  // A new game is set up, or its window opens. While no connection is
  // active it clears what an earlier game left (both boards and the flags);
  // once one is, the set-up has done so already and a fleet that has
  // arrived meanwhile must stay.
  void BeginGame();
  // The connection broke and the game waits for it to come back: no shot
  // and no offer may be made meanwhile (a chat line waits with the rest),
  // and no bound on the opponent runs (each starts again when it is back).
  void Suspend(bool suspended);
  bool Suspended() const { return Suspended_; }

  // ---- finding out whether both sides play fair ----
  //
  // The joiner that can play fair marks its name block; a host that can
  // answers a marked joiner, before anything else, with FAIR. The joiner
  // takes the host's first message as the host's word: FAIR, and it
  // accepts (FAIR back); anything else, or nothing within a bound of its
  // own, and it plays the plain game (and declines an offer that comes
  // later, PLAIN). The host decides on the joiner's FAIR, or on its PLAIN
  // or its fleet (MAP). Neither side sends a fleet or a commitment before
  // it has decided: a Start pressed meanwhile is held, and goes out with
  // the decision.

  // Joiner, before its name goes out: it marks the name and awaits the
  // host's word. Host, once it has accepted a marked joiner and before the
  // offer goes out: it awaits the joiner's answer.
  void AwaitMode();
  TPlayMode Mode() const { return Mode_; }
  // Only a fair game may start (the player's «Только честная игра»): in the
  // plain game Start is refused, and a Start held while the mode was open
  // does not go out. Set before Connect; it stays for the connection.
  void SetFairOnly(bool fairOnly) { FairOnly_ = fairOnly; }
  // A joiner awaiting the host's first word.
  bool AwaitsHostWord() const { return !Host_ && Mode_ == TPlayMode::Undecided; }
  // Joiner: the host said nothing within the bound; the plain game.
  TStepOutcome DecidePlain();

  // ---- the player's actions ----

  // The own fleet may be replaced (Generate, a move by hand): it has not
  // gone out, nor is it held.
  bool MayPlaceFleet() const { return !S_.MapSent && !StartHeld_; }
  // Start: the own fleet (MAP, or a fresh commitment in a fair game) goes
  // out, and the game starts at once if the opponent's fleet is here.
  // Refused, changing nothing, once the fleet went out or is held, and when
  // `fleetLegal` is false; held while the mode is not agreed.
  TStartResult Start(bool fleetLegal);
  // A shot at (x, y): fired only in a game under way in the player's turn
  // at a cell not known yet; sent first, then resolved against the
  // opponent's fleet (or, in a fair game, left to the defender's answer).
  TShotOutcome Fire(int x, int y);
  // Another round (see below): offered, and begun when the opponent had.
  TAgainResult OfferAgain();

  // ---- another round on the same connection ----
  //
  // After a game with a winner either side may offer another round
  // (AGAIN); once a side has both sent and received the offer, the round
  // begins there: the boards are cleared, nothing is exchanged, and the
  // loser of the last round fires first.

  bool MayOfferAgain() const;
  bool OpponentOffersAgain() const;
  bool OfferedAgain() const;
  // Rounds played on this connection, counting the one under way (1 from
  // the connection on).
  int Round() const { return static_cast<int>(Round_); }
  TScore Score() const { return {OwnWins_, OpponentWins_}; }
  // Who fired first when this round began.
  bool FiredFirst() const { return FiresFirst_; }

  // ---- what the game is at ----

  bool MayFire() const;
  TGameEnd End() const { return End_; }
  TFlowStatus Status() const;
  // The own board changed (the opponent's shot, a new round) since the last
  // call: the window's timer draws it again (the session hands that on
  // through OwnBoardDrawn).
  bool TakeOwnBoardChange();

  // ---- bounds on the opponent ----
  //
  // A fair shot's answer is owed within the answer bound.
  // In a fair round that has a winner, each side shows its fleet (REVEAL)
  // at once; a loss counts only once the winner's fleet has been checked.
  // A side that has not shown it within the reveal bound of the round's
  // end, while the connection stands, loses the round; so does a winner
  // that leaves or offers another round first. A connection lost for good
  // before it leaves the round unconfirmed.

  using TClock = std::chrono::steady_clock;
  // The clock the bounds are measured by (a test sets its own).
  void SetClock(TClock::time_point (*now)()) { Now_ = now; }
  void SetRevealBound(TClock::duration bound) { RevealBound_ = bound; }
  // How long a defender has to answer a shot in a fair game. Not answered
  // in time, the round counts as its loss when anything at all came from it
  // since the shot (it is there and does not answer); when nothing came,
  // the connection is taken as broken (the step's Then is Lost).
  void SetAnswerBound(TClock::duration bound) { AnswerBound_ = bound; }
  // When the next bound runs out; TClock::time_point::max() when none runs.
  TClock::time_point NextBound() const;
  // An input like a message: the time is up for what NextBound named (an
  // early call decides nothing).
  TStepOutcome BoundRanOut();

  // ---- the receiving side ----

  // Applies one received message: first what it decides of the mode (an
  // acceptance, a held Start going out), then its own step. Nothing is
  // applied once the connection has ended.
  TStepOutcome Apply(const TMessage& message);
  // Carries on after the lines of the last outcome were taken.
  TStepOutcome Resume();

  // The events of the set-up and of the session's own (a joiner named, a
  // chat line of the player's, the network side ended), in their place.
  void Tell(TGameEvent event) { Events_.Emit(std::move(event)); }

 private:
  enum class TPending : std::uint8_t { Nothing, CheckStart, StartGame, ShotLanded };

  TStepOutcome Decide(const TMessage& message);
  TStepOutcome Receive(const TMessage& message);
  TStepOutcome ReceiveMap(const TBlock& payload);
  TStepOutcome ReceiveCommit(const TBlock& payload);
  TStepOutcome OpponentFleetHere();
  TStepOutcome ReceiveBomb(const TBlock& payload);
  TStepOutcome ReceiveFairBomb(const TBlock& payload);
  TStepOutcome ReceiveAnswer(const TBlock& payload);
  TStepOutcome ReceiveReveal(const TBlock& payload);
  TStepOutcome ReceiveAgain();
  // Sends a message the peer waits for, with what its going out completes;
  // false (and the outcome says Lost) when it did not go out whole.
  bool SendForStep(const TOutgoing& message, TStepOutcome& outcome);
  // The mode is agreed: the held Start goes out with `outcome`.
  void Settle(TPlayMode mode, TStepOutcome& outcome);
  // The own fleet and salt, for the end of a fair round.
  TOutgoing RevealMessage() const;
  // The opponent lied: the round ends as its loss, with `what` in the line.
  TStepOutcome Cheated(const std::string& what);
  // The round ends as the opponent's loss, for the reason `line` gives.
  TStepOutcome Forfeit(const std::string& line);
  // A fair round lost whose connection was lost (`end`) before the
  // winner's reveal was checked: it ends unconfirmed, not as a loss.
  void LossUnconfirmed(TGameEnd end);
  // The opponent's fleet is still owed at the end of a fair round (its
  // reveal neither checked nor made moot by a lie caught); and owed by the
  // round's winner.
  bool RevealOwed() const;
  bool WinnerRevealOwed() const { return RevealOwed() && End_ == TGameEnd::Lost; }
  TOutgoing FleetMessageFor(TPlayMode mode);
  void ClearFairRound();
  // Not a fair round, or the own reveal is out.
  bool RevealOut() const;
  // An answer taken at its word, on the opponent's board: false when no
  // fleet of the rules could give it.
  bool ApplyAnswer(const fair::TAnswer& answer);
  // The first end stays; a win or a loss counts in the score (a fair loss
  // once the winner's fleet has been checked).
  void EndAs(TGameEnd end);
  // This round's loss goes into the score, once.
  void CountLoss();
  void BeginRound();
  TGameEvent RoundBegunEvent() const;
  TGameEvent GameOverEvent() const;
  TBlock LoserLine() const;

  TGameState& S_;
  TEventLog& Events_;
  TMessageSender& Out_;
  std::string PlayerName_;
  TGameEnd End_ = TGameEnd::None;
  TPending Pending_ = TPending::Nothing;
  std::uint32_t Round_ = 1;
  bool OfferedByPlayer_ = false;
  bool OfferedByOpponent_ = false;
  int OwnWins_ = 0;
  int OpponentWins_ = 0;
  bool FiresFirst_ = false;
  bool Suspended_ = false;
  bool OwnBoardChanged_ = false;

  // ---- fair play ----
  TPlayMode Mode_ = TPlayMode::Plain;
  bool Host_ = false;
  bool Marked_ = false;     // joiner: its name carried the mark
  bool Declined_ = false;   // joiner: a late offer was declined
  bool StartHeld_ = false;  // Start pressed while the mode was open
  bool FairOnly_ = false;
  // A shot out, its answer awaited (fair); the cell it went to.
  bool ShotInFlight_ = false;
  int InFlightX_ = 0, InFlightY_ = 0;
  // The round's commitments, answers and reveals.
  TGameMap OwnFleet_{};
  fair::TSalt OwnSalt_{};
  fair::TCommitment TheirCommitment_{};
  std::vector<fair::TAnswer> TheirAnswers_;
  std::array<int, 5> SunkBySize_{};  // the opponent's ships sunk, by size
  bool GameOverOnReveal_ = false;    // the round's end is told once the own reveal is out
  bool RevealSent_ = false;
  bool RevealChecked_ = false;
  bool LieCaught_ = false;    // the round was decided by the opponent's lie (or a fleet not shown)
  bool LossCounted_ = false;  // this round's loss is in the score
  // The opponent's reveal is owed by then (max: none owed, or the bound is paused).
  TClock::time_point RevealDue_ = TClock::time_point::max();
  TClock::duration RevealBound_ = std::chrono::seconds(30);
  // The answer to the shot in flight is owed by then; whether anything came
  // from the opponent since it went out.
  TClock::time_point AnswerDue_ = TClock::time_point::max();
  TClock::duration AnswerBound_ = std::chrono::seconds(30);
  bool HeardSinceShot_ = false;
  TClock::time_point (*Now_)() = &TClock::now;
};

// The receiving side's hands for the lines of a step: the receive loop
// posts into the chat-log mailbox and waits until the line is taken; the
// fuzz target and the tests take at once.
class TReceiveSink {
 public:
  virtual ~TReceiveSink() = default;
  // False when the connection is closing: the rest of the step is dropped.
  virtual bool Post(const TBlock& line) = 0;
  virtual void Beep() = 0;
  virtual void Wake() = 0;
};

// Posts a step's lines and does its beeps and wakes, in its order (not its
// Then). False when a line was not taken (the connection is closing).
bool PostStep(const TStepOutcome& step, TReceiveSink& sink);
// One message through the decider and every step that follows it, all on
// the caller's thread (the tests and the fuzz target): false when the
// receive loop would end (the opponent left, a send failed, a line was not
// taken).
bool DeliverMessage(TGameFlow& flow, const TMessage& message, TReceiveSink& sink);
