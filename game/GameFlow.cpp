// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's decider: the player's actions, the receive steps, and the
// driver that runs a message through them on the caller's thread.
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

// A fixed line as a block, made once.
template <const std::string& (*Text)()>
const TBlock& Line() {
  static const TBlock block = TextToBlock(Text());
  return block;
}

TGameEvent TurnEvent(bool ownTurn) {
  TGameEvent event = EventOf(TEventKind::TurnPassed);
  event.OwnTurn = ownTurn;
  return event;
}

TGameEvent CellEvent(TEventKind kind, int x, int y) {
  TGameEvent event = EventOf(kind);
  event.X = static_cast<std::uint8_t>(x);
  event.Y = static_cast<std::uint8_t>(y);
  return event;
}

// A shot's event: the cell, what it did, and a sunk ship's cells as the
// board holds them after the shot.
TGameEvent ShotEvent(TEventKind kind, const TGameMap& board, int x, int y, TShotKind shot) {
  TGameEvent event = CellEvent(kind, x, y);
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

TOutgoing WithPayload(const char* word, const TBlock& payload, TOutKind kind = TOutKind::Other) {
  TOutgoing message = Word(word, kind);
  message.Payload = payload;
  message.HasPayload = true;
  return message;
}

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

bool HasWinner(TGameEnd end) { return end == TGameEnd::Won || end == TGameEnd::Lost; }

// Appends what `next` asks to `outcome`, after what it asked already.
void Append(TStepOutcome& outcome, const TStepOutcome& next) {
  outcome.WakeFirst |= next.WakeFirst;
  for (const TBlock& line : next.Lines) outcome.Lines.push_back(line);
  outcome.Beep |= next.Beep;
  outcome.Wake |= next.Wake;
  outcome.Then = next.Then;
}

}  // namespace

// ---- the connection -------------------------------------------------------------

void TGameFlow::Connect(bool host, std::string playerName) {
  PlayerName_ = std::move(playerName);
  S_.OpponentReady = false;
  S_.MapSent = false;
  S_.GameStarted = false;
  Pending_ = TPending::Nothing;
  End_ = TGameEnd::None;
  Round_ = 1;
  OfferedByPlayer_ = false;
  OfferedByOpponent_ = false;
  OwnWins_ = 0;
  OpponentWins_ = 0;
  FiresFirst_ = host;
  Mode_ = TPlayMode::Plain;
  Host_ = host;
  Marked_ = false;
  Declined_ = false;
  StartHeld_ = false;
  ShotInFlight_ = false;
  Suspended_ = false;
  ClearFairRound();
  S_.MyTurn = host;  // the host fires first
  S_.Disconnected = false;
}

void TGameFlow::ClearFairRound() {
  OwnFleet_ = TGameMap{};
  OwnSalt_ = fair::TSalt{};
  TheirCommitment_ = fair::TCommitment{};
  TheirAnswers_.clear();
  SunkBySize_ = {};
  GameOverOnReveal_ = false;
  RevealSent_ = false;
  RevealChecked_ = false;
  LieCaught_ = false;
  LossCounted_ = false;
  RevealDue_ = TClock::time_point::max();
}

void TGameFlow::Suspend(bool suspended) {
  Suspended_ = suspended;
  if (suspended) return;
  // Back on a new connection: the opponent has the whole bound again.
  if (RevealOwed()) RevealDue_ = Now_() + RevealBound_;
  if (ShotInFlight_) {
    AnswerDue_ = Now_() + AnswerBound_;
    HeardSinceShot_ = false;
  }
}

bool TGameFlow::Disconnect() {
  const bool was = !S_.Disconnected;
  S_.Disconnected = true;
  return was;
}

bool TGameFlow::ConnectionEnded(bool broken) {
  const bool was = Disconnect();
  if (broken && was) {
    LossUnconfirmed(TGameEnd::ConnectionLost);
    EndAs(TGameEnd::ConnectionLost);
    Events_.Emit(EventOf(TEventKind::ConnectionLost));
  }
  return was;
}

void TGameFlow::BeginGame() {
  if (!S_.Disconnected) return;
  // A new game: nothing of an earlier one stays on either board. No
  // connection is open, so no fleet of the new opponent can be here to lose.
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    S_.OwnMap = TGameMap{};
    S_.EnemyMap = TGameMap{};
  }
  S_.OpponentReady = false;
  S_.MapSent = false;
  S_.GameStarted = false;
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
    // An offer that came after this joiner had begun the plain game: the
    // host is a copy of Velmora and waits for a word, so it gets one.
    if (!Host_ && Marked_ && command == TCommand::Fair && Mode_ == TPlayMode::Plain && !Declined_) {
      Declined_ = true;
      if (SendForStep(Word(Texts::CmdPlain), outcome)) outcome.Lines.push_back(Line<Texts::VelmoraButPlain>());
    }
    return outcome;
  }
  if (Host_) {
    // The joiner's answer: its acceptance, its refusal, or its fleet (it
    // began the plain game before the offer came).
    if (command == TCommand::Fair) Settle(TPlayMode::Fair, outcome);
    if (command == TCommand::Plain || command == TCommand::Map) {
      // The joiner marked its name: it is Velmora, and plays the plain game.
      outcome.Lines.push_back(Line<Texts::VelmoraButPlain>());
      Settle(TPlayMode::Plain, outcome);
    }
    return outcome;
  }
  // The host's first message is its word: an offer, accepted, and the game
  // is fair once the acceptance is out (a commitment must never overtake
  // it); anything else, and the game is plain.
  if (command == TCommand::Fair) {
    if (SendForStep(Word(Texts::CmdFair, TOutKind::Accept), outcome)) Settle(TPlayMode::Fair, outcome);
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
  Mode_ = mode;
  if (StartHeld_ && FairOnly_ && mode != TPlayMode::Fair) {
    // Not fair, and only a fair game may start: the held fleet stays here.
    StartHeld_ = false;
    outcome.Lines.push_back(Line<Texts::NotFairNoStart>());
  }
  if (StartHeld_) {
    StartHeld_ = false;
    TOutgoing fleet = FleetMessageFor(mode);
    fleet.Kind = TOutKind::HeldStart;
    // The opponent's fleet cannot have come while the mode was open, so the
    // game starts once it does.
    if (!SendForStep(fleet, outcome)) return;
  }
  if (mode == TPlayMode::Fair) {
    Events_.Emit(EventOf(TEventKind::FairPlay));
    outcome.Lines.push_back(Line<Texts::FairGame>());
  }
  outcome.Wake = true;  // the window shows how the game is played
}

TOutgoing TGameFlow::FleetMessageFor(TPlayMode mode) {
  TGameMap fleet{};
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    std::memcpy(fleet.Cells, S_.OwnMap.Cells, sizeof fleet.Cells);
  }
  if (mode != TPlayMode::Fair) return WithPayload(Texts::CmdMap, MapPayload(fleet.Cells));
  // A fresh salt every round: the same fleet never gives the same commitment.
  // Kept at once: a fleet that did not go out is committed afresh by the next Start.
  OwnFleet_ = fleet;
  OwnSalt_ = fair::NewSalt();
  return WithPayload(Texts::CmdCommit, fair::CommitPayload(fair::Commit(OwnFleet_, OwnSalt_)));
}

TOutgoing TGameFlow::RevealMessage() const {
  return WithPayload(Texts::CmdReveal, fair::RevealPayload(OwnFleet_, OwnSalt_), TOutKind::Reveal);
}

bool TGameFlow::SendForStep(const TOutgoing& message, TStepOutcome& outcome) {
  if (Out_.Send(message) != TSendResult::Sent) {
    // The peer waits for this message (an answer, a fleet, a reveal, a word
    // of the mode): without it the game cannot go on.
    outcome.Then = TStepThen::Lost;
    return false;
  }
  switch (message.Kind) {
    case TOutKind::HeldStart:
      S_.MapSent = true;
      break;
    case TOutKind::Reveal:
      RevealSent_ = true;
      if (GameOverOnReveal_) {
        GameOverOnReveal_ = false;
        Events_.Emit(GameOverEvent());
      }
      outcome.Wake = true;  // another round may be offered now
      break;
    case TOutKind::Accept:
    case TOutKind::Answer:
    case TOutKind::Other:
      break;
  }
  return true;
}

// ---- the player's actions ---------------------------------------------------------

TStartResult TGameFlow::Start(bool fleetLegal) {
  TStartResult result;
  if (!MayPlaceFleet()) {
    result.Refusal = TStartRefusal::AlreadyStarted;
    return result;
  }
  if (!fleetLegal) {
    result.Refusal = TStartRefusal::IllegalFleet;
    return result;
  }
  if (S_.Disconnected) return result;  // NotSent: nothing to send it on
  if (FairOnly_ && Mode_ == TPlayMode::Plain) {
    result.Refusal = TStartRefusal::NotFair;
    return result;
  }
  if (Mode_ == TPlayMode::Undecided) {
    // Held until the two sides know how they play; it goes out with the
    // decision, and the opponent's fleet cannot come before that.
    StartHeld_ = true;
    result.Held = true;
    result.Sent = TSendResult::Sent;
    return result;
  }
  result.Sent = Out_.Send(FleetMessageFor(Mode_));
  if (result.Sent != TSendResult::Sent) return result;  // as if Start had not been pressed
  S_.MapSent = true;
  if (S_.OpponentReady && !S_.GameStarted) {
    S_.GameStarted = true;
    result.StartsGame = true;
    TGameEvent started = EventOf(TEventKind::GameStarted);
    started.OwnTurn = S_.MyTurn;
    Events_.Emit(std::move(started));
  }
  return result;
}

TShotOutcome TGameFlow::Fire(int x, int y) {
  if (!S_.GameStarted || !S_.OpponentReady || S_.Disconnected) return TShotOutcome::Ignored;
  if (!S_.MyTurn) return TShotOutcome::NotYourTurn;
  if (!OnBoard(x, y)) return TShotOutcome::Refused;
  const bool fair = Mode_ == TPlayMode::Fair;
  // In a fair game the defender resolves the shot; until its answer has
  // come no other shot goes.
  if (fair && (End_ != TGameEnd::None || ShotInFlight_)) return TShotOutcome::Refused;
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    if (S_.EnemyMap.Opened[x][y]) return TShotOutcome::Refused;
  }
  // Sent before the cell is marked: a shot that does not go out was never fired.
  const TSendResult sent =
      Out_.Send(WithPayload(Texts::CmdBomb, BombPayload(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y))));
  if (sent != TSendResult::Sent) {
    Events_.Emit(CellEvent(TEventKind::ShotNotSent, x, y));
    return sent == TSendResult::Cut ? TShotOutcome::Cut : TShotOutcome::NotSent;
  }
  if (fair) {
    ShotInFlight_ = true;
    InFlightX_ = x;
    InFlightY_ = y;
    AnswerDue_ = Now_() + AnswerBound_;
    HeardSinceShot_ = false;
    return TShotOutcome::Awaiting;
  }
  TShotResult result;
  TGameEvent shot;
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    result = ::ResolveShot(S_.EnemyMap, x, y);
    shot = ShotEvent(TEventKind::OwnShot, S_.EnemyMap, x, y, result.Kind);
  }
  const bool miss = result.Kind == TShotKind::Miss;
  if (miss || result.Last) S_.MyTurn = false;
  if (result.Last) {
    EndAs(TGameEnd::Won);
    shot.End = TGameEnd::Won;
  }
  shot.OwnTurn = S_.MyTurn;
  Events_.Emit(std::move(shot));
  if (result.Last) Events_.Emit(GameOverEvent());
  if (miss) Events_.Emit(TurnEvent(false));
  return TShotOutcome::Of(result);
}

bool TGameFlow::TakeOwnBoardChange() {
  const bool changed = OwnBoardChanged_;
  OwnBoardChanged_ = false;
  return changed;
}

bool TGameFlow::MayFire() const {
  return S_.MyTurn && S_.GameStarted && S_.OpponentReady && !S_.Disconnected && End_ == TGameEnd::None &&
         !ShotInFlight_ && !Suspended_;
}

void TGameFlow::EndAs(TGameEnd end) {
  if (End_ != TGameEnd::None) return;  // the first end stays
  End_ = end;
  if (end == TGameEnd::Won) ++OwnWins_;
  // A fair loss counts once the winner's fleet has been checked.
  if (end == TGameEnd::Lost && Mode_ != TPlayMode::Fair) CountLoss();
}

void TGameFlow::CountLoss() {
  if (LossCounted_) return;
  ++OpponentWins_;
  LossCounted_ = true;
}

TFlowStatus TGameFlow::Status() const {
  TFlowStatus status;
  status.Disconnected = S_.Disconnected;
  status.MayFire = MayFire();
  status.MayPlaceFleet = MayPlaceFleet();
  status.GameStarted = S_.GameStarted;
  status.OpponentReady = S_.OpponentReady;
  status.MapSent = S_.MapSent;
  status.MyTurn = S_.MyTurn;
  status.Suspended = Suspended_;
  status.MayOfferAgain = MayOfferAgain();
  status.OpponentOffersAgain = OpponentOffersAgain();
  status.OfferedAgain = OfferedAgain();
  status.FiredFirst = FiresFirst_;
  status.End = End_;
  status.Mode = Mode_;
  status.Round = Round();
  status.Score = Score();
  return status;
}

// ---- another round ------------------------------------------------------------------

bool TGameFlow::RevealOut() const { return Mode_ != TPlayMode::Fair || RevealSent_; }

bool TGameFlow::MayOfferAgain() const {
  // In a fair round the own reveal goes first (an offer must never overtake
  // it), and the opponent's must have been checked.
  return HasWinner(End_) && !S_.Disconnected && !OfferedByPlayer_ && RevealOut() && !RevealOwed() && !Suspended_;
}

bool TGameFlow::RevealOwed() const {
  return Mode_ == TPlayMode::Fair && HasWinner(End_) && !RevealChecked_ && !LieCaught_;
}

TGameFlow::TClock::time_point TGameFlow::NextBound() const {
  if (S_.Disconnected || Suspended_) return TClock::time_point::max();
  TClock::time_point next = TClock::time_point::max();
  if (RevealOwed()) next = RevealDue_;
  if (ShotInFlight_) next = std::min(next, AnswerDue_);
  return next;
}

namespace {

int Seconds(TGameFlow::TClock::duration bound) {
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(bound).count());
}

}  // namespace

TStepOutcome TGameFlow::BoundRanOut() {
  const TClock::time_point now = Now_();
  if (NextBound() > now) return {};
  if (ShotInFlight_ && AnswerDue_ <= now) {
    AnswerDue_ = TClock::time_point::max();
    if (HeardSinceShot_) return Forfeit(Texts::NoAnswerIn(Texts::CellName(InFlightX_, InFlightY_), Seconds(AnswerBound_)));
    // Nothing at all came since the shot: the opponent is not there.
    TStepOutcome outcome;
    outcome.Then = TStepThen::Lost;
    return outcome;
  }
  RevealDue_ = TClock::time_point::max();
  return Forfeit(Texts::NoRevealIn(Seconds(RevealBound_)));
}

bool TGameFlow::OpponentOffersAgain() const { return HasWinner(End_) && OfferedByOpponent_ && !OfferedByPlayer_; }

bool TGameFlow::OfferedAgain() const { return HasWinner(End_) && OfferedByPlayer_ && !OfferedByOpponent_; }

TAgainResult TGameFlow::OfferAgain() {
  TAgainResult result;
  if (!MayOfferAgain()) return result;
  result.Go = true;
  result.Sent = Out_.Send(Word(Texts::CmdAgain));
  if (result.Sent != TSendResult::Sent) return result;  // not made: the player may offer again
  OfferedByPlayer_ = true;
  TGameEvent offered = EventOf(TEventKind::AgainOffered);
  offered.Own = true;
  Events_.Emit(offered);
  if (OfferedByOpponent_) {
    BeginRound();
    result.StartsRound = true;
    Events_.Emit(RoundBegunEvent());
  }
  return result;
}

TGameEvent TGameFlow::RoundBegunEvent() const {
  TGameEvent event = EventOf(TEventKind::RoundBegun);
  event.Round = Round();
  event.OwnTurn = FiresFirst_;
  event.Score = Score();
  return event;
}

TGameEvent TGameFlow::GameOverEvent() const {
  TGameEvent event = EventOf(TEventKind::GameOver);
  event.End = End_;
  event.Score = Score();
  event.Unconfirmed = End_ == TGameEnd::Lost && !LossCounted_;
  return event;
}

void TGameFlow::BeginRound() {
  const bool loserFirst = End_ == TGameEnd::Lost;
  S_.GameStarted = false;
  S_.OpponentReady = false;
  S_.MapSent = false;
  StartHeld_ = false;
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    S_.OwnMap = TGameMap{};
    S_.EnemyMap = TGameMap{};
  }
  S_.MyTurn = loserFirst;  // the loser of the last round fires first
  FiresFirst_ = loserFirst;
  OwnBoardChanged_ = true;
  Pending_ = TPending::Nothing;
  ShotInFlight_ = false;
  ClearFairRound();
  End_ = TGameEnd::None;
  OfferedByPlayer_ = false;
  OfferedByOpponent_ = false;
  // A round a second for 30 years would not reach the top bit; should it, the count wraps.
  Round_ = (Round_ + 1u) & 0x3FFFFFFFu;
}

// ---- the receive step -----------------------------------------------------------------

TStepOutcome TGameFlow::Apply(const TMessage& message) {
  // A message that arrives after the local player left belongs to no game.
  if (S_.Disconnected) return {};
  HeardSinceShot_ = true;  // the opponent is there (a keep-alive says no more)
  // Once the mode is agreed only a late offer has anything to decide.
  if (Mode_ != TPlayMode::Undecided && message.Command != TCommand::Fair) return Receive(message);
  TStepOutcome outcome = Decide(message);
  if (outcome.Then == TStepThen::Lost) return outcome;
  Append(outcome, Receive(message));
  return outcome;
}

TStepOutcome TGameFlow::Receive(const TMessage& message) {
  switch (message.Command) {
    case TCommand::Text: {
      TGameEvent line = EventOf(TEventKind::ChatLine);
      line.Line = BlockToText(message.Payload);
      Events_.Emit(std::move(line));
      TStepOutcome outcome;
      outcome.Lines.push_back(message.Payload);  // exactly as it arrived
      return outcome;
    }
    case TCommand::Exit: {
      TStepOutcome outcome;
      // A fair round's winner that leaves without showing its fleet: the
      // win cannot be checked, so the round counts as its loss.
      if (WinnerRevealOwed()) {
        outcome = Forfeit(Texts::LeftUnrevealed());
        if (outcome.Then == TStepThen::Lost) return outcome;
      }
      EndAs(TGameEnd::OpponentLeft);
      Events_.Emit(EventOf(TEventKind::OpponentLeft));
      outcome.Lines.push_back(Line<Texts::OpponentLeft>());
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
  unsigned other = 0;
  for (std::size_t i = 0; i < MapPayloadCells; ++i) other |= payload[i] & ~1u;
  const bool plain = other == 0;
  if (!plain || !IsFleetLegal(fleet)) {
    Events_.Emit(EventOf(TEventKind::OpponentFleetRefused));
    TStepOutcome outcome;
    outcome.Lines.push_back(Line<Texts::IllegalFleet>());
    return outcome;
  }
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    std::memcpy(S_.EnemyMap.Cells, fleet.Cells, sizeof fleet.Cells);
  }
  S_.OpponentReady = true;  // after the board, which it announces
  return OpponentFleetHere();
}

TStepOutcome TGameFlow::ReceiveCommit(const TBlock& payload) {
  // One commitment a round: a second one could be chosen after seeing shots.
  if (Mode_ != TPlayMode::Fair || S_.OpponentReady) return {};
  TheirCommitment_ = fair::DecodeCommit(payload);
  S_.OpponentReady = true;
  return OpponentFleetHere();
}

TStepOutcome TGameFlow::OpponentFleetHere() {
  Events_.Emit(EventOf(TEventKind::OpponentFleet));
  // Whether the own fleet went out is asked once this line has been taken,
  // in the order the game has always had.
  Pending_ = TPending::CheckStart;
  TStepOutcome outcome;
  outcome.WakeFirst = true;
  outcome.Lines.push_back(Line<Texts::OpponentOffers>());
  outcome.Then = TStepThen::Resume;
  return outcome;
}

TBlock TGameFlow::LoserLine() const {
  std::string text = Texts::LoserPrefix();
  text += PlayerName_;
  text += Texts::LoserSuffix();
  return TextToBlock(text);
}

TStepOutcome TGameFlow::ReceiveBomb(const TBlock& payload) {
  // A shot counts only in a game that has started on this side, in the
  // opponent's turn, before the game ended; anything else is dropped like a
  // shot off the board.
  if (!S_.GameStarted || S_.MyTurn || End_ != TGameEnd::None) return {};
  const int x = payload[0], y = payload[1];
  TShotResult result;
  TGameEvent shot;
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    const std::optional<TShotResult> applied = ApplyIncomingShot(S_.OwnMap, x, y);
    if (!applied) return {};
    result = *applied;
    shot = ShotEvent(TEventKind::OpponentShot, S_.OwnMap, x, y, result.Kind);
  }
  const bool miss = result.Kind == TShotKind::Miss;
  if (miss) S_.MyTurn = true;  // after the board change
  if (result.Last) {
    EndAs(TGameEnd::Lost);
    shot.End = TGameEnd::Lost;
  }
  shot.OwnTurn = S_.MyTurn;
  Events_.Emit(std::move(shot));
  if (miss) Events_.Emit(TurnEvent(true));
  TStepOutcome outcome;
  if (result.Last) {
    Events_.Emit(GameOverEvent());
    // The beep and the redraw come once both lines have been taken.
    Pending_ = TPending::ShotLanded;
    outcome.Lines.push_back(Line<Texts::YouLost>());
    outcome.Lines.push_back(LoserLine());
    outcome.Then = TStepThen::Resume;
    return outcome;
  }
  OwnBoardChanged_ = true;
  outcome.Beep = true;
  outcome.Wake = true;
  return outcome;
}

// ---- fair play: the defender's side ---------------------------------------------------

TStepOutcome TGameFlow::ReceiveFairBomb(const TBlock& payload) {
  // As in the plain game, a shot counts only in the opponent's turn of a
  // game under way; then it is answered, and a miss passes the turn once
  // the answer is out.
  int x = 0, y = 0;
  if (!S_.GameStarted || S_.MyTurn || End_ != TGameEnd::None || !DecodeBombPayload(payload, x, y)) return {};
  fair::TAnswer answer;
  TGameEvent shot;
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    answer = fair::AnswerShot(S_.OwnMap, x, y);
    S_.OwnMap.Opened[x][y] = true;
    shot = ShotEvent(TEventKind::OpponentShot, S_.OwnMap, x, y, answer.Kind);
  }
  if (answer.Last) {
    EndAs(TGameEnd::Lost);
    RevealDue_ = Now_() + RevealBound_;  // the winner's fleet is owed
  }
  TStepOutcome outcome;
  if (!SendForStep(WithPayload(Texts::CmdAnswer, fair::AnswerPayload(answer), TOutKind::Answer), outcome))
    return outcome;
  // The turn comes only now: a shot of the player's must follow the answer.
  if (answer.Kind == TShotKind::Miss) S_.MyTurn = true;
  shot.OwnTurn = S_.MyTurn;
  if (answer.Last) {
    shot.End = TGameEnd::Lost;
    Events_.Emit(std::move(shot));
    // The round is over once the own fleet is shown: told when it is out.
    GameOverOnReveal_ = true;
    if (!SendForStep(RevealMessage(), outcome)) return outcome;
    Pending_ = TPending::ShotLanded;
    outcome.Lines.push_back(Line<Texts::YouLost>());
    outcome.Lines.push_back(LoserLine());
    outcome.Then = TStepThen::Resume;
    return outcome;
  }
  Events_.Emit(std::move(shot));
  if (answer.Kind == TShotKind::Miss) Events_.Emit(TurnEvent(true));
  OwnBoardChanged_ = true;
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
  if (answer.Kind == TShotKind::Miss) {
    // A fleet leaves at most 80 cells of water.
    int water = 0;
    for (int i = 1; i <= BoardSize; ++i)
      for (int j = 1; j <= BoardSize; ++j) water += map.Opened[i][j] && map.Cell(i, j) != sbsDead;
    return water <= BoardSize * BoardSize - FleetCells;
  }
  map.Cell(x, y) = sbsDead;
  if (!DeadCellsFitAFleet(map)) return false;
  if (answer.Kind == TShotKind::Hit) return DeadCells(map) < FleetCells;
  // Sunk: the cells named are the whole run of hits through the shot, and
  // a fleet has a ship of that size left; the last ship only with the
  // 20th cell.
  std::array<TBoardCell, 4> run{};
  const int length = ShipCellsThrough(map, x, y, run);
  fair::TAnswer expected = answer;
  expected.SunkCount = static_cast<std::uint8_t>(length);
  expected.SunkCells = run;
  if (!(expected == answer)) return false;
  if (++SunkBySize_[static_cast<std::size_t>(length)] > ShipsOfLength[static_cast<std::size_t>(length)]) return false;
  if (answer.Last != (DeadCells(map) == FleetCells)) return false;
  MarkAroundSunkShip(map, x, y);
  return true;
}

TStepOutcome TGameFlow::ReceiveAnswer(const TBlock& payload) {
  if (Mode_ != TPlayMode::Fair || !ShotInFlight_) return {};
  const int x = InFlightX_, y = InFlightY_;
  fair::TAnswer answer;
  bool possible = fair::DecodeAnswer(payload, answer) && answer.X == x && answer.Y == y;
  if (possible) {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    possible = ApplyAnswer(answer);
  }
  if (!possible) return Cheated(Texts::LieImpossibleAnswer(Texts::CellName(x, y)));
  TheirAnswers_.push_back(answer);
  ShotInFlight_ = false;
  TGameEvent shot = CellEvent(TEventKind::OwnShot, answer.X, answer.Y);
  shot.Shot = answer.Kind;
  shot.SunkCells = answer.SunkCells;
  shot.SunkCount = answer.SunkCount;
  shot.Answered = true;
  if (answer.Kind == TShotKind::Miss || answer.Last) S_.MyTurn = false;
  if (answer.Last) {
    EndAs(TGameEnd::Won);
    shot.End = TGameEnd::Won;
    RevealDue_ = Now_() + RevealBound_;  // the loser's fleet is owed too
  }
  shot.OwnTurn = S_.MyTurn;
  Events_.Emit(std::move(shot));
  if (answer.Kind == TShotKind::Miss) Events_.Emit(TurnEvent(false));
  TStepOutcome outcome;
  outcome.Wake = true;
  if (answer.Last) {
    GameOverOnReveal_ = true;
    if (!SendForStep(RevealMessage(), outcome)) return outcome;
    outcome.Beep = true;  // the winning shot's beep, as the plain game gives it
  }
  return outcome;
}

// ---- fair play: the end ---------------------------------------------------------------

TStepOutcome TGameFlow::ReceiveReveal(const TBlock& payload) {
  // Once a round, after it has a winner.
  if (Mode_ != TPlayMode::Fair || !HasWinner(End_) || RevealChecked_) return {};
  RevealChecked_ = true;
  RevealDue_ = TClock::time_point::max();
  TGameMap fleet{};
  fair::TSalt salt{};
  if (!fair::DecodeReveal(payload, fleet, salt)) return Cheated(Texts::LieIllegalFleet());
  const fair::TVerdict verdict = fair::CheckReveal(TheirCommitment_, fleet, salt, TheirAnswers_);
  switch (verdict.Lie) {
    case fair::TLie::None:
      break;
    case fair::TLie::Commitment:
      return Cheated(Texts::LieCommitment());
    case fair::TLie::IllegalFleet:
      return Cheated(Texts::LieIllegalFleet());
    case fair::TLie::Answer: {
      const fair::TAnswer& given = TheirAnswers_[verdict.Index];
      const std::string cell = Texts::CellName(given.X, given.Y);
      if (given.Kind == verdict.Owed.Kind) return Cheated(Texts::LieMismatch(cell));
      return Cheated(Texts::LieAnswer(cell, Texts::ShotWord(static_cast<int>(given.Kind)),
                                      Texts::ShotWord(static_cast<int>(verdict.Owed.Kind))));
    }
  }
  // It holds up: the ships not sunk stand on the opponent's board, as the
  // plain game shows them at the end.
  {
    std::lock_guard<std::mutex> lock(S_.MapLock);
    for (int x = 1; x <= BoardSize; ++x)
      for (int y = 1; y <= BoardSize; ++y)
        if (fleet.Cell(x, y) == sbsYes && S_.EnemyMap.Cell(x, y) != sbsDead) S_.EnemyMap.Cell(x, y) = sbsYes;
  }
  // The winner's fleet holds up: the loss stands.
  if (End_ == TGameEnd::Lost) CountLoss();
  TGameEvent revealed = EventOf(TEventKind::FleetRevealed);
  revealed.End = End_;
  revealed.Score = Score();
  Events_.Emit(std::move(revealed));
  TStepOutcome outcome;
  outcome.Wake = true;  // another round may be offered now
  return outcome;
}

TStepOutcome TGameFlow::Cheated(const std::string& what) { return Forfeit(Texts::OpponentCheated(what)); }

TStepOutcome TGameFlow::Forfeit(const std::string& line) {
  // A game that ended without a winner (the opponent left, the connection
  // was lost) stays ended so; any other ends as the opponent's loss,
  // whatever it stood at.
  if (End_ != TGameEnd::None && !HasWinner(End_)) return {};
  ShotInFlight_ = false;
  S_.MyTurn = false;
  if (LossCounted_) --OpponentWins_;
  LossCounted_ = false;
  if (End_ != TGameEnd::Won) ++OwnWins_;
  End_ = TGameEnd::Won;
  LieCaught_ = true;
  RevealDue_ = TClock::time_point::max();
  TGameEvent event = EventOf(TEventKind::OpponentCheated);
  event.Line = line;
  event.End = TGameEnd::Won;
  event.Score = Score();
  Events_.Emit(std::move(event));
  TStepOutcome outcome;
  // The own fleet is shown too, when it has not been (the round is over).
  GameOverOnReveal_ = false;
  if (!RevealSent_ && !SendForStep(RevealMessage(), outcome)) return outcome;
  outcome.WakeFirst = true;
  outcome.Lines.push_back(TextToBlock(line));
  outcome.Beep = true;
  return outcome;
}

void TGameFlow::LossUnconfirmed(TGameEnd end) {
  // A fair round lost, and the connection is gone before the winner showed
  // its fleet: the win cannot be checked, and the loss never counted.
  if (!WinnerRevealOwed()) return;
  End_ = end;
  RevealDue_ = TClock::time_point::max();
}

TStepOutcome TGameFlow::ReceiveAgain() {
  // Only after a game with a winner; otherwise dropped like any unknown
  // command. A repeated offer changes nothing.
  if (!HasWinner(End_) || OfferedByOpponent_) return {};
  TStepOutcome outcome;
  // A fair round's winner that offers another round without showing its
  // fleet: the win cannot be checked, so the round counts as its loss.
  if (WinnerRevealOwed()) {
    outcome = Forfeit(Texts::AgainUnrevealed());
    if (outcome.Then == TStepThen::Lost) return outcome;
  }
  OfferedByOpponent_ = true;
  Events_.Emit(EventOf(TEventKind::AgainOffered));
  outcome.Lines.push_back(Line<Texts::OpponentOffersAgain>());
  if (!OfferedByPlayer_) return outcome;
  BeginRound();
  Events_.Emit(RoundBegunEvent());
  outcome.Lines.push_back(TextToBlock(Texts::NewRound(OwnWins_, OpponentWins_, FiresFirst_)));
  outcome.WakeFirst = true;  // the window shows the new round before its lines
  return outcome;
}

TStepOutcome TGameFlow::Resume() {
  const TPending pending = Pending_;
  Pending_ = TPending::Nothing;
  TStepOutcome outcome;
  if (S_.Disconnected) return outcome;
  switch (pending) {
    case TPending::CheckStart:
      // Also when a Start pressed since the fleet came started the game: the
      // line says it on this path too, as it always has.
      if (!S_.MapSent) return outcome;
      Pending_ = TPending::StartGame;
      outcome.Lines.push_back(Line<Texts::GameBegun>());
      outcome.Then = TStepThen::Resume;
      return outcome;
    case TPending::StartGame:
      // Only once "Игра начата..." has been taken.
      if (!S_.GameStarted) {
        S_.GameStarted = true;
        TGameEvent started = EventOf(TEventKind::GameStarted);
        started.OwnTurn = S_.MyTurn;
        Events_.Emit(std::move(started));
      }
      outcome.Wake = true;
      return outcome;
    case TPending::ShotLanded:
      OwnBoardChanged_ = true;
      outcome.Beep = true;
      outcome.Wake = true;
      return outcome;
    case TPending::Nothing:
      return outcome;
  }
  return outcome;
}

// ---- the driver ---------------------------------------------------------------------

bool PostStep(const TStepOutcome& step, TReceiveSink& sink) {
  if (step.WakeFirst) sink.Wake();
  for (const TBlock& line : step.Lines)
    if (!sink.Post(line)) return false;
  if (step.Beep) sink.Beep();
  if (step.Wake) sink.Wake();
  return true;
}

bool DeliverMessage(TGameFlow& flow, const TMessage& message, TReceiveSink& sink) {
  TStepOutcome step = flow.Apply(message);
  for (;;) {
    if (!PostStep(step, sink)) return false;
    switch (step.Then) {
      case TStepThen::Done:
        return true;
      case TStepThen::Stop:
      case TStepThen::Lost:
        return false;
      case TStepThen::Resume:
        break;
    }
    step = flow.Resume();
  }
}
