// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's rules as changes of one game state: whose turn it is, when the
// game starts and how it ends, the player's shot, and what each message of
// the opponent's does. Pure: no socket, no thread, no wait, no hook.
//
// The session runs it on its two threads: the player's side calls the
// actions around its sends, and the network thread calls the receive step
// for every message and then does what the step asks (posting lines and
// waiting until they are taken, beeping, waking the window). The fuzz target
// runs the very same step, on one thread. TGameFlow is the only writer of the
// game state's flags.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GameEvents.h"
#include "GameState.h"
#include "FairPlay.h"
#include "GameTypes.h"
#include "Protocol.h"
#include "Shots.h"

// What became of a shot the player tried to fire.
enum class TShotOutcome {
  Ignored,      // no game yet: both fleets have not been exchanged
  NotYourTurn,  // refused (the click handler beeps)
  Refused,      // off the board or a known cell: nothing changed
  NotSent,      // nothing of it went out: nothing changed; the session has beeped,
                // the caller writes "Ошибка передачи..."
  Cut,          // it went out in part: the connection is lost and says so itself
  Awaiting,     // fair play: it went out whole; the defender's answer resolves it (an OwnShot event)
  Miss,
  Hit,
  Sunk,
  Won,          // the last ship cell; the victory hook has run
};

// The shot went out whole and was resolved.
inline bool ShotWentOut(TShotOutcome outcome) {
  return outcome == TShotOutcome::Miss || outcome == TShotOutcome::Hit || outcome == TShotOutcome::Sunk ||
         outcome == TShotOutcome::Won || outcome == TShotOutcome::Awaiting;
}

// How the two sides play. The described game sends each fleet whole; two
// copies of Velmora that have found each other play fair instead.
enum class TPlayMode : std::uint8_t {
  Plain,      // the described game
  Undecided,  // a copy of Velmora on one side at least; the other's answer is awaited
  Fair,       // commitments, answers, reveals
};

// A shot as decided before it goes out.
struct TShotPlan {
  bool Go = false;                              // false: not fired, see Refusal
  TShotOutcome Refusal = TShotOutcome::Ignored;
  int X = 0, Y = 0;
  bool ExpectMiss = false;  // the cell was not an intact ship: the turn passed ahead of the send
  bool ExpectWin = false;   // the last intact ship cell: the game counted as won ahead of the send
  bool TurnBefore = false;
  bool Fair = false;        // resolved by the defender's answer, not here
  TEventQueue::TTicket Ticket = 0;  // its place among the events (Go only, not Fair)
};

// Why Start was refused.
enum class TStartRefusal : std::uint8_t {
  None,
  AlreadyStarted,  // the fleet went out already (or is on its way)
  IllegalFleet,    // the own board holds no legal fleet (before any Generate, say)
};

// Start as decided before the own fleet goes out.
struct TStartPlan {
  bool Go = false;          // false: refused (see Refusal), nothing changed
  TStartRefusal Refusal = TStartRefusal::None;
  bool StartsGame = false;  // the opponent's fleet is here: this press starts the game
  TEventQueue::TTicket Ticket = 0;
};

// One message the network thread sends for a step, and what its going out
// completes.
enum class TOutKind : std::uint8_t {
  Other,
  Accept,     // the joiner's acceptance of fair play: the game is fair once it is out
  HeldStart,  // the fleet (or the commitment) of a Start held until the mode was agreed
  Answer,     // the answer to the opponent's shot: a miss passes the turn once it is out
  Reveal,     // the own fleet and salt at the end of a fair round
};

struct TOutgoing {
  TOutKind Kind = TOutKind::Other;
  TBlock Command{};
  TBlock Payload{};
  bool HasPayload = false;
};

// ---- the receive step ---------------------------------------------------------

// Another round, as the player offers it.
struct TAgainPlan {
  bool Go = false;           // false: no offer now (none may be made, or ours is out already)
  bool StartsRound = false;  // the opponent had offered: the new round has begun
  TEventQueue::TTicket Ticket = 0;
  std::uint32_t Round = 0;   // the round offered from
};

// A chat-log line that a step asks to post.
enum class TStepLine : std::uint8_t {
  Payload,         // the message's own payload: a chat line exactly as it arrived
  OpponentLeft,    // "Оппонент вышел из игры."
  OpponentOffers,  // "Оппонент предложил начать..."
  GameBegun,       // "Игра начата..."
  YouLost,         // "К сожалению вы проиграли..."
  LoserLine,       // "Хреновый из тебя моряк, <PlayerName>!  :)"
  OffersAgain,     // "Оппонент предлагает сыграть ещё раз."
  NewRound,        // "Новая партия. Счёт 2:1, ..." with who fires first
  IllegalFleet,    // the opponent's fleet breaks the rules and is refused
  FairGame,        // fair play agreed
  Cheated,         // "Оппонент сжульничал: ..." (the flow's own text)
};

// What follows a step once its lines have been taken.
enum class TStepThen : std::uint8_t {
  Done,    // the message is handled
  Resume,  // call TGameFlow::Resume
  Wait,    // pause a moment (the own fleet is still on its way out), then Resume
  Stop,    // the receive loop ends: the opponent left
};

// What the receiving side does after a step, in this order: send the
// messages (each whole, or the connection ends; TGameFlow::Sent after
// each); wake the user interface (WakeFirst); post the lines one by one,
// each taken before the next; beep; wake; then Then.
struct TStepOutcome {
  std::array<TOutgoing, 2> Sends{};
  std::uint8_t SendCount = 0;
  bool WakeFirst = false;
  std::array<TStepLine, 2> Lines{};
  std::uint8_t LineCount = 0;
  bool Beep = false;
  bool Wake = false;
  TStepThen Then = TStepThen::Done;
};

class TGameFlow {
 public:
  // Every change is told to `events`, in the order it happened.
  TGameFlow(TGameState& state, TEventQueue& events) : S_(state), Events_(events) {}
  TGameFlow(const TGameFlow&) = delete;
  TGameFlow& operator=(const TGameFlow&) = delete;

  // ---- the connection, the player's side ----

  // A connection begins (the host listens, or the joiner is connected): a
  // new game with nothing exchanged, and the host fires first; the
  // described game until a copy of Velmora is found. Before the network
  // thread starts.
  void Connect(bool host);

  // ---- finding out whether both sides play fair ----
  //
  // The joiner that can play fair marks its name block; a host that can
  // answers a marked joiner, before anything else, with FAIR. The joiner
  // takes the host's first message as the host's word: FAIR, and it
  // accepts (FAIR back); anything else, or nothing within a bound of its
  // own, and it plays the described game (and declines an offer that
  // comes later, PLAIN). The host decides on the joiner's FAIR, or on its
  // PLAIN or its fleet (MAP). Neither side sends a fleet or a commitment
  // before it has decided: a Start pressed meanwhile is held, and the
  // network thread sends it once the mode is known.

  // Joiner, before its name goes out: it marks the name and awaits the
  // host's word. Host, once it has accepted a marked joiner and before the
  // offer goes out: it awaits the joiner's answer.
  void AwaitMode();
  TPlayMode Mode() const { return Mode_.load(); }
  // A joiner awaiting the host's first word.
  bool AwaitsHostWord() const { return !Host_ && Mode_ == TPlayMode::Undecided; }
  // The message decides the mode, when one is awaited: the decision's own
  // step (an acceptance, a held Start going out, the fair game's line).
  // Run before the message's own step.
  TStepOutcome Decide(const TMessage& message);
  // Joiner: the host said nothing within the bound; the described game.
  TStepOutcome DecidePlain();
  // A message the network thread's step asked for went out whole; what
  // that completes (the acceptance of fair play lets a held Start go).
  TStepOutcome Sent(TOutKind kind);
  // The line of the last Cheated step (network thread).
  const std::string& CheatLine() const { return CheatLine_; }
  // The player closes the connection (or a failed set-up). True when one
  // was active until now.
  bool Disconnect();
  // A new game is set up, or its window opens. While no connection is
  // active it clears what an earlier game left (both boards and the flags);
  // once one is, the set-up has done so already and a fleet that has
  // arrived meanwhile must stay.
  void BeginGame();

  // ---- the player's actions ----

  // The own fleet may be replaced (Generate, a move by hand): it has not
  // gone out, nor is it on its way.
  bool MayPlaceFleet() const;

  // Start, before the own fleet goes out: the fleet counts as on its way,
  // and the game starts at once if the opponent's fleet is here (the
  // opponent may fire the moment ours arrives, so its first shot must find
  // the game started). Refused, changing nothing, once the fleet went out
  // or is on its way, and when `fleetLegal` is false.
  TStartPlan StartSending(bool fleetLegal);
  // Once StartSending went: the message that carries the fleet (MAP, or a
  // fresh commitment in a fair game). False when the mode is not agreed
  // yet: the Start is held, the network thread sends it with the decision,
  // and the plan is done with.
  bool FleetMessage(const TStartPlan& plan, TOutgoing& message);
  // The whole fleet went out.
  void StartSent(const TStartPlan& plan);
  // Not all of it went out: as if Start had not been pressed.
  void StartNotSent(const TStartPlan& plan);

  // A shot at (x, y): whether it may go out, with the turn already passed
  // ahead of an expected miss (the opponent may fire back the moment the
  // shot arrives, and its shot must find the turn passed). In a fair game
  // the shot waits for its answer: no other goes out meanwhile.
  TShotPlan PlanShot(int x, int y);
  // Nothing of it went out: the turn comes back.
  void ShotNotSent(const TShotPlan& plan);
  // It went out whole: resolved against the opponent's fleet.
  TShotResult ResolveShot(const TShotPlan& plan);

  // The own board needs drawing after the opponent's shot (once per shot).
  bool TakeOwnBoardRedraw();

  // ---- another round on the same connection ----
  //
  // After a game with a winner either side may offer another round
  // (AGAIN); once a side has both sent and received the offer, the round
  // begins there: the boards are cleared, nothing is exchanged, and the
  // loser of the last round fires first. The side that completes the pair
  // begins it, before anything of the new round can come: the player's
  // side before its offer goes out, the network thread when the offer
  // arrives (the opponent's fleet of the new round can only follow it).

  // An offer may be made now: the game has a winner, the connection is up,
  // and the player has not offered yet.
  bool MayOfferAgain() const;
  // The opponent's offer waits for the player's.
  bool OpponentOffersAgain() const;
  // The player's offer is out, waiting for the opponent's.
  bool OfferedAgain() const;
  // The player offers, before the offer goes out; then, once it went out
  // (or did not), OfferSent. An offer that did not go out is withdrawn (the
  // player may offer again) and OfferSent is true; false when it cannot
  // be, because the new round has begun on this side (the opponent had
  // offered): the two sides no longer agree, and the connection must end.
  TAgainPlan OfferAgain();
  bool OfferSent(const TAgainPlan& plan, bool sent);
  // Rounds played on this connection, counting the one under way (1 from
  // the connection on); a new round is seen by this number changing.
  int Round() const { return static_cast<int>(Offers_.load().Round); }
  TScore Score() const { return {OwnWins_.load(), OpponentWins_.load()}; }
  // Who fired first when this round began.
  bool FiredFirst() const { return FiresFirst_.load(); }

  // ---- what the game is at, any thread ----

  bool MayFire() const;
  TGameEnd End() const { return End_.load(); }
  // The connection broke and the game waits for it to come back: no shot
  // and no offer may be made meanwhile (a chat line waits with the rest).
  void Suspend(bool suspended) { Suspended_ = suspended; }
  bool Suspended() const { return Suspended_.load(); }

  // ---- the network thread ----

  // Applies one received message and says what to do next. Nothing is
  // applied once the connection is closing (Disconnected raised): the
  // message belongs to no game.
  TStepOutcome Receive(const TMessage& message);
  // Carries on after the lines of the last outcome were taken.
  TStepOutcome Resume();
  // The receive loop ended; `broken` when the connection ended without
  // EXIT. True when the connection was active until now.
  bool ConnectionEnded(bool broken);

  // The events of the set-up and of the session's own (a joiner named, a
  // chat line of the player's, the network side ended), in their place.
  void Tell(TGameEvent event) { Events_.Emit(std::move(event)); }

 private:
  enum class TPending : std::uint8_t { Nothing, CheckStart, StartGame, ShotLanded };

  TStepOutcome ReceiveMap(const TBlock& payload);
  TStepOutcome ReceiveCommit(const TBlock& payload);
  TStepOutcome OpponentFleetHere();
  TStepOutcome ReceiveBomb(const TBlock& payload);
  TStepOutcome ReceiveFairBomb(const TBlock& payload);
  TStepOutcome ReceiveAnswer(const TBlock& payload);
  TStepOutcome ReceiveReveal(const TBlock& payload);
  // The mode is agreed: the held Start goes out with `outcome`.
  void Settle(TPlayMode mode, TStepOutcome& outcome);
  // The own fleet and salt, for the end of a fair round.
  TOutgoing RevealMessage();
  // The opponent lied: the round ends as its loss, with `what` in the line.
  TStepOutcome Cheated(std::string what);
  // A fair round lost whose winner leaves (`end`) before its reveal was checked.
  void LossUnconfirmed(TGameEnd end);
  TOutgoing FleetMessageFor(TPlayMode mode);
  void ClearFairRound();
  // Not a fair round, or the own reveal is out.
  bool RevealOut() const;
  // An answer taken at its word, on the opponent's board: false when no
  // fleet of the rules could give it.
  bool ApplyAnswer(const fair::TAnswer& answer);
  TStepOutcome ReceiveAgain();
  void EndAs(TGameEnd end);
  // Takes back an end counted ahead of a shot that did not win after all.
  void UndoEnd(TGameEnd end);
  // Marks one side's offer in the round `round`; false when that round is
  // over or the offer was there already. `other` tells whether the other
  // side's offer was there.
  enum class TSide : std::uint8_t { Player, Opponent };
  bool MarkOffer(TSide side, std::uint32_t round, bool& other);
  void BeginRound();
  TGameEvent RoundBegunEvent() const;
  TGameEvent GameOverEvent() const;

  TGameState& S_;
  TEventQueue& Events_;
  std::atomic<TGameEnd> End_{TGameEnd::None};
  // Start pressed and the own fleet not yet out, nor given up. Raised before
  // the opponent's fleet is looked at, so that the network thread, which
  // raises OpponentReady before it looks here, cannot miss both.
  std::atomic<bool> FleetOnItsWay_{false};
  TPending Pending_ = TPending::Nothing;  // network thread only
  // The round and the offers made in it, changed as one word, so that of
  // the two threads that mark the offers exactly one finds both, and a
  // mark meant for a round that has just ended fails.
  struct TOffers {
    std::uint32_t Round : 30;
    std::uint32_t ByPlayer : 1;
    std::uint32_t ByOpponent : 1;
  };
  static_assert(sizeof(TOffers) == sizeof(std::uint32_t));
  static constexpr TOffers FirstRound{1, 0, 0};
  std::atomic<TOffers> Offers_{FirstRound};
  std::atomic<int> OwnWins_{0};
  std::atomic<int> OpponentWins_{0};
  std::atomic<bool> FiresFirst_{false};

  // ---- fair play ----
  std::atomic<TPlayMode> Mode_{TPlayMode::Plain};
  bool Host_ = false;
  bool Marked_ = false;     // joiner: its name carried the mark
  bool Declined_ = false;   // joiner: a late offer was declined (network thread)
  std::mutex ModeLock_;     // the mode's decision against a Start being held
  bool StartHeld_ = false;  // under ModeLock_
  // A shot out, its answer awaited (fair); the cell it went to.
  std::atomic<bool> ShotInFlight_{false};
  std::atomic<bool> Suspended_{false};
  std::atomic<std::uint16_t> InFlightCell_{0};
  // The round's commitments, answers and reveals. The player's side writes
  // the own fleet and salt at Start; the network thread the rest; a new
  // round, on either thread, clears them.
  mutable std::mutex FairLock_;
  TGameMap OwnFleet_{};
  fair::TSalt OwnSalt_{};
  fair::TCommitment TheirCommitment_{};
  std::vector<fair::TAnswer> TheirAnswers_;
  std::array<int, 5> SunkBySize_{};   // the opponent's ships sunk, by size
  bool AnswerPassesTurn_ = false;     // network thread
  bool GameOverOnReveal_ = false;     // network thread: the round's end is told once the reveal is out
  std::atomic<bool> RevealSent_{false};
  std::atomic<bool> RevealChecked_{false};
  std::string CheatLine_;             // network thread: the last Cheated line
};

// The receiving side's hands: the receive loop posts into the chat-log
// mailbox and waits until the line is taken; the fuzz target takes at once.
class TReceiveSink {
 public:
  virtual ~TReceiveSink() = default;
  // False when the connection is closing: the rest of the message is dropped.
  virtual bool Post(const TBlock& line) = 0;
  virtual void Beep() = 0;
  virtual void Wake() = 0;
  // A short wait; false when the connection is closing.
  virtual bool Pause() = 0;
  // One message of the step's, whole; false when it did not go out whole
  // (the connection then ends as lost).
  virtual bool Send(const TOutgoing& message) = 0;
};

// Runs one message through the receive step and does what each step asks.
// `playerName` is the name the connection began with (the loser's line
// names it). False when the receive loop ends: the opponent left, or the
// connection is closing.
bool DeliverMessage(TGameFlow& flow, const TMessage& message, std::string_view playerName, TReceiveSink& sink);
// Does what one step asks (and the steps that follow it), as DeliverMessage
// does for a message's step; `message` gives the payload a line may post.
bool CarryOut(TGameFlow& flow, TStepOutcome step, const TMessage& message, std::string_view playerName,
              TReceiveSink& sink);
