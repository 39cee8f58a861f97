// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's rules as changes of one game state, and the receive step.
#include "GameFlow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FleetEdit.h"
#include "TextBlock.h"
#include "Texts.h"

namespace {

TStepOutcome Lines(std::initializer_list<TStepLine> lines) {
  TStepOutcome outcome;
  for (const TStepLine line : lines) outcome.Lines[outcome.LineCount++] = line;
  return outcome;
}

// The fixed lines as blocks, made once.
const TBlock& FixedLine(TStepLine line) {
  static const TBlock left = TextToBlock(Texts::OpponentLeft());
  static const TBlock offers = TextToBlock(Texts::OpponentOffers());
  static const TBlock begun = TextToBlock(Texts::GameBegun());
  static const TBlock lost = TextToBlock(Texts::YouLost());
  static const TBlock again = TextToBlock(Texts::OpponentOffersAgain());
  static const TBlock illegal = TextToBlock(Texts::IllegalFleet());
  static const TBlock fairGame = TextToBlock(Texts::FairGame());
  switch (line) {
    case TStepLine::FairGame:
      return fairGame;
    case TStepLine::IllegalFleet:
      return illegal;
    case TStepLine::OpponentLeft:
      return left;
    case TStepLine::OpponentOffers:
      return offers;
    case TStepLine::GameBegun:
      return begun;
    case TStepLine::OffersAgain:
      return again;
    default:
      return lost;
  }
}

TGameEvent TurnEvent(bool ownTurn) {
  TGameEvent event = EventOf(TEventKind::TurnPassed);
  event.OwnTurn = ownTurn;
  return event;
}

// A shot's event: the cell, what it did, and a sunk ship's cells as the
// board holds them after the shot.
TGameEvent ShotEvent(TEventKind kind, const TGameMap& board, int x, int y, TShotKind shot) {
  TGameEvent event = EventOf(kind);
  event.X = static_cast<std::uint8_t>(x);
  event.Y = static_cast<std::uint8_t>(y);
  event.Shot = shot;
  if (shot == TShotKind::Sunk) event.SunkCount = static_cast<std::uint8_t>(ShipCellsThrough(board, x, y, event.SunkCells));
  return event;
}

TOutgoing Word(const char* word, TOutKind kind = TOutKind::Other) {
  TOutgoing message;
  message.Kind = kind;
  message.Command = CommandBlock(word);
  return message;
}

TOutgoing WithPayload(const char* word, const TBlock& payload, TOutKind kind) {
  TOutgoing message = Word(word, kind);
  message.Payload = payload;
  message.HasPayload = true;
  return message;
}

void Push(TStepOutcome& outcome, const TOutgoing& message) { outcome.Sends[outcome.SendCount++] = message; }

TShotKind KindOf(fair::TAnswerKind kind) {
  return kind == fair::TAnswerKind::Miss ? TShotKind::Miss
         : kind == fair::TAnswerKind::Hit ? TShotKind::Hit
                                          : TShotKind::Sunk;
}

// The ships a fleet of the rules has of each size (1..4).
constexpr std::array<int, 5> FleetShips{0, 4, 3, 2, 1};

// The dead cells of a board the shooter knows only from answers could
// still be part of a fleet of the rules: no ship bends, none is longer than
// four, none touches another even at a corner, and there are at most 20.
bool DeadCellsFitAFleet(const TGameMap& map) {
  const auto dead = [&map](int x, int y) { return OnBoard(x, y) && map.Cell(x, y) == sbsDead; };
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      if (!dead(x, y)) continue;
      if (dead(x - 1, y - 1) || dead(x + 1, y - 1) || dead(x - 1, y + 1) || dead(x + 1, y + 1)) return false;
      const bool across = dead(x - 1, y) || dead(x + 1, y);
      const bool down = dead(x, y - 1) || dead(x, y + 1);
      if (across && down) return false;
      if (dead(x - 1, y) && dead(x - 2, y) && dead(x - 3, y) && dead(x - 4, y)) return false;
      if (dead(x, y - 1) && dead(x, y - 2) && dead(x, y - 3) && dead(x, y - 4)) return false;
    }
  }
  return DeadCells(map) <= FleetCells;
}

}  // namespace

// ---- the connection -------------------------------------------------------------

void TGameFlow::Connect(bool host) {
  S_.OpponentReady.store(false);
  S_.MapSent.store(false);
  S_.GameStarted.store(false);
  FleetOnItsWay_ = false;
  Pending_ = TPending::Nothing;  // the network thread has not started
  End_ = TGameEnd::None;
  Offers_ = FirstRound;
  OwnWins_ = 0;
  OpponentWins_ = 0;
  FiresFirst_ = host;
  Mode_ = TPlayMode::Plain;
  Host_ = host;
  Marked_ = false;
  Declined_ = false;
  {
    std::lock_guard<std::mutex> lock(ModeLock_);
    StartHeld_ = false;
  }
  ShotInFlight_ = false;
  Suspended_ = false;
  ClearFairRound();
  S_.MyTurn.store(host);  // the host fires first
  S_.Disconnected.store(false);
}

void TGameFlow::ClearFairRound() {
  {
    std::lock_guard<std::mutex> lock(FairLock_);
    OwnFleet_ = TGameMap{};
    OwnSalt_ = fair::TSalt{};
    TheirCommitment_ = fair::TCommitment{};
    TheirAnswers_.clear();
    SunkBySize_ = {};
  }
  RevealSent_ = false;
  RevealChecked_ = false;
}

// ---- the mode -----------------------------------------------------------------------

void TGameFlow::AwaitMode() {
  if (!Host_) Marked_ = true;
  Mode_ = TPlayMode::Undecided;
}

TStepOutcome TGameFlow::Decide(const TMessage& message) {
  TStepOutcome outcome;
  const TCommand command = message.Command;
  if (Mode_ != TPlayMode::Undecided) {
    // An offer that came after this joiner had begun the described game:
    // the host is a copy of Velmora and waits for a word, so it gets one.
    if (!Host_ && Marked_ && command == TCommand::Fair && Mode_ == TPlayMode::Plain && !Declined_) {
      Declined_ = true;
      Push(outcome, Word(Texts::CmdPlain));
    }
    return outcome;
  }
  if (Host_) {
    // The joiner's answer: its acceptance, its refusal, or its fleet (it
    // began the described game before the offer came).
    if (command == TCommand::Fair) Settle(TPlayMode::Fair, outcome);
    if (command == TCommand::Plain || command == TCommand::Map) Settle(TPlayMode::Plain, outcome);
    return outcome;
  }
  // The host's first message is its word: an offer, or the described game.
  // An offer is accepted, and the game is fair once the acceptance is out
  // (Sent): a commitment of the player's side must never overtake it.
  if (command == TCommand::Fair) {
    Push(outcome, Word(Texts::CmdFair, TOutKind::Accept));
  } else {
    Settle(TPlayMode::Plain, outcome);
  }
  return outcome;
}

TStepOutcome TGameFlow::DecidePlain() {
  TStepOutcome outcome;
  if (Mode_ == TPlayMode::Undecided) Settle(TPlayMode::Plain, outcome);
  return outcome;
}

void TGameFlow::Settle(TPlayMode mode, TStepOutcome& outcome) {
  bool held = false;
  {
    std::lock_guard<std::mutex> lock(ModeLock_);
    Mode_ = mode;
    held = StartHeld_;
    StartHeld_ = false;
  }
  if (held) {
    TOutgoing fleet = FleetMessageFor(mode);
    fleet.Kind = TOutKind::HeldStart;
    Push(outcome, fleet);
  }
  if (mode == TPlayMode::Fair) {
    Events_.Emit(EventOf(TEventKind::FairPlay));
    outcome.Lines[outcome.LineCount++] = TStepLine::FairGame;
  }
}

TOutgoing TGameFlow::FleetMessageFor(TPlayMode mode) {
  TGameMap fleet{};
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    std::memcpy(fleet.Cells, S_.OwnMap.Cells, sizeof fleet.Cells);
  }
  if (mode != TPlayMode::Fair) return WithPayload(Texts::CmdMap, MapPayload(fleet.Cells), TOutKind::Other);
  // A fresh salt every round: the same fleet never gives the same commitment.
  const fair::TSalt salt = fair::NewSalt();
  const fair::TCommitment commitment = fair::Commit(fleet, salt);
  {
    std::lock_guard<std::mutex> lock(FairLock_);
    OwnFleet_ = fleet;
    OwnSalt_ = salt;
  }
  return WithPayload(Texts::CmdCommit, fair::CommitPayload(commitment), TOutKind::Other);
}

TOutgoing TGameFlow::RevealMessage() {
  std::lock_guard<std::mutex> lock(FairLock_);
  return WithPayload(Texts::CmdReveal, fair::RevealPayload(OwnFleet_, OwnSalt_), TOutKind::Reveal);
}

TStepOutcome TGameFlow::Sent(TOutKind kind) {
  TStepOutcome next;
  switch (kind) {
    case TOutKind::Accept:
      Settle(TPlayMode::Fair, next);
      break;
    case TOutKind::HeldStart:
      // The opponent's fleet cannot have come while the mode was open, so
      // the game starts once it does (CheckStart).
      S_.MapSent.store(true);
      FleetOnItsWay_ = false;
      break;
    case TOutKind::Answer:
      // The turn comes only now: a shot of the player's must follow the answer.
      if (AnswerPassesTurn_) {
        AnswerPassesTurn_ = false;
        S_.MyTurn.store(true);
        Events_.Emit(TurnEvent(true));
      }
      break;
    case TOutKind::Reveal:
      RevealSent_ = true;
      if (GameOverOnReveal_) {
        GameOverOnReveal_ = false;
        Events_.Emit(GameOverEvent());
      }
      next.Wake = true;  // another round may be offered now
      break;
    case TOutKind::Other:
      break;
  }
  return next;
}

bool TGameFlow::Disconnect() { return !S_.Disconnected.exchange(true); }

void TGameFlow::BeginGame() {
  if (!S_.Disconnected) return;
  // A new game: nothing of an earlier one stays on either board. No
  // connection is open, so no fleet of the new opponent can be here to lose.
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    S_.OwnMap = TGameMap{};
    S_.EnemyMap = TGameMap{};
  }
  S_.OpponentReady.store(false);
  S_.MapSent.store(false);
  S_.GameStarted.store(false);
}

// ---- Start --------------------------------------------------------------------------

bool TGameFlow::MayPlaceFleet() const { return !S_.MapSent && !FleetOnItsWay_; }

TStartPlan TGameFlow::StartSending(bool fleetLegal) {
  TStartPlan plan;
  // Only the player's side starts, so nothing else raises these meanwhile.
  if (!MayPlaceFleet()) {
    plan.Refusal = TStartRefusal::AlreadyStarted;
    return plan;
  }
  if (!fleetLegal) {
    plan.Refusal = TStartRefusal::IllegalFleet;
    return plan;
  }
  plan.Go = true;
  // Before the mark: the network thread's start, which the mark may let
  // through, is told after this one.
  plan.Ticket = Events_.Reserve();
  // First the mark, then the look at the opponent's fleet; the network
  // thread raises OpponentReady first and looks at the mark afterwards
  // (Resume, CheckStart). Whatever the interleaving, one of the two sees
  // the other, so the game starts on this side.
  FleetOnItsWay_ = true;
  if (S_.OpponentReady && !S_.GameStarted.exchange(true)) plan.StartsGame = true;
  return plan;
}

bool TGameFlow::FleetMessage(const TStartPlan& plan, TOutgoing& message) {
  TPlayMode mode = TPlayMode::Plain;
  {
    std::lock_guard<std::mutex> lock(ModeLock_);
    mode = Mode_;
    if (mode == TPlayMode::Undecided) StartHeld_ = true;
  }
  if (mode == TPlayMode::Undecided) {
    // Held: the opponent's fleet cannot be here before the mode is agreed,
    // so this press started nothing.
    if (plan.StartsGame) S_.GameStarted.store(false);
    Events_.Publish(plan.Ticket, {});
    return false;
  }
  message = FleetMessageFor(mode);
  return true;
}

void TGameFlow::StartSent(const TStartPlan& plan) {
  S_.MapSent.store(true);  // before the mark goes: CheckStart reads the mark first
  FleetOnItsWay_ = false;
  std::vector<TGameEvent> events;
  if (plan.StartsGame) {
    TGameEvent started = EventOf(TEventKind::GameStarted);
    started.OwnTurn = S_.MyTurn;
    events.push_back(started);
  }
  Events_.Publish(plan.Ticket, std::move(events));
}

void TGameFlow::StartNotSent(const TStartPlan& plan) {
  // The opponent never got the fleet, so it cannot have fired yet.
  if (plan.StartsGame) S_.GameStarted.store(false);
  FleetOnItsWay_ = false;
  Events_.Publish(plan.Ticket, {});
}

// ---- the player's shot --------------------------------------------------------------

TShotPlan TGameFlow::PlanShot(int x, int y) {
  TShotPlan plan;
  plan.X = x;
  plan.Y = y;
  // Not while the own fleet is still going out: the shot would overtake it.
  if (!S_.GameStarted || !S_.OpponentReady || FleetOnItsWay_) return plan;  // Ignored
  if (!S_.MyTurn) {
    plan.Refusal = TShotOutcome::NotYourTurn;
    return plan;
  }
  plan.Refusal = TShotOutcome::Refused;
  if (!OnBoard(x, y)) return plan;
  if (Mode_ == TPlayMode::Fair) {
    // The defender resolves it; until its answer has come no other shot goes.
    if (End() != TGameEnd::None || ShotInFlight_) return plan;
    {
      std::lock_guard<std::mutex> lock(S_.MapLock);
      if (S_.EnemyMap.Opened[x][y]) return plan;
    }
    InFlightCell_ = static_cast<std::uint16_t>(x * 16 + y);
    ShotInFlight_ = true;
    plan.Fair = true;
    plan.Go = true;
    return plan;
  }
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    if (S_.EnemyMap.Opened[x][y]) return plan;
    plan.ExpectMiss = S_.EnemyMap.Cell(x, y) != sbsYes;
    // This cell is the last intact one.
    if (!plan.ExpectMiss) plan.ExpectWin = DeadCells(S_.EnemyMap) == FleetCells - 1;
  }
  // Before the turn passes: the opponent's shot that the passing lets
  // through is told after this one.
  plan.Ticket = Events_.Reserve();
  // A miss passes the turn before the shot goes out: the opponent may fire
  // back the moment it arrives, and its shot must find the turn passed, not
  // have it taken away again afterwards. So the turn is decided here, from
  // the cell as it is now.
  plan.TurnBefore = plan.ExpectMiss ? S_.MyTurn.exchange(false) : S_.MyTurn.load();
  // Likewise the winning shot ends the game before it goes out: the
  // opponent may offer another round the moment it arrives, and the offer
  // must find the game over, not be dropped as one made during the game.
  if (plan.ExpectWin) EndAs(TGameEnd::Won);
  plan.Go = true;
  return plan;
}

void TGameFlow::ShotNotSent(const TShotPlan& plan) {
  if (plan.Fair) {
    ShotInFlight_ = false;
    TGameEvent event = EventOf(TEventKind::ShotNotSent);
    event.X = static_cast<std::uint8_t>(plan.X);
    event.Y = static_cast<std::uint8_t>(plan.Y);
    Events_.Emit(std::move(event));
    return;
  }
  if (plan.ExpectMiss) S_.MyTurn.store(plan.TurnBefore);
  if (plan.ExpectWin) UndoEnd(TGameEnd::Won);
  TGameEvent event = EventOf(TEventKind::ShotNotSent);
  event.X = static_cast<std::uint8_t>(plan.X);
  event.Y = static_cast<std::uint8_t>(plan.Y);
  Events_.Publish(plan.Ticket, {event});
}

TShotResult TGameFlow::ResolveShot(const TShotPlan& plan) {
  TShotResult result = TShotResult::Miss;
  std::vector<TGameEvent> events;
  events.reserve(2);
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    result = ::ResolveShot(S_.EnemyMap, plan.X, plan.Y);
    const TShotKind kind = result == TShotResult::Miss  ? TShotKind::Miss
                           : result == TShotResult::Hit ? TShotKind::Hit
                                                        : TShotKind::Sunk;
    events.push_back(ShotEvent(TEventKind::OwnShot, S_.EnemyMap, plan.X, plan.Y, kind));
  }
  // A fleet that arrived again while the shot was on its way may have changed
  // the cell: the turn then follows the shot as it was resolved.
  const bool hit = result != TShotResult::Miss;
  if (hit == plan.ExpectMiss) S_.MyTurn.store(hit ? plan.TurnBefore : false);
  if (result == TShotResult::Won) {
    S_.MyTurn.store(false);
    EndAs(TGameEnd::Won);
    events.front().End = TGameEnd::Won;
    events.push_back(GameOverEvent());
  } else {
    if (plan.ExpectWin) UndoEnd(TGameEnd::Won);
    if (result == TShotResult::Miss) events.push_back(TurnEvent(false));
  }
  Events_.Publish(plan.Ticket, std::move(events));
  return result;
}

bool TGameFlow::TakeOwnBoardRedraw() { return S_.GameStarted && !S_.OwnBoardDrawn.exchange(true); }

bool TGameFlow::MayFire() const {
  return S_.MyTurn && S_.GameStarted && S_.OpponentReady && !FleetOnItsWay_ && !S_.Disconnected &&
         End() == TGameEnd::None && !ShotInFlight_ && !Suspended_;
}

void TGameFlow::EndAs(TGameEnd end) {
  // The score counts before anyone can see the end (and offer another
  // round, whose first line tells the score); taken back if the game had
  // ended otherwise meanwhile.
  std::atomic<int>* wins = end == TGameEnd::Won ? &OwnWins_ : end == TGameEnd::Lost ? &OpponentWins_ : nullptr;
  if (wins != nullptr) ++*wins;
  TGameEnd none = TGameEnd::None;
  if (!End_.compare_exchange_strong(none, end) && wins != nullptr) --*wins;
}

void TGameFlow::UndoEnd(TGameEnd end) {
  if (!End_.compare_exchange_strong(end, TGameEnd::None)) return;
  if (end == TGameEnd::Won) --OwnWins_;
}

// ---- another round ------------------------------------------------------------------

namespace {
bool HasWinner(TGameEnd end) { return end == TGameEnd::Won || end == TGameEnd::Lost; }
}  // namespace

bool TGameFlow::RevealOut() const { return Mode_ != TPlayMode::Fair || RevealSent_; }

bool TGameFlow::MayOfferAgain() const {
  return HasWinner(End()) && !S_.Disconnected && Offers_.load().ByPlayer == 0 && RevealOut() && !Suspended_;
}

bool TGameFlow::OpponentOffersAgain() const {
  const TOffers offers = Offers_.load();
  return HasWinner(End()) && offers.ByOpponent != 0 && offers.ByPlayer == 0;
}

bool TGameFlow::OfferedAgain() const {
  const TOffers offers = Offers_.load();
  return HasWinner(End()) && offers.ByPlayer != 0 && offers.ByOpponent == 0;
}

bool TGameFlow::MarkOffer(TSide side, std::uint32_t round, bool& other) {
  TOffers offers = Offers_.load();
  TOffers marked{};
  do {
    // The round is over (begun anew by the other thread), or this side's
    // offer is there already: nothing to mark.
    const std::uint32_t mine = side == TSide::Player ? offers.ByPlayer : offers.ByOpponent;
    if (offers.Round != round || mine != 0) return false;
    marked = offers;
    if (side == TSide::Player)
      marked.ByPlayer = 1;
    else
      marked.ByOpponent = 1;
  } while (!Offers_.compare_exchange_weak(offers, marked));
  other = (side == TSide::Player ? offers.ByOpponent : offers.ByPlayer) != 0;
  return true;
}

TAgainPlan TGameFlow::OfferAgain() {
  TAgainPlan plan;
  // The round first, then the end: a round begun in between has moved on,
  // and the mark fails.
  const std::uint32_t round = Offers_.load().Round;
  // In a fair round the own reveal goes first: an offer must never overtake it.
  if (!HasWinner(End()) || S_.Disconnected || !RevealOut() || Suspended_) return plan;
  bool theirs = false;
  // Before the mark: a new round begun by the network thread once the mark
  // is seen is told after this offer.
  plan.Ticket = Events_.Reserve();
  if (!MarkOffer(TSide::Player, round, theirs)) {
    Events_.Publish(plan.Ticket, {});
    return plan;
  }
  plan.Go = true;
  plan.Round = round;
  if (theirs) {
    // Before the offer goes out: the opponent begins its round on receiving
    // it, and its fleet may follow at once.
    BeginRound();
    plan.StartsRound = true;
  }
  return plan;
}

bool TGameFlow::OfferSent(const TAgainPlan& plan, bool sent) {
  if (!plan.Go) return true;
  std::vector<TGameEvent> events;
  bool agreed = true;
  if (sent) {
    TGameEvent offered = EventOf(TEventKind::AgainOffered);
    offered.Own = true;
    events.push_back(offered);
  } else if (!plan.StartsRound) {
    // Withdrawn, unless the opponent's offer came meanwhile and the network
    // thread began the round on the strength of this one.
    TOffers offers = Offers_.load();
    TOffers withdrawn{};
    do {
      if (offers.Round != plan.Round || offers.ByPlayer == 0) {
        agreed = false;
        break;
      }
      withdrawn = offers;
      withdrawn.ByPlayer = 0;
    } while (!Offers_.compare_exchange_weak(offers, withdrawn));
  } else {
    agreed = false;
  }
  // A round begun here has begun, sent or not: the opponent's offer was in.
  if (plan.StartsRound) events.push_back(RoundBegunEvent());
  Events_.Publish(plan.Ticket, std::move(events));
  return agreed;
}

TGameEvent TGameFlow::RoundBegunEvent() const {
  TGameEvent event = EventOf(TEventKind::RoundBegun);
  event.Round = Round();
  event.OwnTurn = FiredFirst();
  event.Score = Score();
  return event;
}

TGameEvent TGameFlow::GameOverEvent() const {
  TGameEvent event = EventOf(TEventKind::GameOver);
  event.End = End();
  event.Score = Score();
  return event;
}

void TGameFlow::BeginRound() {
  const bool loserFirst = End() == TGameEnd::Lost;
  // First what stops the old game from going on (no shot, no start), then
  // the boards, then the new turn, and the round number last: whoever sees
  // the new number sees the new round whole.
  S_.GameStarted.store(false);
  S_.OpponentReady.store(false);
  S_.MapSent.store(false);
  FleetOnItsWay_ = false;
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    S_.OwnMap = TGameMap{};
    S_.EnemyMap = TGameMap{};
  }
  S_.MyTurn.store(loserFirst);  // the loser of the last round fires first
  FiresFirst_ = loserFirst;
  S_.OwnBoardDrawn.store(false);
  ShotInFlight_ = false;
  ClearFairRound();
  End_ = TGameEnd::None;
  // Both offers are marked, so no other mark can change the word meanwhile.
  TOffers next{};
  // A round a second for 30 years would not reach the top bit; should it, the count wraps.
  next.Round = (Offers_.load().Round + 1u) & 0x3FFFFFFFu;
  Offers_ = next;
}

// ---- the receive step -----------------------------------------------------------------

TStepOutcome TGameFlow::Receive(const TMessage& message) {
  switch (message.Command) {
    case TCommand::Text: {
      TGameEvent line = EventOf(TEventKind::ChatLine);
      line.Line = BlockToText(message.Payload);
      Events_.Emit(std::move(line));
      return Lines({TStepLine::Payload});
    }
    case TCommand::Exit: {
      LossUnconfirmed(TGameEnd::OpponentLeft);
      EndAs(TGameEnd::OpponentLeft);
      Events_.Emit(EventOf(TEventKind::OpponentLeft));
      TStepOutcome outcome = Lines({TStepLine::OpponentLeft});
      outcome.Then = TStepThen::Stop;
      return outcome;
    }
    case TCommand::Map:
      if (Mode_ != TPlayMode::Plain) return {};  // a fair game has commitments
      return ReceiveMap(message.Payload);
    case TCommand::Bomb:
      if (Mode_ == TPlayMode::Fair) return ReceiveFairBomb(message.Payload);
      return ReceiveBomb(message.Payload);
    case TCommand::Commit:
      return ReceiveCommit(message.Payload);
    case TCommand::Answer:
      return ReceiveAnswer(message.Payload);
    case TCommand::Reveal:
      return ReceiveReveal(message.Payload);
    case TCommand::Again:
      return ReceiveAgain();
    default:
      return {};  // the handshake is the set-up's; an unknown command never comes
  }
}

TStepOutcome TGameFlow::ReceiveMap(const TBlock& payload) {
  // A fleet that breaks the rules (too few cells, a bent or touching ship,
  // a cell already hit) would make a game the player can never win: it is
  // refused, the game does not start, and the player may leave as always.
  TGameMap fleet{};
  DecodeMapPayload(payload, fleet.Cells);
  // A cell is water (0) or ship (1); any other byte is no fleet of the rules.
  const bool plain = std::all_of(payload.begin(), payload.begin() + MapPayloadCells,
                                 [](std::uint8_t cell) { return cell == sbsNone || cell == sbsYes; });
  if (!plain || !IsFleetLegal(fleet)) {
    if (S_.Disconnected) return {};
    Events_.Emit(EventOf(TEventKind::OpponentFleetRefused));
    return Lines({TStepLine::IllegalFleet});
  }
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    if (S_.Disconnected) return {};
    std::memcpy(S_.EnemyMap.Cells, fleet.Cells, sizeof fleet.Cells);
    S_.OpponentReady.store(true);  // after the board, which it announces
  }
  return OpponentFleetHere();
}

TStepOutcome TGameFlow::ReceiveCommit(const TBlock& payload) {
  // One commitment a round: a second one could be chosen after seeing shots.
  if (Mode_ != TPlayMode::Fair || S_.OpponentReady) return {};
  {
    std::lock_guard<std::mutex> lock(FairLock_);
    TheirCommitment_ = fair::DecodeCommit(payload);
  }
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    if (S_.Disconnected) return {};
    S_.OpponentReady.store(true);
  }
  return OpponentFleetHere();
}

TStepOutcome TGameFlow::OpponentFleetHere() {
  Events_.Emit(EventOf(TEventKind::OpponentFleet));
  // Whether the own fleet went out is asked only once this line has been
  // taken: a Start pressed meanwhile has finished by then, or is on its way.
  Pending_ = TPending::CheckStart;
  TStepOutcome outcome = Lines({TStepLine::OpponentOffers});
  outcome.WakeFirst = true;
  outcome.Then = TStepThen::Resume;
  return outcome;
}

TStepOutcome TGameFlow::ReceiveBomb(const TBlock& payload) {
  // A shot counts only in a game that has started on this side, in the
  // opponent's turn, before the game ended; anything else is dropped like a
  // shot off the board. A shot that arrives after the local player left
  // belongs to no game either (asked again under the lock: leaving raises
  // Disconnected first, then waits for this thread).
  const auto counts = [this] {
    return !S_.Disconnected && S_.GameStarted && !S_.MyTurn && End() == TGameEnd::None;
  };
  if (!counts()) return {};
  TIncomingResult result = TIncomingResult::Ignored;
  std::vector<TGameEvent> events;
  events.reserve(2);
  TEventQueue::TTicket ticket = 0;
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    if (!counts()) return {};
    const int x = payload[0], y = payload[1];
    result = ApplyIncomingShot(S_.OwnMap, x, y);
    if (result == TIncomingResult::Ignored) return {};
    const TShotKind kind = result == TIncomingResult::Miss ? TShotKind::Miss
                           : IsShipSunk(S_.OwnMap, x, y)   ? TShotKind::Sunk
                                                           : TShotKind::Hit;
    events.push_back(ShotEvent(TEventKind::OpponentShot, S_.OwnMap, x, y, kind));
    // Before the turn comes: the player's shot that it lets through is told after this.
    ticket = Events_.Reserve();
    if (result == TIncomingResult::Miss) S_.MyTurn.store(true);  // after the board change
    if (result == TIncomingResult::Lost) EndAs(TGameEnd::Lost);
  }
  if (result == TIncomingResult::Miss) events.push_back(TurnEvent(true));
  if (result == TIncomingResult::Lost) {
    events.front().End = TGameEnd::Lost;
    events.push_back(GameOverEvent());
  }
  Events_.Publish(ticket, std::move(events));
  if (result == TIncomingResult::Lost) {
    // The beep and the redraw come once both lines have been taken.
    Pending_ = TPending::ShotLanded;
    TStepOutcome outcome = Lines({TStepLine::YouLost, TStepLine::LoserLine});
    outcome.Then = TStepThen::Resume;
    return outcome;
  }
  S_.OwnBoardDrawn.store(false);
  TStepOutcome outcome;
  outcome.Beep = true;
  outcome.Wake = true;
  return outcome;
}

// ---- fair play: the defender's side ---------------------------------------------------

TStepOutcome TGameFlow::ReceiveFairBomb(const TBlock& payload) {
  // As in the described game, a shot counts only in the opponent's turn of
  // a game under way; then it is answered, and a miss passes the turn once
  // the answer is out.
  const auto counts = [this] {
    return !S_.Disconnected && S_.GameStarted && !S_.MyTurn && End() == TGameEnd::None;
  };
  int x = 0, y = 0;
  if (!counts() || !DecodeBombPayload(payload, x, y)) return {};
  fair::TAnswer answer;
  TGameEvent shot;
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    if (!counts()) return {};
    answer = fair::AnswerShot(S_.OwnMap, x, y);
    S_.OwnMap.Opened[x][y] = true;
    shot = ShotEvent(TEventKind::OpponentShot, S_.OwnMap, x, y, KindOf(answer.Kind));
    if (answer.Last) EndAs(TGameEnd::Lost);
  }
  TStepOutcome outcome;
  Push(outcome, WithPayload(Texts::CmdAnswer, fair::AnswerPayload(answer), TOutKind::Answer));
  AnswerPassesTurn_ = answer.Kind == fair::TAnswerKind::Miss;
  if (answer.Last) {
    shot.End = TGameEnd::Lost;
    Events_.Emit(std::move(shot));
    // The round is over once the own fleet is shown: told when it is out.
    GameOverOnReveal_ = true;
    Push(outcome, RevealMessage());
    Pending_ = TPending::ShotLanded;
    outcome.Lines[outcome.LineCount++] = TStepLine::YouLost;
    outcome.Lines[outcome.LineCount++] = TStepLine::LoserLine;
    outcome.Then = TStepThen::Resume;
    return outcome;
  }
  Events_.Emit(std::move(shot));
  S_.OwnBoardDrawn.store(false);
  outcome.Beep = true;
  outcome.Wake = true;
  return outcome;
}

// ---- fair play: the shooter's side -----------------------------------------------------

bool TGameFlow::ApplyAnswer(const fair::TAnswer& answer) {
  TGameMap& map = S_.EnemyMap;
  const int x = answer.X, y = answer.Y;
  if (map.Opened[x][y]) return false;
  map.Opened[x][y] = true;
  if (answer.Kind == fair::TAnswerKind::Miss) {
    // A fleet leaves at most 80 cells of water.
    int water = 0;
    for (int i = 1; i <= BoardSize; ++i)
      for (int j = 1; j <= BoardSize; ++j) water += map.Opened[i][j] && map.Cell(i, j) != sbsDead;
    return water <= BoardSize * BoardSize - FleetCells;
  }
  map.Cell(x, y) = sbsDead;
  if (!DeadCellsFitAFleet(map)) return false;
  if (answer.Kind == fair::TAnswerKind::Hit) return DeadCells(map) < FleetCells;
  // Sunk: the cells named are the whole run of hits through the shot, and
  // a fleet has a ship of that size left; the last ship only with the
  // 20th cell.
  std::array<TBoardCell, 4> run{};
  const int length = ShipCellsThrough(map, x, y, run);
  fair::TAnswer expected = answer;
  expected.SunkCount = static_cast<std::uint8_t>(length);
  expected.SunkCells = run;
  if (!(expected == answer)) return false;
  {
    std::lock_guard<std::mutex> lock(FairLock_);
    if (++SunkBySize_[static_cast<std::size_t>(length)] > FleetShips[static_cast<std::size_t>(length)]) return false;
  }
  if (answer.Last != (DeadCells(map) == FleetCells)) return false;
  MarkAroundSunkShip(map, x, y);
  return true;
}

TStepOutcome TGameFlow::ReceiveAnswer(const TBlock& payload) {
  if (Mode_ != TPlayMode::Fair || !ShotInFlight_ || S_.Disconnected) return {};
  const int x = InFlightCell_ / 16, y = InFlightCell_ % 16;
  fair::TAnswer answer;
  bool possible = fair::DecodeAnswer(payload, answer) && answer.X == x && answer.Y == y;
  TGameEvent shot = EventOf(TEventKind::OwnShot);
  if (possible) {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    possible = ApplyAnswer(answer);
  }
  if (!possible) return Cheated(Texts::LieImpossibleAnswer(Texts::CellName(x, y)));
  {
    std::lock_guard<std::mutex> lock(FairLock_);
    TheirAnswers_.push_back(answer);
  }
  shot.X = answer.X;
  shot.Y = answer.Y;
  shot.Shot = KindOf(answer.Kind);
  shot.SunkCells = answer.SunkCells;
  shot.SunkCount = answer.SunkCount;
  shot.Answered = true;
  std::vector<TGameEvent> events;
  if (answer.Kind == fair::TAnswerKind::Miss) S_.MyTurn.store(false);
  if (answer.Last) {
    S_.MyTurn.store(false);
    EndAs(TGameEnd::Won);
    shot.End = TGameEnd::Won;
  }
  ShotInFlight_ = false;  // after the turn: whoever sees it cleared sees the turn as it is now
  Events_.Emit(std::move(shot));
  if (answer.Kind == fair::TAnswerKind::Miss) Events_.Emit(TurnEvent(false));
  TStepOutcome outcome;
  outcome.Wake = true;
  if (answer.Last) {
    GameOverOnReveal_ = true;
    Push(outcome, RevealMessage());
    outcome.Beep = true;  // the winning shot's beep, as the described game gives it
  }
  return outcome;
}

// ---- fair play: the end ---------------------------------------------------------------

TStepOutcome TGameFlow::ReceiveReveal(const TBlock& payload) {
  // Once a round, after it has a winner.
  if (Mode_ != TPlayMode::Fair || S_.Disconnected || !HasWinner(End()) || RevealChecked_) return {};
  RevealChecked_ = true;
  TGameMap fleet{};
  fair::TSalt salt{};
  if (!fair::DecodeReveal(payload, fleet, salt)) return Cheated(Texts::LieIllegalFleet());
  fair::TVerdict verdict;
  fair::TAnswer given;
  {
    std::lock_guard<std::mutex> lock(FairLock_);
    verdict = fair::CheckReveal(TheirCommitment_, fleet, salt, TheirAnswers_);
    if (verdict.Lie == fair::TLie::Answer) given = TheirAnswers_[verdict.Index];
  }
  switch (verdict.Lie) {
    case fair::TLie::None:
      break;
    case fair::TLie::Commitment:
      return Cheated(Texts::LieCommitment());
    case fair::TLie::IllegalFleet:
      return Cheated(Texts::LieIllegalFleet());
    case fair::TLie::Answer: {
      const std::string cell = Texts::CellName(given.X, given.Y);
      if (given.Kind == verdict.Owed.Kind) return Cheated(Texts::LieMismatch(cell));
      return Cheated(Texts::LieAnswer(cell, Texts::ShotWord(static_cast<int>(given.Kind)),
                                      Texts::ShotWord(static_cast<int>(verdict.Owed.Kind))));
    }
  }
  // It holds up: the ships not sunk stand on the opponent's board, as the
  // described game shows them at the end.
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    for (int x = 1; x <= BoardSize; ++x)
      for (int y = 1; y <= BoardSize; ++y)
        if (fleet.Cell(x, y) == sbsYes && S_.EnemyMap.Cell(x, y) != sbsDead) S_.EnemyMap.Cell(x, y) = sbsYes;
  }
  Events_.Emit(EventOf(TEventKind::FleetRevealed));
  TStepOutcome outcome;
  outcome.Wake = true;
  return outcome;
}

TStepOutcome TGameFlow::Cheated(std::string what) {
  // The round ends as the opponent's loss, whatever it stood at.
  ShotInFlight_ = false;
  S_.MyTurn.store(false);
  TGameEnd before = End_.load();
  if (before != TGameEnd::None && !HasWinner(before)) return {};  // the connection is over
  while (!End_.compare_exchange_weak(before, TGameEnd::Won)) {
  }
  if (before == TGameEnd::Lost) --OpponentWins_;
  if (before != TGameEnd::Won) ++OwnWins_;
  CheatLine_ = Texts::OpponentCheated(what);
  TGameEvent event = EventOf(TEventKind::OpponentCheated);
  event.Line = CheatLine_;
  event.End = TGameEnd::Won;
  event.Score = Score();
  Events_.Emit(std::move(event));
  TStepOutcome outcome;
  // The own fleet is shown too, when it has not been (the round is over).
  if (!RevealSent_) Push(outcome, RevealMessage());
  outcome.WakeFirst = true;
  outcome.Lines[outcome.LineCount++] = TStepLine::Cheated;
  outcome.Beep = true;
  return outcome;
}

void TGameFlow::LossUnconfirmed(TGameEnd end) {
  // A fair round lost, and the winner goes without showing its fleet: the
  // win cannot be checked, so the round counts as left, not lost.
  if (Mode_ != TPlayMode::Fair || RevealChecked_) return;
  TGameEnd lost = TGameEnd::Lost;
  if (End_.compare_exchange_strong(lost, end)) --OpponentWins_;
}

TStepOutcome TGameFlow::ReceiveAgain() {
  // Only after a game with a winner, on a connection that is up; otherwise
  // dropped like any unknown command. A repeated offer changes nothing.
  const std::uint32_t round = Offers_.load().Round;
  if (!HasWinner(End()) || S_.Disconnected) return {};
  bool ours = false;
  const TEventQueue::TTicket ticket = Events_.Reserve();
  if (!MarkOffer(TSide::Opponent, round, ours)) {
    Events_.Publish(ticket, {});
    return {};
  }
  std::vector<TGameEvent> events{EventOf(TEventKind::AgainOffered)};
  if (!ours) {
    Events_.Publish(ticket, std::move(events));
    return Lines({TStepLine::OffersAgain});
  }
  BeginRound();
  events.push_back(RoundBegunEvent());
  Events_.Publish(ticket, std::move(events));
  TStepOutcome outcome = Lines({TStepLine::OffersAgain, TStepLine::NewRound});
  outcome.WakeFirst = true;  // the window shows the new round before its lines
  return outcome;
}

TStepOutcome TGameFlow::Resume() {
  const TPending pending = Pending_;
  Pending_ = TPending::Nothing;
  TStepOutcome outcome;
  switch (pending) {
    case TPending::CheckStart:
      // The mark first, then the result: StartSent sets MapSent before it
      // drops the mark.
      if (FleetOnItsWay_) {
        Pending_ = TPending::CheckStart;
        outcome.Then = TStepThen::Wait;
        return outcome;
      }
      if (!S_.MapSent) return outcome;
      Pending_ = TPending::StartGame;
      outcome = Lines({TStepLine::GameBegun});
      outcome.Then = TStepThen::Resume;
      return outcome;
    case TPending::StartGame: {
      // Only once "Игра начата..." has been taken; told once, whichever
      // side of the race started it.
      if (!S_.GameStarted.exchange(true)) {
        TGameEvent started = EventOf(TEventKind::GameStarted);
        started.OwnTurn = S_.MyTurn;
        Events_.Emit(std::move(started));
      }
      outcome.Wake = true;
      return outcome;
    }
    case TPending::ShotLanded:
      S_.OwnBoardDrawn.store(false);
      outcome.Beep = true;
      outcome.Wake = true;
      return outcome;
    case TPending::Nothing:
      return outcome;
  }
  return outcome;
}

bool TGameFlow::ConnectionEnded(bool broken) {
  const bool wasConnected = !S_.Disconnected.exchange(true);
  if (broken && wasConnected) {
    LossUnconfirmed(TGameEnd::ConnectionLost);
    EndAs(TGameEnd::ConnectionLost);
    Events_.Emit(EventOf(TEventKind::ConnectionLost));
  }
  return wasConnected;
}

// ---- the driver ---------------------------------------------------------------------

bool DeliverMessage(TGameFlow& flow, const TMessage& message, std::string_view playerName, TReceiveSink& sink) {
  // The mode first: a held Start goes out before the message is applied.
  if (!CarryOut(flow, flow.Decide(message), message, playerName, sink)) return false;
  return CarryOut(flow, flow.Receive(message), message, playerName, sink);
}

bool CarryOut(TGameFlow& flow, TStepOutcome step, const TMessage& message, std::string_view playerName,
              TReceiveSink& sink) {
  for (;;) {
    for (std::uint8_t i = 0; i < step.SendCount; ++i) {
      if (!sink.Send(step.Sends[i])) return false;
      // What its going out completes may send in turn (an acceptance lets
      // a held Start go).
      const TStepOutcome next = flow.Sent(step.Sends[i].Kind);
      if ((next.SendCount + next.LineCount > 0 || next.Wake) && !CarryOut(flow, next, message, playerName, sink))
        return false;
    }
    if (step.WakeFirst) sink.Wake();
    for (std::uint8_t i = 0; i < step.LineCount; ++i) {
      const TStepLine line = step.Lines[i];
      bool taken = false;
      if (line == TStepLine::Payload) {
        taken = sink.Post(message.Payload);
      } else if (line == TStepLine::NewRound) {
        const TScore score = flow.Score();
        taken = sink.Post(TextToBlock(Texts::NewRound(score.Own, score.Opponent, flow.FiredFirst())));
      } else if (line == TStepLine::Cheated) {
        taken = sink.Post(TextToBlock(flow.CheatLine()));
      } else if (line == TStepLine::LoserLine) {
        std::string text = Texts::LoserPrefix();
        text += playerName;
        text += Texts::LoserSuffix();
        taken = sink.Post(TextToBlock(text));
      } else {
        taken = sink.Post(FixedLine(line));
      }
      if (!taken) return false;
    }
    if (step.Beep) sink.Beep();
    if (step.Wake) sink.Wake();
    switch (step.Then) {
      case TStepThen::Done:
        return true;
      case TStepThen::Stop:
        return false;
      case TStepThen::Wait:
        if (!sink.Pause()) return false;
        break;
      case TStepThen::Resume:
        break;
    }
    step = flow.Resume();
  }
}
