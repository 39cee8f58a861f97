// Definitions and initial values of the shared game state, the mailbox and
// the connection generations.
#include "GameState.h"

#include <chrono>
#include <condition_variable>
#include <cstring>

#include "TextBlock.h"

TGameMap OwnMap{};
TGameMap EnemyMap{};

std::atomic<bool> MyTurn{false};
std::atomic<bool> OpponentReady{false};
std::atomic<bool> MapSent{false};
std::atomic<bool> GameStarted{false};
std::atomic<bool> OwnBoardDrawn{false};
std::atomic<bool> MessagePending{false};
std::atomic<bool> Disconnected{true};

// Never destroyed: a detached network thread may read them during exit.
std::string& PlayerName = *new std::string();
std::string& PeerAddress = *new std::string();
std::uint32_t Port = 0;

std::atomic<int> ListenSocket{NoSocket};
std::atomic<int> GameSocket{NoSocket};

TBlock SendBuffer{};
TBlock ReceiveBuffer{};

std::mutex& MapLock = *new std::mutex();
std::mutex& ConnectionLock = *new std::mutex();

namespace {

constexpr auto kMailboxStep = std::chrono::milliseconds(500);

std::mutex& MailboxMutex = *new std::mutex();
std::condition_variable& MailboxCv = *new std::condition_variable();
std::atomic<bool> MailboxClosed{false};

std::atomic<Hook> BeepHook{nullptr};
std::atomic<Hook> VictoryHook{nullptr};
std::atomic<Hook> WakeHook{nullptr};

std::atomic<std::uint64_t> Generation{0};
thread_local std::uint64_t ThreadGeneration = 0;  // 0: not a network thread

// The connection whose network thread posted the pending line (0: a thread
// that serves no connection). Written before MessagePending is raised, read
// after it is seen raised, like ReceiveBuffer.
std::uint64_t PendingLineConnection = 0;

// Waits, with the mailbox mutex held by `lock`, while a line is pending.
void WaitWhilePending(std::unique_lock<std::mutex>& lock) {
  while (MessagePending.load(std::memory_order_acquire) && !MailboxClosed.load()) {
    MailboxCv.wait_for(lock, kMailboxStep);
  }
}

}  // namespace

void PostChatBlock(const TBlock& block) {
  std::unique_lock<std::mutex> lock(MailboxMutex);
  // One line at a time. Only a stale thread still finishing could find the
  // slot taken; it waits its turn like everyone else.
  WaitWhilePending(lock);
  if (MailboxClosed.load() || !ThreadConnectionIsCurrent()) return;
  ReceiveBuffer = block;
  PendingLineConnection = ThreadGeneration;
  MessagePending.store(true, std::memory_order_release);
  lock.unlock();
  WakeUserInterface();
  lock.lock();
  WaitWhilePending(lock);
}

void PostChatLine(std::string_view text) { PostChatBlock(TextToBlock(text)); }

bool TakeChatLine(const std::function<void(const std::string&)>& append) {
  if (!MessagePending.load(std::memory_order_acquire)) return false;
  // A line that an older connection's thread posted just before a new hosting
  // or joining began belongs to a game that is over: it is dropped unseen.
  const bool stale = PendingLineConnection != 0 && PendingLineConnection != Generation.load();
  if (!stale) append(BlockToText(ReceiveBuffer));
  ReceiveBuffer.fill(0);
  MessagePending.store(false, std::memory_order_release);
  // Taking the mutex once orders the store before the waiter's next test, so
  // the notification cannot fall between its test and its wait.
  { std::lock_guard<std::mutex> guard(MailboxMutex); }
  MailboxCv.notify_all();
  return !stale;
}

void ReleaseMailboxWaits() {
  MailboxClosed.store(true);
  { std::lock_guard<std::mutex> guard(MailboxMutex); }
  MailboxCv.notify_all();
}

void SetBeepHook(Hook hook) { BeepHook.store(hook); }
void SetVictoryHook(Hook hook) { VictoryHook.store(hook); }
void SetWakeHook(Hook hook) { WakeHook.store(hook); }

void Beep() {
  if (Hook h = BeepHook.load()) h();
}
void ShowVictory() {
  if (Hook h = VictoryHook.load()) h();
}
void WakeUserInterface() {
  if (Hook h = WakeHook.load()) h();
}

std::uint64_t BeginNewConnection() {
  std::lock_guard<std::mutex> guard(ConnectionLock);
  return Generation.fetch_add(1) + 1;
}

void BindThreadToConnection(std::uint64_t generation) { ThreadGeneration = generation; }

bool ThreadConnectionIsCurrent() {
  return ThreadGeneration == 0 || ThreadGeneration == Generation.load();
}

void ResetGameState() {
  {
    std::lock_guard<std::mutex> guard(MapLock);
    std::memset(&OwnMap, 0, sizeof OwnMap);
    std::memset(&EnemyMap, 0, sizeof EnemyMap);
  }
  MyTurn = false;
  OpponentReady = false;
  MapSent = false;
  GameStarted = false;
  OwnBoardDrawn = false;
  MessagePending = false;
  Disconnected = true;
  PlayerName.clear();
  PeerAddress.clear();
  Port = 0;
  ListenSocket = NoSocket;
  GameSocket = NoSocket;
  SendBuffer.fill(0);
  ReceiveBuffer.fill(0);
  PendingLineConnection = 0;
  MailboxClosed = false;
}
