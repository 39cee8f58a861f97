// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The computer player's game loop.
#include "ComputerPlayer.h"

#include <utility>

#include "BotRandom.h"
#include "KnownBoard.h"
#include "Levels.h"
#include "Texts.h"

namespace bot {

namespace {
using Clock = std::chrono::steady_clock;
// The longest sleep between two passes of the loop; the start delay runs out without a wake of its
// own.
constexpr auto kTick = std::chrono::milliseconds(20);
}  // namespace

// The pauses have their own state, derived from the seed, so one seed repeats them. It reads
// Options_, since the parameter has been moved from.
TComputerPlayer::TComputerPlayer(TComputerOptions options)
    : Options_(std::move(options)), PaceState_(Options_.Seed ^ 0x5DEECE66Dull) {
  Session_.SetHooks({nullptr, nullptr, [this] { Wake(); }});
  Session_.State.PlayerName = Texts::ComputerName();
}

TComputerPlayer::~TComputerPlayer() { Stop(); }

// Connects on the caller's thread, so a failure is returned at once and no thread starts.
// Stopping_ is not reset, so a stopped player cannot play again.
bool TComputerPlayer::Join(const std::string& address, std::uint16_t port) {
  Session_.State.PeerAddress = address;
  Session_.State.Port = port;
  Session_.BeginGame();
  if (!Session_.ConnectToServer()) {
    Session_.CloseConnections();
    return false;
  }
  Thread_ = std::thread([this] { Run(); });
  return true;
}

bool TComputerPlayer::Host(std::uint32_t port) {
  Session_.State.Port = port;
  Session_.BeginGame();
  if (!Session_.StartServer()) {
    Session_.CloseConnections();
    return false;
  }
  Thread_ = std::thread([this] { Run(); });
  return true;
}

// The flag goes up before Wake takes the lock, so no waiter can miss it. The join comes before
// Leave, so the loop is done with the session by then. Not to be called from OnLine or OnShot: a
// thread cannot join itself.
void TComputerPlayer::Stop() {
  Stopping_ = true;
  Wake();
  if (Thread_.joinable()) Thread_.join();
  Session_.Leave();  // EXIT when still connected
  MarkFinished();
}

// False means the limit passed first. True can come while the loop still runs, as a result alone
// is enough.
bool TComputerPlayer::WaitFinished(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(Lock_);
  return Woken_.wait_for(lock, limit, [this] { return Finished_.load(); });
}

void TComputerPlayer::Wake() {
  {
    std::lock_guard<std::mutex> lock(Lock_);
    WakeRequested_ = true;
  }
  Woken_.notify_all();
}

// Only Stop cuts the pause short; another wake leaves WakeRequested_ set for the loop's next wait.
bool TComputerPlayer::Pause(std::chrono::milliseconds pause) {
  const auto until = Clock::now() + pause;
  std::unique_lock<std::mutex> lock(Lock_);
  Woken_.wait_until(lock, until, [this] { return Stopping_.load(); });
  return !Stopping_;
}

void TComputerPlayer::Run() {
  // Made here, on the player's own thread: the hard level's first strategy
  // of a run builds its samples of fleets, which takes a moment that the
  // window must not wait for.
  Strategy_ = MakeStrategy(Options_.Level, Options_.Seed);
  Clock::time_point connectedAt{};
  bool greeted = !Options_.Greet;
  bool started = false;
  while (!Stopping_) {
    Session_.TakeChatLine([this](const std::string& line) {
      if (Options_.OnLine) Options_.OnLine(line);
    });
    const bool connected = Session_.Connected();
    if (connected && connectedAt == Clock::time_point{}) connectedAt = Clock::now();
    if (Session_.ConnectionEnded()) break;

    if (connected && !greeted) {
      greeted = true;
      Session_.SendChat(Texts::ComputerGreeting());
    }
    if (connected && !started && Clock::now() - connectedAt >= Options_.StartDelay) {
      started = true;
      Session_.Generate(Options_.Seed);
      Session_.PressStart();
    }
    // A loss is recorded once, but the loop goes on taking chat lines until the connection ends or
    // Stop is called.
    if (Result_.load() == TComputerResult::None && Session_.GameEnd() == TGameEnd::Lost) {
      Result_ = TComputerResult::Lost;
      MarkFinished();
    }
    if (Result_.load() == TComputerResult::None && Session_.MayFire()) {
      const auto span = Options_.PaceMax - Options_.PaceMin;
      // A linear congruential step, wrapping at 64 bits; the upper bits are used because the low
      // ones repeat soonest. With PaceMin 400 and PaceMax 900 the remainder by 501 is 0 to 500, so
      // the pause is 400 to 900 ms. An empty or negative span gives PaceMin.
      PaceState_ = PaceState_ * 6364136223846793005ull + 1442695040888963407ull;
      const auto pause = Options_.PaceMin + std::chrono::milliseconds(
                                                span.count() > 0 ? static_cast<long>((PaceState_ >> 33) %
                                                                                     static_cast<std::uint64_t>(span.count() + 1))
                                                                 : 0);
      if (!Pause(pause)) break;
      // The fence: the strategy gets what a fair player knows, nothing more.
      TKnownBoard board;
      {
        // Held just for the copy, so that a long NextShot does not keep others from the map.
        std::lock_guard<std::mutex> lock(Session_.State.MapLock);
        board = TKnownBoard::FromOpened(Session_.State.EnemyMap);
      }
      const TCell cell = Strategy_->NextShot(board);
      const TShotOutcome outcome = Session_.Fire(cell.x, cell.y);
      ++Shots_;
      if (Options_.OnShot) Options_.OnShot(cell.x, cell.y, outcome);
      if (outcome == TShotOutcome::Won) {
        Result_ = TComputerResult::Won;
        MarkFinished();
      }
      // Skips the wait below, so a turn that continues goes straight to its next pause.
      continue;
    }
    std::unique_lock<std::mutex> lock(Lock_);
    Woken_.wait_for(lock, kTick, [this] { return WakeRequested_ || Stopping_.load(); });
    // Cleared under the lock; a wake that arrives during the next pass makes the wait after it
    // return at once.
    WakeRequested_ = false;
  }
  // Also releases WaitFinished when the game ended without a result.
  MarkFinished();
}

void TComputerPlayer::MarkFinished() {
  {
    std::lock_guard<std::mutex> lock(Lock_);
    Finished_ = true;
  }
  Woken_.notify_all();
}

}  // namespace bot
