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
  switch (line) {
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
  S_.MyTurn.store(host);  // the host fires first
  S_.Disconnected.store(false);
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
         End() == TGameEnd::None;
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

bool TGameFlow::MayOfferAgain() const {
  return HasWinner(End()) && !S_.Disconnected && Offers_.load().ByPlayer == 0;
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
  if (!HasWinner(End()) || S_.Disconnected) return plan;
  bool theirs = false;
  // Before the mark: a new round begun by the network thread once the mark
  // is seen is told after this offer.
  plan.Ticket = Events_.Reserve();
  if (!MarkOffer(TSide::Player, round, theirs)) {
    Events_.Publish(plan.Ticket, {});
    return plan;
  }
  plan.Go = true;
  if (theirs) {
    // Before the offer goes out: the opponent begins its round on receiving
    // it, and its fleet may follow at once.
    BeginRound();
    plan.StartsRound = true;
  }
  return plan;
}

void TGameFlow::OfferSent(const TAgainPlan& plan, bool sent) {
  if (!plan.Go) return;
  std::vector<TGameEvent> events;
  if (sent) {
    TGameEvent offered = EventOf(TEventKind::AgainOffered);
    offered.Own = true;
    events.push_back(offered);
  }
  // A round begun here has begun, sent or not: the opponent's offer was in.
  if (plan.StartsRound) events.push_back(RoundBegunEvent());
  Events_.Publish(plan.Ticket, std::move(events));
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
      EndAs(TGameEnd::OpponentLeft);
      Events_.Emit(EventOf(TEventKind::OpponentLeft));
      TStepOutcome outcome = Lines({TStepLine::OpponentLeft});
      outcome.Then = TStepThen::Stop;
      return outcome;
    }
    case TCommand::Map:
      return ReceiveMap(message.Payload);
    case TCommand::Bomb:
      return ReceiveBomb(message.Payload);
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
    EndAs(TGameEnd::ConnectionLost);
    Events_.Emit(EventOf(TEventKind::ConnectionLost));
  }
  return wasConnected;
}

// ---- the driver ---------------------------------------------------------------------

bool DeliverMessage(TGameFlow& flow, const TMessage& message, std::string_view playerName, TReceiveSink& sink) {
  TStepOutcome step = flow.Receive(message);
  for (;;) {
    if (step.WakeFirst) sink.Wake();
    for (std::uint8_t i = 0; i < step.LineCount; ++i) {
      const TStepLine line = step.Lines[i];
      bool taken = false;
      if (line == TStepLine::Payload) {
        taken = sink.Post(message.Payload);
      } else if (line == TStepLine::NewRound) {
        const TScore score = flow.Score();
        taken = sink.Post(TextToBlock(Texts::NewRound(score.Own, score.Opponent, flow.FiredFirst())));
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
