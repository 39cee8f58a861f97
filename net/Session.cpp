// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game flow: set-up, senders, the player's actions, and the network
// thread that applies what the opponent sends.
#include "Session.h"

#include <chrono>
#include <utility>

#include "Connection.h"
#include "Fleet.h"
#include "Shots.h"
#include "Socket.h"
#include "TextBlock.h"
#include "Texts.h"

namespace {

TShotOutcome ShotOutcome(TShotResult result) {
  switch (result) {
    case TShotResult::Miss:
      return TShotOutcome::Miss;
    case TShotResult::Hit:
      return TShotOutcome::Hit;
    case TShotResult::Sunk:
      return TShotOutcome::Sunk;
    case TShotResult::Won:
      return TShotOutcome::Won;
  }
  return TShotOutcome::Refused;
}

}  // namespace

TSession::TSession(TSessionHooks hooks) { SetHooks(std::move(hooks)); }

TSession::~TSession() { CloseConnections(); }

void TSession::SetHooks(TSessionHooks hooks) {
  Hooks_ = std::move(hooks);
  Mailbox.OnPosted = Hooks_.Wake;
}

void TSession::Beep() const {
  if (Hooks_.Beep) Hooks_.Beep();
}

void TSession::Wake() const {
  if (Hooks_.Wake) Hooks_.Wake();
}

// ---- connection set-up ---------------------------------------------------

void TSession::CloseConnections() {
  State.Disconnected = true;  // first, so a thread woken by the close finds it raised
  if (Connection_) Connection_->Close();
  Connection_.reset();
  Announcer_.Stop();  // after the network thread, which may stop it too, has ended
}

bool TSession::StartServer() {
  CloseConnections();
  Mailbox.Open();
  Connection_ = std::make_unique<TConnection>(Mailbox, State.PlayerName);
  if (!Connection_->Listen(static_cast<std::uint16_t>(State.Port & 0xFFFFu))) return false;
  // Announcing is optional: where it cannot start, the address line and
  // typing the address still bring the joiner.
  Announcer_.Start(Connection_->ListeningPort(), Connection_->PlayerName());
  if (Serve()) return true;
  Announcer_.Stop();
  return false;
}

bool TSession::ServeListeningSocket(int listenSocket) {
  CloseConnections();
  if (listenSocket == NoSocket) return false;
  Mailbox.Open();
  Connection_ = std::make_unique<TConnection>(Mailbox, State.PlayerName);
  Connection_->AdoptListening(listenSocket);
  return Serve();
}

bool TSession::StartServerLocal() {
  CloseConnections();
  TSocket listening(OpenTcpSocket());
  if (!listening || !BindLoopback(listening.Handle(), 0) || !ListenOn(listening.Handle(), ListenBacklog)) return false;
  return ServeListeningSocket(listening.Release());
}

bool TSession::Serve() {
  State.Disconnected = false;
  return Connection_->Start([this](TConnection& connection) { ServerThread(connection); });
}

bool TSession::ConnectToServer() {
  if (!BeginConnect()) return false;
  Connection_->EndConnect();
  return FinishConnect();
}

bool TSession::BeginConnect() {
  CloseConnections();
  Mailbox.Open();
  Connection_ = std::make_unique<TConnection>(Mailbox, State.PlayerName);
  // Invalid text is 0.0.0.0, which would reach this very machine on some
  // systems: it is never connected to.
  std::uint32_t address = 0;
  if (!ParseAddress(State.PeerAddress, address) || address == 0) return false;
  Connection_->StartConnect(address, static_cast<std::uint16_t>(State.Port & 0xFFFFu), ConnectTimeout);
  return true;
}

bool TSession::ConnectPending() const {
  return Connection_ && Connection_->ConnectProgress() == TConnection::TConnectProgress::Pending;
}

bool TSession::FinishConnect() {
  if (!Connection_) return false;
  Connection_->EndConnect();
  if (Connection_->ConnectProgress() != TConnection::TConnectProgress::Connected) return false;
  State.Disconnected = false;
  SendBuffer = GreetingBlock();
  SendBlock();  // not examined: the name block decides
  SendBuffer = NameBlock(State.PlayerName);
  const bool sent = SendBlock();
  if (!Connection_->Start([this](TConnection& connection) { ClientThread(connection); })) return false;
  return sent;
}

int TSession::GameSocket() const { return Connection_ ? Connection_->GameSocket() : NoSocket; }

int TSession::ListenSocket() const { return Connection_ ? Connection_->ListenSocket() : NoSocket; }

std::uint16_t TSession::ListeningPort() const { return Connection_ ? Connection_->ListeningPort() : 0; }

bool TSession::NetworkThreadRunning() const { return Connection_ && Connection_->Running(); }

// ---- senders ----------------------------------------------------------------

bool TSession::SendBlock() { return Connection_ && Connection_->Send(SendBuffer); }

bool TSession::SendText(std::string_view line) {
  if (GameSocket() == NoSocket) return false;
  SendBuffer = CommandBlock(Texts::CmdText);
  if (!SendBlock()) return false;
  SendBuffer = TextPayload(line);
  return SendBlock();
}

bool TSession::SendMap(const TGameMap& map) {
  if (GameSocket() == NoSocket) return false;
  SendBuffer = CommandBlock(Texts::CmdMap);
  if (!SendBlock()) return false;
  {
    std::lock_guard<std::mutex> lock(State.MapLock);
    SendBuffer = MapPayload(map.Cells);
  }
  return SendBlock();
}

void TSession::SendExit() {
  SendBuffer = CommandBlock(Texts::CmdExit);
  SendBlock();
}

bool TSession::SendBomb(std::uint8_t x, std::uint8_t y) {
  SendBuffer = CommandBlock(Texts::CmdBomb);
  if (!SendBlock()) return false;
  SendBuffer = BombPayload(x, y);
  return SendBlock();
}

// ---- the game flow ------------------------------------------------------------

void TSession::BeginGame() {
  State.OpponentReady = false;
  State.MapSent = false;
  State.GameStarted = false;
}

void TSession::Generate() {
  std::lock_guard<std::mutex> lock(State.MapLock);
  ClearMaps(State.OwnMap, State.EnemyMap);
  GenerateFleet(State.OwnMap);
}

void TSession::Generate(std::uint64_t seed) {
  std::lock_guard<std::mutex> lock(State.MapLock);
  ClearMaps(State.OwnMap, State.EnemyMap);
  GenerateFleet(State.OwnMap, seed);
}

TActionOutcome TSession::PressStart() {
  TActionOutcome outcome;
  outcome.Lines.push_back(Texts::StartRequested());
  if (!SendMap(State.OwnMap)) {
    outcome.Lines.push_back(Texts::SendFailed());
    outcome.Sent = false;
    Beep();
    return outcome;
  }
  // Within one step of the user-interface side, so that the network thread,
  // which asks for MapSent only once its "opponent offers" line has been
  // taken there, sees either this Start or none: the game always starts.
  if (State.OpponentReady) {
    outcome.Lines.push_back(Texts::GameBegun());
    State.GameStarted = true;
  } else {
    outcome.Lines.push_back(Texts::AwaitingConsent());
  }
  State.MapSent = true;
  return outcome;
}

TActionOutcome TSession::SendChat(std::string_view typed) {
  TActionOutcome outcome;
  std::string line = State.PlayerName;
  line += ": ";
  line += typed;
  if (!SendText(line)) {
    outcome.Lines.push_back(Texts::SendFailed());
    outcome.Sent = false;
    Beep();
    return outcome;
  }
  // The line exactly as it went out, cut to one block.
  outcome.Lines.push_back(BlockToText(SendBuffer));
  return outcome;
}

void TSession::Leave() {
  SendExit();
  CloseConnections();
}

TShotOutcome TSession::TakeShot(int x, int y) {
  if (!State.GameStarted || !State.OpponentReady) return TShotOutcome::Ignored;
  if (!State.MyTurn) {
    Beep();
    return TShotOutcome::NotYourTurn;
  }
  return Fire(x, y);
}

TShotOutcome TSession::Fire(int x, int y) {
  if (!OnBoard(x, y)) return TShotOutcome::Refused;
  bool expectMiss = false;
  {
    std::lock_guard<std::mutex> lock(State.MapLock);
    if (State.EnemyMap.Opened[x][y]) return TShotOutcome::Refused;
    expectMiss = State.EnemyMap.Cell(x, y) != sbsYes;
  }
  // A miss passes the turn before the shot goes out: the opponent may fire
  // back the moment it arrives, and its shot must find the turn passed, not
  // have it taken away again afterwards. So the turn is decided here, from
  // the cell as it is now. A shot that fails to go out changes nothing, so
  // the turn comes back.
  const bool turnBefore = expectMiss ? State.MyTurn.exchange(false) : State.MyTurn.load();
  if (!SendBomb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y))) {
    if (expectMiss) State.MyTurn = turnBefore;
    return TShotOutcome::Refused;
  }
  TShotResult result = TShotResult::Miss;
  {
    std::lock_guard<std::mutex> lock(State.MapLock);
    result = ResolveShot(State.EnemyMap, x, y);
  }
  // A fleet that arrived again while the shot was on its way may have changed
  // the cell: the turn then follows the shot as it was resolved.
  const bool hit = result != TShotResult::Miss;
  if (hit == expectMiss) State.MyTurn = hit ? turnBefore : false;
  if (result == TShotResult::Won) {
    State.MyTurn = false;
    Beep();
    if (Hooks_.Victory) Hooks_.Victory();
  }
  return ShotOutcome(result);
}

bool TSession::TakeChatLine(const std::function<void(const std::string&)>& append) {
  return Mailbox.Take(append);
}

bool TSession::OwnBoardNeedsRedraw() { return State.GameStarted && !State.OwnBoardDrawn.exchange(true); }

// ---- the network thread ---------------------------------------------------------

void TSession::ServerThread(TConnection& connection) {
  // The handshake is read while waiting; the joiner's messages follow it.
  TWireDecoder decoder;
  bool searching = true;
  if (!State.Disconnected && !connection.Closing()) {
    // Every connection that comes is accepted and their greetings are read
    // side by side: the first to greet and name itself in time is the
    // joiner, every other one is closed without a word, and a silent or
    // stray client never holds a real joiner up.
    TBlock name{};
    const int joiner = connection.AwaitJoiner(name);
    if (joiner != NoSocket) {
      connection.Adopt(joiner);
      connection.StopListening();  // one joiner per game: a later one is refused at once
      Announcer_.Stop();           // the game is no longer on offer
      connection.Post(Texts::PlayerReady());
      connection.Post(name);  // the joiner's name is the next line
      searching = false;
    }
  }
  if (searching) {
    Announcer_.Stop();
    connection.EndGame();
    if (connection.Closing()) return;  // closed while waiting for a joiner: nothing to say
    // The listening socket failed for good: say so instead of waiting silently.
    State.Disconnected = true;
    connection.Post(Texts::ConnectionLost());
    return;
  }
  ReceiveLoop(connection, decoder);
}

void TSession::ClientThread(TConnection& connection) {
  TWireDecoder decoder;
  ReceiveLoop(connection, decoder);
}

void TSession::ReceiveLoop(TConnection& connection, TWireDecoder& decoder) {
  bool running = true;
  bool broken = false;  // the connection ended without EXIT
  while (running && !State.Disconnected && !connection.Closing()) {
    TBlock block{};
    if (!connection.Read(block)) {
      broken = true;  // also when it ends between a command and its payload
      break;
    }
    const TMessage message = decoder.FeedBlock(block);
    switch (message.Command) {
      case TCommand::Exit:
        connection.Post(Texts::OpponentLeft());
        running = false;
        break;
      case TCommand::Text:
        connection.Post(message.Payload);  // the line exactly as it arrived
        break;
      case TCommand::Map:
        ApplyMap(connection, message.Payload);
        break;
      case TCommand::Bomb:
        ReceiveBomb(connection, message.Payload[0], message.Payload[1]);
        break;
      default:
        break;  // an unknown command is dropped; a payload is on its way
    }
  }
  connection.EndGame();
  if (connection.Closing()) return;  // the local player left: nothing to say
  const bool wasConnected = !State.Disconnected.exchange(true);
  if (broken && wasConnected) connection.Post(Texts::ConnectionLost());  // the peer vanished without EXIT
}

void TSession::ApplyMap(TConnection& connection, const TBlock& payload) {
  {
    std::lock_guard<std::mutex> lock(State.MapLock);
    if (connection.Closing()) return;
    DecodeMapPayload(payload, State.EnemyMap.Cells);
    State.OpponentReady = true;  // after the board, which it announces
  }
  Wake();
  if (!connection.Post(Texts::OpponentOffers())) return;
  // Only now, with that line taken: a Start pressed meanwhile has finished.
  if (!State.MapSent) return;
  if (!connection.Post(Texts::GameBegun())) return;
  State.GameStarted = true;
  Wake();
}

void TSession::ReceiveBomb(TConnection& connection, std::uint8_t x, std::uint8_t y) {
  TIncomingResult result = TIncomingResult::Ignored;
  {
    std::lock_guard<std::mutex> lock(State.MapLock);
    // A shot that arrives after the local player left belongs to no game:
    // the own board keeps showing the game as it was left.
    if (connection.Closing()) return;
    result = ApplyIncomingShot(State.OwnMap, x, y);
    if (result == TIncomingResult::Miss) State.MyTurn = true;  // after the board change
  }
  if (result == TIncomingResult::Ignored) return;
  if (result == TIncomingResult::Lost) {
    connection.Post(Texts::YouLost());
    connection.Post(Texts::LoserPrefix() + connection.PlayerName() + Texts::LoserSuffix());
  }
  Beep();
  State.OwnBoardDrawn = false;
  Wake();
}
