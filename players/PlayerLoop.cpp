// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The headless player's loop.
#include "PlayerLoop.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "KnownBoard.h"
#include "Levels.h"
#include "Shots.h"

namespace players {

namespace {

using Clock = std::chrono::steady_clock;

// The observer of a loop that was given none.
TPlayerObserver& Silent() {
  static TPlayerObserver silent;
  return silent;
}

}  // namespace

TPlayerLoop::TPlayerLoop(TPlayerOptions options, TPlayerObserver* observer)
    : Options_(std::move(options)),
      Observer_(observer ? *observer : Silent()),
      Session_({nullptr, nullptr, [this] { Wake(); }}),
      // The pauses draw from a stream of their own, so that a game's shots
      // do not depend on its pace.
      PaceRandom_(Options_.ShotSeed ^ 0x5DEECE66Dull),
      Script_(std::move(Options_.Script)),
      AutoFire_(Options_.AutoFire) {
  Session_.SetPlayerName(Options_.Name);
  Session_.SetFairPlay(Options_.FairPlay);
  Session_.SetFairOnly(Options_.FairOnly);
  Session_.SetEventListener([this](const TGameEvent& event) { Queue(event); });
}

TPlayerLoop::~TPlayerLoop() {
  Stop();
  if (!Left_) Session_.Leave();
}

// ---- set-up -------------------------------------------------------------------

bool TPlayerLoop::Host(std::uint32_t port) {
  Session_.SetPort(port);
  Session_.BeginGame();
  if (!Session_.StartServer()) {
    Session_.CloseConnections();
    return false;
  }
  Observer_.OnListening(Session_.ListeningPort());
  return true;
}

bool TPlayerLoop::Join(const std::string& address, std::uint16_t port) {
  Session_.SetPeerAddress(address);
  Session_.SetPort(port);
  Session_.BeginGame();
  if (!Session_.ConnectToServer()) {
    Session_.CloseConnections();
    return false;
  }
  // A joiner's opponent is there from the connect.
  Joined_ = true;
  RoundReadyAt_ = Clock::now();
  Observer_.OnConnected();
  return true;
}

std::uint16_t TPlayerLoop::ListeningPort() const { return Session_.ListeningPort(); }

void TPlayerLoop::Play() {
  // One thread, one game: a second Play would have two threads drive one session.
  assert(!Thread_.joinable() && "the player's loop runs already");
  Thread_ = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

// ---- the caller's side --------------------------------------------------------

bool TPlayerLoop::WaitFinished(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(Lock_);
  Woken_.wait_for(lock, limit, [this] { return Finished_.load() || Interrupted_; });
  return Finished_.load();
}

void TPlayerLoop::Interrupt() {
  {
    std::lock_guard<std::mutex> lock(Lock_);
    Interrupted_ = true;
  }
  Woken_.notify_all();
}

void TPlayerLoop::Stop() {
  if (Thread_.joinable()) {
    Thread_.request_stop();  // wakes its waits
    Thread_.join();
  }
  MarkFinished();
}

void TPlayerLoop::Leave() {
  Stop();
  LeaveGame();
}

void TPlayerLoop::Close() {
  Stop();
  Session_.CloseConnections();
}

TBoards TPlayerLoop::Boards() const {
  TBoards boards;
  std::lock_guard<std::mutex> lock(Session_.MapLock());
  boards.Own = Session_.OwnMap();
  boards.Enemy = Session_.EnemyMap();
  return boards;
}

// ---- the loop -------------------------------------------------------------------

void TPlayerLoop::Run(std::stop_token stop) {
  // Made here, on the loop's own thread: the hard level's first strategy of
  // a run builds its samples of fleets, which takes a moment that the window
  // must not wait for.
  Strategy_ = bot::MakeStrategy(Options_.Level, Options_.ShotSeed);
  while (!stop.stop_requested()) {
    const TPass pass = Pass(stop);
    if (pass == TPass::Done) break;
    if (pass == TPass::Wait) WaitForWake(stop, NextDeadline());
  }
  MarkFinished();
}

void TPlayerLoop::Queue(const TGameEvent& event) {
  {
    std::lock_guard<std::mutex> lock(Lock_);
    Events_.push_back(event);
    WakeRequested_ = true;
  }
  Woken_.notify_all();
}

void TPlayerLoop::Handle(const TGameEvent& event) {
  switch (event.Kind) {
    case TEventKind::JoinerNamed:
      // A host's opponent is there once its greeting and name have come.
      Joined_ = true;
      RoundReadyAt_ = Clock::now();
      break;
    case TEventKind::GameStarted:
      Observer_.OnGameStarted();
      break;
    case TEventKind::OwnShot: {
      ShotAwaited_ = false;
      const TShotOutcome outcome = TShotOutcome::Of({event.Shot, event.End == TGameEnd::Won});
      if (outcome.Result.Last) Result_ = TPlayerResult::Won;
      Observer_.OnShot(event.X, event.Y, outcome);
      break;
    }
    case TEventKind::ShotNotSent:
      ShotAwaited_ = false;
      Observer_.OnShot(event.X, event.Y, TShotOutcome::NotSent);
      break;
    case TEventKind::OpponentShot:
      Observer_.OnIncoming(event.X, event.Y, event.Shot != TShotKind::Miss);
      if (event.End == TGameEnd::Lost) Observer_.OnLost();
      break;
    case TEventKind::GameOver:
      // A fair loss is the result once the winner's fleet has been checked.
      if (event.Unconfirmed) {
        Observer_.OnRevealAwaited();
        break;
      }
      Result_ = event.End == TGameEnd::Won ? TPlayerResult::Won : TPlayerResult::Lost;
      Round_.Ending = event.End == TGameEnd::Won ? TEnding::Won : TEnding::Lost;
      break;
    case TEventKind::FleetRevealed:
      if (event.End == TGameEnd::Lost && Round_.Ending == TEnding::None) {
        Result_ = TPlayerResult::Lost;
        Round_.Ending = TEnding::Lost;
      }
      break;
    case TEventKind::FairPlay:
      Observer_.OnFairPlay();
      break;
    case TEventKind::ConnectionBroken:
      Observer_.OnBroken();
      break;
    case TEventKind::ConnectionResumed:
      Observer_.OnResumed();
      break;
    case TEventKind::OpponentCheated:
      // The round ends as the opponent's loss (its line tells why).
      Result_ = TPlayerResult::Won;
      Round_.Ending = TEnding::Won;
      break;
    case TEventKind::AgainOffered:
      if (!event.Own && Round_.OfferSeenAt == Clock::time_point{}) Round_.OfferSeenAt = Clock::now();
      break;
    case TEventKind::RoundBegun:
      BeginRound(event.Round);
      break;
    case TEventKind::Closed:
      Closed_ = true;
      ShotAwaited_ = false;
      break;
    default:
      break;  // told by the chat-log lines, or asked when acting
  }
}

TPlayerLoop::TPass TPlayerLoop::Pass(std::stop_token stop) {
  // What the game window's timer does, the chat log, then what the session
  // told since the last pass, in its order.
  Session_.TakeChatLine([this](const std::string& line) { Observer_.OnChatLine(line); });
  std::deque<TGameEvent> events;
  {
    std::lock_guard<std::mutex> lock(Lock_);
    events.swap(Events_);
  }
  for (const TGameEvent& event : events) Handle(event);
  // The network side has ended, and every line it posted has been taken
  // (each is taken before it goes on).
  if (Closed_) return TPass::Done;
  if (!Joined_ || !Session_.Connected()) return TPass::Wait;

  // What the player does: one action a pass.
  if (Round_.Ending != TEnding::None) {
    if (const auto pass = AfterTheGame(Round_.Ending)) return *pass;
  }
  if (!Greeted_) {
    Greeted_ = true;
    for (const std::string& line : Options_.Greeting) SendChat(line);
  }
  // A script's next step follows the last shot's answer, as it follows a
  // shot resolved at once.
  if (!Script_.empty()) return ShotAwaited_ ? TPass::Wait : RunStep();
  if (!Round_.Started) {
    if (Clock::now() - RoundReadyAt_ < Options_.StartDelay) return TPass::Wait;
    PressStart();
    for (const std::string& line : Options_.ChatAfterStart) SendChat(line);
    return TPass::Wait;
  }
  if (AutoFire_ && Session_.MayFire()) return FireByItself(std::move(stop));
  return TPass::Wait;
}

std::optional<TPlayerLoop::TPass> TPlayerLoop::AfterTheGame(TEnding ending) {
  if (!Round_.OverReported) {
    Round_.OverReported = true;
    Observer_.OnRoundOver(RoundNumber_, ending == TEnding::Won);
  }
  // More rounds to play: another is offered at once (or agreed to, when the
  // opponent offered first); the round begins once both have offered.
  if (RoundNumber_ < Options_.Rounds) {
    if (Session_.MayOfferAgain()) OfferAgain();
    return TPass::Wait;
  }
  if (Options_.AcceptAgain && Session_.OpponentOffersAgain()) {
    if (Round_.OfferSeenAt == Clock::time_point{}) Round_.OfferSeenAt = Clock::now();
    if (Clock::now() - Round_.OfferSeenAt < Options_.AgainDelay) return TPass::Wait;
    OfferAgain();
    return TPass::Wait;
  }
  if ((ending == TEnding::Won && Options_.LeaveWhenWon) || (ending == TEnding::Lost && Options_.LeaveWhenLost)) {
    LeaveGame();
    return TPass::Done;
  }
  return std::nullopt;  // it stays (a script may still chat) until the opponent leaves
}

TPlayerLoop::TPass TPlayerLoop::RunStep() {
  const TScriptStep& step = Script_.front();
  switch (step.Kind) {
    case TScriptStep::TKind::Start:
      PressStart();
      break;
    case TScriptStep::TKind::Auto:
      AutoFire_ = true;
      break;
    case TScriptStep::TKind::Fire:
      if (!Session_.MayFire()) return TPass::Wait;  // waits for its turn
      FireAt(step.X, step.Y);
      break;
    case TScriptStep::TKind::Chat:
      SendChat(step.Text);
      break;
    case TScriptStep::TKind::Sleep:
      if (SleepUntil_ == Clock::time_point{}) SleepUntil_ = Clock::now() + step.Pause;
      if (Clock::now() < SleepUntil_) return TPass::Wait;
      SleepUntil_ = {};
      break;
    case TScriptStep::TKind::Exit:
      Script_.pop_front();
      LeaveGame();
      return TPass::Done;
    case TScriptStep::TKind::Unknown:
      Observer_.OnBadStep(step.Text);
      break;
  }
  Script_.pop_front();
  return TPass::Again;  // the next step, at once
}

TPlayerLoop::TPass TPlayerLoop::FireByItself(std::stop_token stop) {
  // Options come from command lines: a span beyond an int of milliseconds
  // (weeks) is cut, not wrapped.
  const auto span = std::clamp<std::int64_t>((Options_.PaceMax - Options_.PaceMin).count(), 0, 1 << 30);
  const auto pause = Options_.PaceMin + std::chrono::milliseconds(PaceRandom_.Below(static_cast<int>(span) + 1));
  if (!Pause(stop, pause)) return TPass::Done;
  // The game may have moved on while it paused (the opponent left).
  if (!Session_.MayFire()) return TPass::Again;
  // The fence: the strategy gets what a fair player knows, nothing more.
  bot::TKnownBoard board;
  {
    std::lock_guard<std::mutex> lock(Session_.MapLock());
    board = bot::TKnownBoard::FromOpened(Session_.EnemyMap());
  }
  const bot::TCell cell = Strategy_->NextShot(board);
  FireAt(cell.x, cell.y);
  return TPass::Again;
}

void TPlayerLoop::PressStart() {
  Session_.Generate(Options_.FleetSeed + static_cast<std::uint64_t>(RoundNumber_ - 1) * 0x9E3779B97F4A7C15ull);
  const TActionOutcome outcome = Session_.PressStart();
  for (const std::string& line : outcome.Lines) Observer_.OnLocalLine(line);
  // Only a fair game may start, and this one is not: pressed once, not again.
  if (outcome.Refusal == TStartRefusal::NotFair) Round_.Started = true;
  if (!outcome.Sent) return;
  Round_.Started = true;
  Observer_.OnStart();
}

void TPlayerLoop::OfferAgain() {
  for (const std::string& line : Session_.OfferAgain().Lines) Observer_.OnLocalLine(line);
}

void TPlayerLoop::BeginRound(int round) {
  RoundNumber_ = round;
  Round_ = TRound{};
  Result_ = TPlayerResult::None;
  // Start comes a moment after the round begins, as after the opponent came.
  RoundReadyAt_ = Clock::now();
  // A fleet and shots of the round's own, from the same seeds: the same
  // seeds still replay the same rounds.
  const auto step = static_cast<std::uint64_t>(round - 1) * 0x9E3779B97F4A7C15ull;
  Strategy_ = bot::MakeStrategy(Options_.Level, Options_.ShotSeed + step);
  Observer_.OnRound(round);
}

void TPlayerLoop::SendChat(const std::string& text) {
  for (const std::string& line : Session_.SendChat(text).Lines) Observer_.OnLocalLine(line);
}

void TPlayerLoop::FireAt(int x, int y) {
  const TShotOutcome outcome = Session_.Fire(x, y);
  ++Shots_;
  // A shot that went out, or could not, is told by the session's events in
  // its place; a refused one changed nothing and is told here.
  const TFireStatus status = outcome.Status;
  if (status == TFireStatus::Ignored || status == TFireStatus::NotYourTurn || status == TFireStatus::Refused) {
    Observer_.OnShot(x, y, outcome);
    return;
  }
  // In a fair game the defender's answer resolves it: its event comes in
  // a later pass, and no other shot may go meanwhile.
  if (outcome.Status == TFireStatus::Awaiting) {
    ShotAwaited_ = true;
    return;
  }
  // The session hands out an action's events before the action returns,
  // so the shot's event is queued already: the loop handles everything up
  // to it before it does anything else, and never waits for it.
  const auto told = [](const TGameEvent& e) { return e.Kind == TEventKind::OwnShot || e.Kind == TEventKind::ShotNotSent; };
  std::deque<TGameEvent> events;
  {
    std::lock_guard<std::mutex> lock(Lock_);
    const auto it = std::find_if(Events_.begin(), Events_.end(), told);
    const auto last = it == Events_.end() ? it : it + 1;
    events.assign(Events_.begin(), last);
    Events_.erase(Events_.begin(), last);
  }
  for (const TGameEvent& event : events) Handle(event);
}

void TPlayerLoop::LeaveGame() {
  if (Left_) return;
  Left_ = true;
  Session_.Leave();
  Observer_.OnLeave();
}

std::chrono::steady_clock::time_point TPlayerLoop::NextDeadline() const {
  // A moment already past has been acted on by the pass, or waits on
  // something the events will bring; only one still to come bounds the wait.
  const auto now = Clock::now();
  auto deadline = Clock::time_point::max();
  const auto until = [&](Clock::time_point t) {
    if (t > now) deadline = std::min(deadline, t);
  };
  if (SleepUntil_ != Clock::time_point{}) until(SleepUntil_);
  if (Joined_ && !Round_.Started) until(RoundReadyAt_ + Options_.StartDelay);
  if (Round_.OfferSeenAt != Clock::time_point{} && Options_.AcceptAgain) until(Round_.OfferSeenAt + Options_.AgainDelay);
  return deadline;
}

bool TPlayerLoop::Pause(std::stop_token stop, std::chrono::milliseconds pause) {
  if (pause.count() > 0) {
    std::unique_lock<std::mutex> lock(Lock_);
    Woken_.wait_for(lock, stop, pause, [] { return false; });
  }
  return !stop.stop_requested();
}

void TPlayerLoop::WaitForWake(std::stop_token stop, Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(Lock_);
  const auto woken = [this] { return WakeRequested_; };
  if (deadline == Clock::time_point::max())
    Woken_.wait(lock, stop, woken);
  else
    Woken_.wait_until(lock, stop, deadline, woken);
  WakeRequested_ = false;
}

void TPlayerLoop::Wake() {
  {
    std::lock_guard<std::mutex> lock(Lock_);
    WakeRequested_ = true;
  }
  Woken_.notify_all();
}

void TPlayerLoop::MarkFinished() {
  {
    std::lock_guard<std::mutex> lock(Lock_);
    Finished_ = true;
  }
  Woken_.notify_all();
}

}  // namespace players
