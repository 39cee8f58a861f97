// Networking: the senders, CloseConnections, the connection set-up and the
// network threads with their receive loop.
//
// Who may touch what:
//  - ListenSocket and GameSocket change together with the TSocket that owns
//    the descriptor (ListenOwner, GameOwner), under SocketsLock. A sender
//    keeps the owner for the length of its send, so a descriptor is never
//    closed, and its number never reused, under a call in progress.
//  - A network thread holds the sockets it was started with (TConnection)
//    and works on those only. It takes a global handle only while the handle
//    still holds its own socket, and it changes the shared state only while
//    its connection is the current one (tested under ConnectionLock).
//  - CloseConnections shuts the sockets down, which wakes a thread blocked
//    on them at once; the descriptor is closed when its last user lets go.
#include "Net.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "GameState.h"
#include "Protocol.h"
#include "Shots.h"
#include "Socket.h"
#include "TextBlock.h"
#include "Texts.h"

struct TConnection {
  std::uint64_t Generation = 0;
  TSocketPtr Listen;  // host: the listening socket
  TSocketPtr Game;    // joiner: the connected socket; host: the joiner accepted
};

namespace {

using namespace std::chrono_literals;

// How long the accept loop rests when the system is out of descriptors or
// memory, instead of spinning on a call that fails at once.
constexpr auto kAcceptPause = 100ms;
constexpr auto kShutdownWait = 2000ms;

// Never destroyed: a detached network thread may still use them during exit.
std::mutex& SocketsLock = *new std::mutex();
TSocketPtr& ListenOwner = *new TSocketPtr();
TSocketPtr& GameOwner = *new TSocketPtr();

std::mutex& ThreadsLock = *new std::mutex();
std::condition_variable& ThreadsDone = *new std::condition_variable();
int LiveThreads = 0;  // guarded by ThreadsLock

std::uint16_t PortNumber() { return static_cast<std::uint16_t>(Port & 0xFFFFu); }

// Lets go of a handle taken out of ListenSocket or GameSocket: shuts it down,
// so that a blocked call on it returns, and drops the global owner. A handle
// that was stored from outside, without an owner, is closed here.
void ReleaseTaken(int handle, TSocketPtr owner) {
  if (owner) owner->Shutdown();
  if (handle != NoSocket && (!owner || owner->Handle() != handle)) ShutdownAndClose(handle);
}

// Puts `socket` (or none) into a global handle and its owner slot; whatever
// was there before is let go.
void InstallSocket(std::atomic<int>& handle, TSocketPtr& owner, TSocketPtr socket) {
  int oldHandle = NoSocket;
  TSocketPtr oldOwner;
  {
    std::lock_guard<std::mutex> lock(SocketsLock);
    oldHandle = handle.exchange(socket ? socket->Handle() : NoSocket);
    oldOwner = std::exchange(owner, std::move(socket));
  }
  ReleaseTaken(oldHandle, std::move(oldOwner));
}

// Takes a global handle and sets it to NoSocket in one step, but only while
// it still holds `mine`; true when it did. Since `mine` keeps the descriptor
// open, an equal number can only be this very socket.
bool TakeIfMine(std::atomic<int>& handle, TSocketPtr& owner, const TSocketPtr& mine) {
  std::lock_guard<std::mutex> lock(SocketsLock);
  int expected = mine->Handle();
  if (!handle.compare_exchange_strong(expected, NoSocket)) return false;
  if (owner == mine) owner.reset();
  return true;
}

// To send a block: all 256 bytes of SendBuffer on GameSocket.
bool SendBlock() {
  int handle = NoSocket;
  TSocketPtr keep;  // holds the descriptor open until the send is over
  {
    std::lock_guard<std::mutex> lock(SocketsLock);
    handle = GameSocket.load();
    if (GameOwner && GameOwner->Handle() == handle) keep = GameOwner;
  }
  return SendAll(handle, SendBuffer.data(), SendBuffer.size());
}

// ---- the network threads -------------------------------------------------

void ThreadEnded() {
  std::lock_guard<std::mutex> lock(ThreadsLock);
  --LiveThreads;
  ThreadsDone.notify_all();
}

// Starts a detached network thread; false when the system could not start one.
bool StartNetworkThread(void (*procedure)(std::shared_ptr<TConnection>), std::shared_ptr<TConnection> connection) {
  // A program that ends without ShutdownNetwork still gets it at exit, so no
  // thread is left blocked in a call or the mailbox while the process winds
  // down. Everything it touches is never destroyed.
  static const bool atExit = std::atexit([] { ShutdownNetwork(); }) == 0;
  (void)atExit;
  {
    std::lock_guard<std::mutex> lock(ThreadsLock);
    ++LiveThreads;
  }
  try {
    std::thread([procedure, connection]() mutable {
      // The connection, and with it every descriptor the thread held, is
      // let go before the thread counts as ended.
      procedure(std::move(connection));
      ThreadEnded();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    ThreadEnded();
    return false;
  }
}

bool ReadBlock(const TSocket& socket, TBlock& block) {
  return ReceiveAll(socket.Handle(), block.data(), block.size()) == TReadResult::Block;
}

// Makes a freshly accepted joiner the game socket, unless the connection this
// thread serves has been closed or superseded meanwhile.
bool AdoptJoiner(const TSocketPtr& joiner) {
  std::lock_guard<std::mutex> current(ConnectionLock);
  if (!ThreadConnectionIsCurrent()) return false;
  int oldHandle = NoSocket;
  TSocketPtr oldOwner;
  {
    // CloseConnections raises Disconnected before it takes the handles under
    // SocketsLock: either it has, and the joiner is not adopted, or it will,
    // and it takes the joiner too.
    std::lock_guard<std::mutex> lock(SocketsLock);
    if (Disconnected.load()) return false;
    oldHandle = GameSocket.exchange(joiner->Handle());
    oldOwner = std::exchange(GameOwner, joiner);
  }
  ReleaseTaken(oldHandle, std::move(oldOwner));
  return true;
}

// A joiner whose greeting was wrong, or who sent none: closed without a word.
void Refuse(TSocketPtr joiner) {
  TakeIfMine(GameSocket, GameOwner, joiner);
  joiner->Shutdown();
}

// The opponent's fleet: stored, the opponent is ready, and the game starts
// here if the own fleet has already gone out.
void ApplyMap(const TBlock& payload) {
  {
    std::scoped_lock lock(ConnectionLock, MapLock);
    if (!ThreadConnectionIsCurrent()) return;
    DecodeMapPayload(payload, EnemyMap.Cells);
    OpponentReady = true;  // after the board, which it announces
  }
  WakeUserInterface();
  PostChatLine(Texts::OpponentOffers());
  // Only now, with that line taken: a Start pressed meanwhile has finished.
  if (!MapSent.load()) return;
  PostChatLine(Texts::GameBegun());
  {
    std::lock_guard<std::mutex> lock(ConnectionLock);
    if (!ThreadConnectionIsCurrent()) return;
    GameStarted = true;
  }
  WakeUserInterface();
}

}  // namespace

// ---- senders and disconnection -------------------------------------------

void CloseConnections() {
  Disconnected = true;  // first, so a thread woken by the shutdown finds it raised
  int listenHandle = NoSocket;
  int gameHandle = NoSocket;
  TSocketPtr listenOwner;
  TSocketPtr gameOwner;
  {
    std::lock_guard<std::mutex> lock(SocketsLock);
    listenHandle = ListenSocket.exchange(NoSocket);
    listenOwner = std::move(ListenOwner);
    gameHandle = GameSocket.exchange(NoSocket);
    gameOwner = std::move(GameOwner);
  }
  ReleaseTaken(listenHandle, std::move(listenOwner));
  ReleaseTaken(gameHandle, std::move(gameOwner));
}

bool SendText(std::string_view line) {
  if (GameSocket.load() == NoSocket) return false;
  SendBuffer = CommandBlock(Texts::CmdText);
  if (!SendBlock()) return false;
  SendBuffer = TextPayload(line);
  return SendBlock();
}

bool SendMap(const TGameMap& map) {
  if (GameSocket.load() == NoSocket) return false;
  SendBuffer = CommandBlock(Texts::CmdMap);
  if (!SendBlock()) return false;
  {
    std::lock_guard<std::mutex> lock(MapLock);
    std::memcpy(SendBuffer.data(), map.Cells, MapPayloadCells);
  }
  return SendBlock();
}

void SendExit() {
  SendBuffer = CommandBlock(Texts::CmdExit);
  SendBlock();
}

bool SendBomb(std::uint8_t x, std::uint8_t y) {
  SendBuffer = CommandBlock(Texts::CmdBomb);
  if (!SendBlock()) return false;
  SendBuffer[0] = x;
  SendBuffer[1] = y;
  return SendBlock();
}

// ---- connection set-up ----------------------------------------------------

bool ParseAddress(std::string_view text, std::uint32_t& address) {
  address = 0;
  std::uint32_t result = 0;
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t end = part < 3 ? text.find('.', start) : text.size();
    if (end == std::string_view::npos) return false;
    const std::string_view digits = text.substr(start, end - start);
    if (digits.empty()) return false;
    std::uint32_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return false;  // blanks, signs, letters, a fifth dot
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      if (value > 255) return false;
    }
    result = (result << 8) | value;
    start = end + 1;
  }
  address = result;
  return true;
}

namespace {

// The tail of StartServer, once the socket listens.
bool Serve(std::uint64_t generation, TSocketPtr listen) {
  Disconnected = false;
  auto connection = std::make_shared<TConnection>();
  connection->Generation = generation;
  connection->Listen = std::move(listen);
  return StartNetworkThread(&ServerThread, std::move(connection));
}

}  // namespace

bool StartServer() {
  const std::uint64_t generation = BeginNewConnection();
  const int handle = OpenTcpSocket();
  TSocketPtr listen = handle == NoSocket ? nullptr : std::make_shared<TSocket>(handle);
  InstallSocket(ListenSocket, ListenOwner, listen);
  if (!listen) return false;
  SetReuseAddress(handle);
  if (!BindAnyAddress(handle, PortNumber())) return false;
  if (!ListenOn(handle, 1)) return false;
  return Serve(generation, std::move(listen));
}

bool ServeListeningSocket(int listenSocket) {
  const std::uint64_t generation = BeginNewConnection();
  if (listenSocket == NoSocket) return false;
  auto listen = std::make_shared<TSocket>(listenSocket);
  InstallSocket(ListenSocket, ListenOwner, listen);
  return Serve(generation, std::move(listen));
}

bool ConnectToServer() {
  const std::uint64_t generation = BeginNewConnection();
  const int handle = OpenTcpSocket();
  TSocketPtr game = handle == NoSocket ? nullptr : std::make_shared<TSocket>(handle);
  InstallSocket(GameSocket, GameOwner, game);
  if (!game) return false;

  // Invalid text is 0.0.0.0, which would reach this very machine on some
  // systems: it is never connected to.
  std::uint32_t address = 0;
  if (!ParseAddress(PeerAddress, address) || address == 0) return false;
  if (!ConnectWithTimeout(handle, address, PortNumber(), ConnectTimeout)) return false;

  Disconnected = false;
  SendBuffer = GreetingBlock();
  SendBlock();  // not examined: the name block decides
  SendBuffer = NameBlock(PlayerName);
  const bool sent = SendBlock();

  auto connection = std::make_shared<TConnection>();
  connection->Generation = generation;
  connection->Game = std::move(game);
  if (!StartNetworkThread(&ClientThread, std::move(connection))) return false;
  return sent;
}

// ---- the network thread ----------------------------------------------------

void ServerThread(std::shared_ptr<TConnection> connection) {
  BindThreadToConnection(connection->Generation);
  TSocketPtr listen = std::move(connection->Listen);
  bool searching = true;
  while (searching && !Disconnected.load() && ThreadConnectionIsCurrent()) {
    TAcceptFailure failure = TAcceptFailure::None;
    const int handle = AcceptConnection(listen->Handle(), failure);
    if (handle == NoSocket) {
      if (failure == TAcceptFailure::Closed) break;  // shut down: it never accepts again
      if (failure == TAcceptFailure::Pause) std::this_thread::sleep_for(kAcceptPause);
      continue;
    }
    auto joiner = std::make_shared<TSocket>(handle);
    if (!AdoptJoiner(joiner)) break;  // closed or superseded meanwhile

    TBlock greeting{};
    if (!ReadBlock(*joiner, greeting) || !BlockIsWord(greeting, Texts::Greeting)) {
      Refuse(std::move(joiner));
      continue;
    }
    PostChatLine(Texts::PlayerReady());
    // The joiner's name is the next line. A name that never comes leaves the
    // zeros that the user interface put into the mailbox: an empty line.
    TBlock name{};
    if (!ReadBlock(*joiner, name)) name.fill(0);
    PostChatBlock(name);
    connection->Game = std::move(joiner);
    searching = false;
  }
  listen.reset();  // no longer served; ListenSocket keeps it until CloseConnections
  ReceiveLoop(*connection);
}

void ClientThread(std::shared_ptr<TConnection> connection) {
  BindThreadToConnection(connection->Generation);
  ReceiveLoop(*connection);
}

void ReceiveLoop(TConnection& connection) {
  TSocketPtr game = std::move(connection.Game);
  bool running = true;
  bool broken = false;  // the connection ended without EXIT
  while (game && running && !Disconnected.load() && ThreadConnectionIsCurrent()) {
    TBlock command{};
    if (!ReadBlock(*game, command)) {
      broken = true;
      break;
    }
    const TCommand kind = RecogniseCommand(command);
    if (kind == TCommand::Unknown) continue;  // dropped; the next block is a command
    if (kind == TCommand::Exit) {
      PostChatLine(Texts::OpponentLeft());
      running = false;
      continue;
    }
    TBlock payload{};
    if (!ReadBlock(*game, payload)) {  // the peer vanished between command and payload
      broken = true;
      break;
    }
    switch (kind) {
      case TCommand::Text:
        PostChatBlock(payload);  // the line exactly as it arrived
        break;
      case TCommand::Map:
        ApplyMap(payload);
        break;
      case TCommand::Bomb:
        ReceiveBomb(payload[0], payload[1]);  // ignores a cell outside 1..10
        break;
      default:
        break;
    }
  }

  // Clean-up: the game socket, if it is still this thread's own.
  if (game && TakeIfMine(GameSocket, GameOwner, game)) game->ShutdownReceive();
  game.reset();  // closed here unless a sender is using it this very moment

  bool tellUser = false;
  {
    std::lock_guard<std::mutex> lock(ConnectionLock);
    if (ThreadConnectionIsCurrent()) {
      // The local player did not leave, and the peer vanished without EXIT.
      tellUser = broken && !Disconnected.load();
      Disconnected = true;
    }
  }
  if (tellUser) PostChatLine(Texts::ConnectionLost());
}

// ---- the end of the program -------------------------------------------------

int LiveNetworkThreads() {
  std::lock_guard<std::mutex> lock(ThreadsLock);
  return LiveThreads;
}

bool WaitForNetworkThreads(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(ThreadsLock);
  return ThreadsDone.wait_for(lock, timeout, [] { return LiveThreads == 0; });
}

void ShutdownNetwork() {
  CloseConnections();
  ReleaseMailboxWaits();
  WaitForNetworkThreads(kShutdownWait);
}
