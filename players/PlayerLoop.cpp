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
  Session_.State.PlayerName = Options_.Name;
}

TPlayerLoop::~TPlayerLoop() {
  Stop();
  if (!Left_) Session_.Leave();
}

// ---- set-up -------------------------------------------------------------------

bool TPlayerLoop::Host(std::uint32_t port) {
  Host_ = true;
  Session_.State.Port = port;
  Session_.BeginGame();
  if (!Session_.StartServer()) {
    Session_.CloseConnections();
    return false;
  }
  Observer_.OnListening(Session_.ListeningPort());
  return true;
}

bool TPlayerLoop::Join(const std::string& address, std::uint16_t port) {
  Host_ = false;
  Session_.State.PeerAddress = address;
  Session_.State.Port = port;
  Session_.BeginGame();
  if (!Session_.ConnectToServer()) {
    Session_.CloseConnections();
    return false;
  }
  Joined_ = true;
  JoinedAt_ = Clock::now();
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
  return Woken_.wait_for(lock, limit, [this] { return Finished_.load(); });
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
  std::lock_guard<std::mutex> lock(Session_.State.MapLock);
  boards.Own = Session_.State.OwnMap;
  boards.Enemy = Session_.State.EnemyMap;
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
    if (pass == TPass::Wait) WaitForWake(stop, NextWait());
  }
  MarkFinished();
}

TPlayerLoop::TPass TPlayerLoop::Pass(std::stop_token stop) {
  // What the game window's timer does: a new round first, the chat log, the
  // start of the game, the opponent's shots on the own board.
  if (Session_.Round() != RoundNumber_) BeginRound(Session_.Round());
  Session_.TakeChatLine([this](const std::string& line) {
    ++LinesTaken_;
    Observer_.OnChatLine(line);
  });
  if (!Round_.GameStartedReported && GameStarted()) {
    Round_.GameStartedReported = true;
    Observer_.OnGameStarted();
  }
  if (Session_.OwnBoardNeedsRedraw()) ReportIncomingShots();
  const TEnding ending = GameEnd();
  if (ending == TEnding::Lost && !Round_.LossReported) {
    Round_.LossReported = true;
    Result_ = TPlayerResult::Lost;
    Observer_.OnLost();
  }
  if (!Joined_ && OpponentHere()) {
    Joined_ = true;
    JoinedAt_ = Clock::now();
  }
  if (ConnectionEnded()) return TPass::Done;
  if (!Joined_ || !Connected()) return TPass::Wait;

  // What the player does: one action a pass.
  if (ending != TEnding::None) {
    if (const auto pass = AfterTheGame(ending)) return *pass;
  }
  if (!Greeted_) {
    Greeted_ = true;
    for (const std::string& line : Options_.Greeting) SendChat(line);
  }
  if (!Script_.empty()) return RunStep();
  if (!Round_.Started) {
    if (Clock::now() - JoinedAt_ < Options_.StartDelay) return TPass::Wait;
    PressStart();
    for (const std::string& line : Options_.ChatAfterStart) SendChat(line);
    return TPass::Wait;
  }
  if (AutoFire_ && MayFire()) return FireByItself(std::move(stop));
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
      if (!MayFire()) return TPass::Wait;  // waits for its turn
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
  return TPass::Wait;
}

TPlayerLoop::TPass TPlayerLoop::FireByItself(std::stop_token stop) {
  // Options come from command lines: a span beyond an int of milliseconds
  // (weeks) is cut, not wrapped.
  const auto span = std::clamp<std::int64_t>((Options_.PaceMax - Options_.PaceMin).count(), 0, 1 << 30);
  const auto pause = Options_.PaceMin + std::chrono::milliseconds(PaceRandom_.Below(static_cast<int>(span) + 1));
  if (!Pause(stop, pause)) return TPass::Done;
  // The game may have moved on while it paused (the opponent left).
  if (!MayFire()) return TPass::Again;
  // The fence: the strategy gets what a fair player knows, nothing more.
  bot::TKnownBoard board;
  {
    std::lock_guard<std::mutex> lock(Session_.State.MapLock);
    board = bot::TKnownBoard::FromOpened(Session_.State.EnemyMap);
  }
  const bot::TCell cell = Strategy_->NextShot(board);
  FireAt(cell.x, cell.y);
  return TPass::Again;
}

void TPlayerLoop::PressStart() {
  Session_.Generate(Options_.FleetSeed + static_cast<std::uint64_t>(RoundNumber_ - 1) * 0x9E3779B97F4A7C15ull);
  const TActionOutcome outcome = Session_.PressStart();
  for (const std::string& line : outcome.Lines) Observer_.OnLocalLine(line);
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
  JoinedAt_ = Clock::now();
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
  if (outcome == TShotOutcome::Won) {
    Result_ = TPlayerResult::Won;
  }
  Observer_.OnShot(x, y, outcome);
}

void TPlayerLoop::ReportIncomingShots() {
  struct TShot {
    int x, y;
    bool hit;
  };
  std::vector<TShot> shots;
  {
    std::lock_guard<std::mutex> lock(Session_.State.MapLock);
    const TGameMap& own = Session_.State.OwnMap;
    for (int x = 1; x <= BoardSize; ++x) {
      for (int y = 1; y <= BoardSize; ++y) {
        if (!own.Opened[x][y] || Round_.Seen[x][y]) continue;
        Round_.Seen[x][y] = true;
        shots.push_back({x, y, own.Cell(x, y) == sbsDead});
      }
    }
  }
  // At most one shot lands between two looks in a real game; should more,
  // the board cannot tell their order, and they come in board order.
  for (const TShot& s : shots) Observer_.OnIncoming(s.x, s.y, s.hit);
}

void TPlayerLoop::LeaveGame() {
  if (Left_) return;
  Left_ = true;
  Session_.Leave();
  Observer_.OnLeave();
}

std::chrono::milliseconds TPlayerLoop::NextWait() const {
  auto wait = Options_.Tick;
  const auto until = [&](Clock::time_point t) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now());
    wait = std::clamp(left, std::chrono::milliseconds(0), wait);
  };
  if (SleepUntil_ != Clock::time_point{}) until(SleepUntil_);
  if (Joined_ && !Round_.Started) until(JoinedAt_ + Options_.StartDelay);
  if (Round_.OfferSeenAt != Clock::time_point{}) until(Round_.OfferSeenAt + Options_.AgainDelay);
  return wait;
}

bool TPlayerLoop::Pause(std::stop_token stop, std::chrono::milliseconds pause) {
  if (pause.count() > 0) {
    std::unique_lock<std::mutex> lock(Lock_);
    Woken_.wait_for(lock, stop, pause, [] { return false; });
  }
  return !stop.stop_requested();
}

void TPlayerLoop::WaitForWake(std::stop_token stop, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(Lock_);
  Woken_.wait_for(lock, stop, limit, [this] { return WakeRequested_; });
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

// ---- what the loop asks the session -------------------------------------------
//
// The game's rules are the session's; the loop only asks.

bool TPlayerLoop::GameStarted() const { return Session_.GameStarted(); }

// The game is on, it is this player's turn, and the game has not ended.
bool TPlayerLoop::MayFire() const { return Session_.MayFire(); }

TPlayerLoop::TEnding TPlayerLoop::GameEnd() const {
  switch (Session_.GameEnd()) {
    case TGameEnd::Won:
      return TEnding::Won;
    case TGameEnd::Lost:
      return TEnding::Lost;
    default:
      return TEnding::None;  // still on, or ended without a winner (left, lost connection)
  }
}

// An opponent is there and the connection has not ended.
bool TPlayerLoop::Connected() const { return Session_.Connected(); }

// Nothing more can come: no connection, no network thread, every line taken.
bool TPlayerLoop::ConnectionEnded() const { return Session_.ConnectionEnded(); }

// A joiner's opponent is there from the connect; a host's once its greeting
// and name have been read (the two lines that announce it have been taken).
bool TPlayerLoop::OpponentHere() const { return !Host_ || (LinesTaken_ >= 2 && Connected()); }

}  // namespace players
