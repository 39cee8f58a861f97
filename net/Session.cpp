// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game flow: set-up, senders, the player's actions, and the network
// thread that applies what the opponent sends.
#include "Session.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "Connection.h"
#include "FairPlay.h"
#include "Fleet.h"
#include "FleetEdit.h"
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

// The network thread's hands for the receive step: lines go through the
// connection's mailbox wait, which a closing connection releases.
class TNetworkSink final : public TReceiveSink {
 public:
  TNetworkSink(TConnection& connection, const TSessionHooks& hooks, std::function<bool(const TOutgoing&)> send)
      : Connection_(connection), Hooks_(hooks), Send_(std::move(send)) {}
  bool Post(const TBlock& line) override { return Connection_.Post(line); }
  void Beep() override {
    if (Hooks_.Beep) Hooks_.Beep();
  }
  void Wake() override {
    if (Hooks_.Wake) Hooks_.Wake();
  }
  bool Pause() override {
    Connection_.Pause(std::chrono::milliseconds(2));
    return !Connection_.Closing();
  }
  bool Send(const TOutgoing& message) override {
    if (Send_(message)) return true;
    SendFailed = true;
    return false;
  }
  bool SendFailed = false;  // a message of a step did not go out: the connection is lost

 private:
  TConnection& Connection_;
  const TSessionHooks& Hooks_;
  std::function<bool(const TOutgoing&)> Send_;
};

// A driven connection's sink: the caller's, but the step's messages go out
// through the session's transport.
class TDrivenSink final : public TReceiveSink {
 public:
  TDrivenSink(TReceiveSink& sink, std::function<bool(const TOutgoing&)> send) : Sink_(sink), Send_(std::move(send)) {}
  bool Post(const TBlock& line) override { return Sink_.Post(line); }
  void Beep() override { Sink_.Beep(); }
  void Wake() override { Sink_.Wake(); }
  bool Pause() override { return Sink_.Pause(); }
  bool Send(const TOutgoing& message) override { return Send_(message); }

 private:
  TReceiveSink& Sink_;
  std::function<bool(const TOutgoing&)> Send_;
};

}  // namespace

TSession::TSession(TSessionHooks hooks, TNetBounds bounds) : Bounds_(bounds) { SetHooks(std::move(hooks)); }

TSession::~TSession() { CloseConnections(); }

void TSession::SetHooks(TSessionHooks hooks) {
  Hooks_ = std::move(hooks);
  Mailbox.OnPosted = Hooks_.Wake;
}

void TSession::SetEventListener(TGameEventListener listener) { Events_.SetListener(std::move(listener)); }

std::unique_ptr<TConnection> TSession::NewConnection() {
  return std::make_unique<TConnection>(Mailbox, State.PlayerName, Bounds_);
}

void TSession::Beep() const {
  if (Hooks_.Beep) Hooks_.Beep();
}

// ---- connection set-up ---------------------------------------------------

void TSession::CloseConnections() {
  Flow_.Disconnect();  // first, so a thread woken by the close finds it raised
  Transport_ = nullptr;
  if (Connection_) Connection_->Close();
  Connection_.reset();
  Announcer_.Stop();  // after the network thread, which may stop it too, has ended
  Flow_.Suspend(false);
  ForgetLink();
}

void TSession::ForgetLink() {
  std::lock_guard<std::mutex> lock(SendLock_);
  LinkSent_ = false;
  Kept_.clear();
  FirstKept_ = 1;
  Numbered_ = 0;
  Keys_.reset();
  LinkAgreed_ = false;
  PeerLinked_ = false;
  Applied_ = 0;
}

bool TSession::StartServer() {
  CloseConnections();
  Mailbox.Open();
  Connection_ = NewConnection();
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
  Connection_ = NewConnection();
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
  Hosting_ = true;
  Flow_.Connect(true);
  return Connection_->Start([this](TConnection& connection) { ServerThread(connection); });
}

bool TSession::ConnectToServer() {
  if (!BeginConnect()) return false;
  Connection_->EndConnect();
  return FinishConnect();
}

bool TSession::JoinOverSocket(int connectedSocket) {
  CloseConnections();
  if (connectedSocket == NoSocket) return false;
  Mailbox.Open();
  Connection_ = NewConnection();
  Connection_->AdoptConnected(connectedSocket);
  return FinishConnect();
}

bool TSession::BeginConnect() {
  CloseConnections();
  Mailbox.Open();
  Connection_ = NewConnection();
  // Invalid text is 0.0.0.0, which would reach this very machine on some
  // systems: it is never connected to.
  std::uint32_t address = 0;
  if (!ParseAddress(State.PeerAddress, address) || address == 0) return false;
  Connection_->StartConnect(address, static_cast<std::uint16_t>(State.Port & 0xFFFFu), Bounds_.Connect);
  return true;
}

bool TSession::ConnectPending() const {
  return Connection_ && Connection_->ConnectProgress() == TConnection::TConnectProgress::Pending;
}

bool TSession::FinishConnect() {
  if (!Connection_) return false;
  Connection_->EndConnect();
  if (Connection_->ConnectProgress() != TConnection::TConnectProgress::Connected) return false;
  Hosting_ = false;
  // Where to dial again should the connection break.
  if (!RemoteEndpoint(Connection_->GameSocket(), HostAddress_, HostPort_)) HostAddress_ = 0;
  Flow_.Connect(false);
  // A joiner that can play fair marks its name and awaits the host's word.
  const bool fair = FairPlay_ && fair::Available();
  if (fair) {
    Flow_.AwaitMode();
    ModeDeadline_ = std::chrono::steady_clock::now() + Bounds_.FairOffer;
  }
  SendMessage(GreetingBlock(), nullptr);  // not examined: the name block decides
  const TBlock name = fair ? MarkedNameBlock(State.PlayerName) : NameBlock(State.PlayerName);
  const bool sent = SendMessage(name, nullptr) == TSendResult::Sent;
  if (!Connection_->Start([this](TConnection& connection) { ClientThread(connection); })) return false;
  return sent;
}

int TSession::GameSocket() const { return Connection_ ? Connection_->GameSocket() : NoSocket; }

int TSession::ListenSocket() const { return Connection_ ? Connection_->ListenSocket() : NoSocket; }

std::uint16_t TSession::ListeningPort() const { return Connection_ ? Connection_->ListeningPort() : 0; }

bool TSession::NetworkThreadRunning() const { return Connection_ && Connection_->Running(); }

// ---- senders ----------------------------------------------------------------

TSendResult TSession::SendMessage(const TBlock& command, const TBlock* payload) {
  std::lock_guard<std::mutex> lock(SendLock_);
  if (!Connection_ && Transport_ == nullptr) return TSendResult::NotSent;
  // A fair game's first message of ours goes after our LINK. Sent with a
  // message anyway, it never reaches a peer that is leaving where that
  // peer would not have got something from us anyway.
  if (!LinkSent_ && Connection_ && Flow_.Mode() == TPlayMode::Fair && !BlockIsWord(command, Texts::CmdExit)) {
    const TSendResult link = SendLink();
    if (link != TSendResult::Sent) {
      if (link == TSendResult::Cut) Connection_->Break();
      return link;
    }
  }
  if (LinkSent_) {
    // Numbered and kept: a resumed game sends it again if the peer never
    // applied it.
    TKept kept;
    kept.Command = command;
    kept.HasPayload = payload != nullptr;
    if (payload != nullptr) kept.Payload = *payload;
    Kept_.push_back(kept);
    ++Numbered_;
    // Only the last messages can still be on their way at a break: the
    // oldest beyond the bound are let go (a resume that needs one of them
    // fails, and the game ends as lost).
    if (Kept_.size() > MaxKept) {
      Kept_.pop_front();
      ++FirstKept_;
    }
    // The connection is down and the game waits: it goes out on the new one.
    if (Flow_.Suspended()) return TSendResult::Sent;
  }
  const TSendResult result = WriteMessage(command, payload);
  if (result != TSendResult::Sent && LinkAgreed_.load() && Connection_) {
    // Kept, so the break is waited out and the message goes out again then.
    Connection_->Break();
    return TSendResult::Sent;
  }
  if (result == TSendResult::NotSent && LinkSent_) {
    // Nothing of it left: it takes no number.
    Kept_.pop_back();
    --Numbered_;
  }
  if (result == TSendResult::Cut) EndAsLost();
  return result;
}

TSendResult TSession::WriteMessage(const TBlock& command, const TBlock* payload) {
  const auto send = [this] { return Transport_ != nullptr ? Transport_->Send(SendBuffer) : Connection_->Send(SendBuffer); };
  SendBuffer = command;
  TSendResult result = send();
  if (result == TSendResult::Sent && payload != nullptr) {
    SendBuffer = *payload;
    if (send() != TSendResult::Sent) result = TSendResult::Cut;  // the command is out
  }
  return result;
}

void TSession::EndAsLost() {
  if (Transport_ != nullptr)
    EndDriven(true);  // no network thread reads the end here
  else if (Connection_)
    Connection_->Break();
}

bool TSession::SendForStep(const TOutgoing& message) {
  const TSendResult sent = SendMessage(message.Command, message.HasPayload ? &message.Payload : nullptr);
  if (sent == TSendResult::Sent) return true;
  // The peer waits for this message (an answer, a fleet, a reveal): without
  // it the game cannot go on, so the connection ends as lost.
  if (sent == TSendResult::NotSent) {
    std::lock_guard<std::mutex> lock(SendLock_);
    EndAsLost();
  }
  return false;
}

void TSession::EndDriven(bool broken) {
  Transport_ = nullptr;
  Flow_.ConnectionEnded(broken);
  Flow_.Tell(EventOf(TEventKind::Closed));
}

bool TSession::Linked() const {
  return Transport_ != nullptr || GameSocket() != NoSocket || (Connection_ && Flow_.Suspended());
}

void TSession::DriveOver(TTransport& transport, bool host, bool fair) {
  CloseConnections();
  Mailbox.Open();
  Transport_ = &transport;
  Hosting_ = host;
  Flow_.Connect(host);
  if (!fair || !fair::Available()) return;
  Flow_.AwaitMode();
  if (host) SendMessage(CommandBlock(Texts::CmdFair), nullptr);
}

bool TSession::Deliver(const TMessage& message, TReceiveSink& sink) {
  if (Transport_ == nullptr) return false;
  TDrivenSink driven(sink, [this](const TOutgoing& out) { return SendForStep(out); });
  const bool running = DeliverMessage(Flow_, message, State.PlayerName, driven);
  if (!running && Transport_ != nullptr) EndDriven(false);  // a failed send has ended it already
  return running;
}

bool TSession::SendText(std::string_view line) {
  if (!Linked()) return false;
  const TBlock payload = TextPayload(line);
  return SendMessage(CommandBlock(Texts::CmdText), &payload) == TSendResult::Sent;
}

void TSession::SendExit() { SendMessage(CommandBlock(Texts::CmdExit), nullptr); }

// ---- the game flow ------------------------------------------------------------

void TSession::BeginGame() { Flow_.BeginGame(); }

bool TSession::Generate() {
  // Only the player's side starts, so the answer holds until the board is done.
  if (!Flow_.MayPlaceFleet()) return false;
  std::lock_guard<std::mutex> lock(State.MapLock);
  ClearMaps(State.OwnMap, State.EnemyMap);
  GenerateFleet(State.OwnMap);
  return true;
}

bool TSession::Generate(std::uint64_t seed) {
  if (!Flow_.MayPlaceFleet()) return false;
  std::lock_guard<std::mutex> lock(State.MapLock);
  ClearMaps(State.OwnMap, State.EnemyMap);
  GenerateFleet(State.OwnMap, seed);
  return true;
}

bool TSession::PlaceFleet(const TGameMap& fleet) {
  if (!Flow_.MayPlaceFleet() || !IsFleetLegal(fleet)) return false;
  std::lock_guard<std::mutex> lock(State.MapLock);
  // A fleet already hit is never replaced: the hit would vanish.
  for (const auto& column : State.OwnMap.Cells)
    for (const TShipBlokState cell : column)
      if (cell == sbsDead) return false;
  ClearMaps(State.OwnMap, State.EnemyMap);
  std::memcpy(State.OwnMap.Cells, fleet.Cells, sizeof fleet.Cells);
  return true;
}

bool TSession::FleetEditable() const {
  if (!Flow_.MayPlaceFleet()) return false;
  std::lock_guard<std::mutex> lock(State.MapLock);
  return IsFleetLegal(State.OwnMap);
}

TActionOutcome TSession::PressStart() {
  TActionOutcome outcome;
  // The fleet as it will go out: only this thread changes the own board
  // before Start, so it stays as read until it has gone.
  bool legal = false;
  {
    std::lock_guard<std::mutex> lock(State.MapLock);
    legal = IsFleetLegal(State.OwnMap);
  }
  const TStartPlan plan = Flow_.StartSending(legal);
  if (!plan.Go) {
    outcome.Sent = false;
    outcome.Refusal = plan.Refusal;
    Beep();
    return outcome;
  }
  outcome.Lines.push_back(Texts::StartRequested());
  TSendResult sent = TSendResult::NotSent;
  if (Linked()) {
    TOutgoing message;
    if (!Flow_.FleetMessage(plan, message)) {
      // Held until the two sides know how they play; the network thread
      // sends it then, and a failure there ends the connection as lost.
      outcome.Lines.push_back(Texts::AwaitingConsent());
      return outcome;
    }
    sent = SendMessage(message.Command, &message.Payload);
  }
  if (sent != TSendResult::Sent) {
    Flow_.StartNotSent(plan);
    outcome.Sent = false;
    if (sent == TSendResult::NotSent) {
      outcome.Lines.push_back(Texts::SendFailed());
      Beep();
    }
    return outcome;
  }
  Flow_.StartSent(plan);
  outcome.Lines.push_back(plan.StartsGame ? Texts::GameBegun() : Texts::AwaitingConsent());
  return outcome;
}

TActionOutcome TSession::SendChat(std::string_view typed) {
  TActionOutcome outcome;
  std::string line = State.PlayerName;
  line += ": ";
  line += typed;
  const TBlock payload = TextPayload(line);
  const TSendResult sent =
      !Linked() ? TSendResult::NotSent : SendMessage(CommandBlock(Texts::CmdText), &payload);
  if (sent != TSendResult::Sent) {
    outcome.Sent = false;
    if (sent == TSendResult::NotSent) {  // a cut message ends the connection, which says so itself
      outcome.Lines.push_back(Texts::SendFailed());
      Beep();
    }
    return outcome;
  }
  // The line exactly as it went out, cut to one block.
  outcome.Lines.push_back(BlockToText(payload));
  TGameEvent said = EventOf(TEventKind::ChatLine);
  said.Own = true;
  said.Line = outcome.Lines.back();
  Flow_.Tell(std::move(said));
  return outcome;
}

TActionOutcome TSession::OfferAgain() {
  TActionOutcome outcome;
  if (!Linked()) {
    outcome.Sent = false;
    return outcome;
  }
  const TAgainPlan plan = Flow_.OfferAgain();
  if (!plan.Go) {
    outcome.Sent = false;
    return outcome;
  }
  const TSendResult result = SendMessage(CommandBlock(Texts::CmdAgain), nullptr);
  const bool sent = result == TSendResult::Sent;
  // Not sent, the offer is withdrawn: the player may make it again. When the
  // round has begun here on it, the two sides no longer agree on the round,
  // and the connection ends as lost.
  if (!Flow_.OfferSent(plan, sent) && result == TSendResult::NotSent) {
    std::lock_guard<std::mutex> lock(SendLock_);
    EndAsLost();
  }
  if (!sent) {
    outcome.Sent = false;
    outcome.Lines.push_back(Texts::SendFailed());
    Beep();
    return outcome;
  }
  outcome.Lines.push_back(Texts::OfferAgain());
  if (plan.StartsRound) {
    outcome.RoundBegun = true;
    const TScore score = Flow_.Score();
    outcome.Lines.push_back(Texts::NewRound(score.Own, score.Opponent, Flow_.FiredFirst()));
  }
  return outcome;
}

void TSession::Leave() {
  SendExit();
  CloseConnections();
}

TShotOutcome TSession::TakeShot(int x, int y) {
  const TShotOutcome outcome = Fire(x, y);
  if (outcome == TShotOutcome::NotYourTurn) Beep();
  return outcome;
}

void TSession::ShowVictory() const {
  if (Hooks_.Victory) Hooks_.Victory();
}

TShotOutcome TSession::Fire(int x, int y) {
  const TShotPlan plan = Flow_.PlanShot(x, y);
  if (!plan.Go) return plan.Refusal;
  const TBlock payload = BombPayload(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
  const TSendResult sent = SendMessage(CommandBlock(Texts::CmdBomb), &payload);
  if (sent != TSendResult::Sent) {
    // Nothing changes; a shot cut on its way has ended the connection,
    // which says so itself.
    Flow_.ShotNotSent(plan);
    if (sent == TSendResult::Cut) return TShotOutcome::Cut;
    Beep();
    return TShotOutcome::NotSent;
  }
  if (plan.Fair) return TShotOutcome::Awaiting;  // the answer resolves it
  const TShotResult result = Flow_.ResolveShot(plan);
  if (result == TShotResult::Won) {
    Beep();
    if (Hooks_.Victory) Hooks_.Victory();
  }
  return ShotOutcome(result);
}

bool TSession::TakeChatLine(const std::function<void(const std::string&)>& append) {
  return Mailbox.Take(append);
}

bool TSession::OwnBoardNeedsRedraw() { return Flow_.TakeOwnBoardRedraw(); }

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
      // A joiner that can play fair is offered it before anything else can
      // go out: the offer is the first block it reads from this host.
      const bool offer = FairPlay_ && NameBlockMarked(name) && fair::Available();
      if (offer) {
        Flow_.AwaitMode();
        decoder.AllowFairWords(true);
      }
      {
        std::lock_guard<std::mutex> lock(SendLock_);
        connection.Adopt(joiner);
        if (offer && WriteMessage(CommandBlock(Texts::CmdFair), nullptr) != TSendResult::Sent) connection.Break();
      }
      connection.StopListening();  // one joiner per game: a later one is refused at once
      Announcer_.RequestStop();    // the game is no longer on offer
      connection.Post(Texts::PlayerReady());
      connection.Post(name);  // the joiner's name is the next line
      // Told once both lines are in the log, as a player reads them.
      TGameEvent named = EventOf(TEventKind::JoinerNamed);
      named.Line = BlockToText(name);
      Flow_.Tell(std::move(named));
      searching = false;
    }
  }
  if (searching) {
    Announcer_.RequestStop();
    connection.EndGame();
    if (!connection.Closing()) {  // closed while waiting for a joiner: nothing to say
      // The listening socket failed for good: say so instead of waiting silently.
      if (Flow_.ConnectionEnded(true)) connection.Post(Texts::ConnectionLost());
    }
    Flow_.Tell(EventOf(TEventKind::Closed));
    return;
  }
  ReceiveLoop(connection, decoder);
}

void TSession::ClientThread(TConnection& connection) {
  TWireDecoder decoder;
  decoder.AllowFairWords(Flow_.Mode() != TPlayMode::Plain);
  decoder.AllowOfferWords(Flow_.Mode() != TPlayMode::Plain);  // marked: a late offer is heard
  ReceiveLoop(connection, decoder);
}

void TSession::ReceiveLoop(TConnection& connection, TWireDecoder& decoder) {
  TNetworkSink sink(connection, Hooks_, [this](const TOutgoing& message) { return SendForStep(message); });
  bool broken = false;  // the connection ended without EXIT
  for (;;) {
    broken = ReadMessages(connection, decoder, sink) || sink.SendFailed;
    sink.SendFailed = false;
    if (!broken || State.Disconnected || connection.Closing() || !LinkAgreed_.load()) break;
    // Between two copies of Velmora the game waits for the connection to
    // come back, and goes on where it stood.
    if (!Resume(connection)) break;
    // What was cut off on the old connection is sent again whole.
    TWireDecoder fresh;
    fresh.AllowFairWords(true);
    decoder = fresh;
  }
  connection.EndGame();
  if (!connection.Closing()) {  // the local player left: nothing to say
    // The peer vanished without EXIT (or a message of ours went out in part).
    if (Flow_.ConnectionEnded(broken) && broken) connection.Post(Texts::ConnectionLost());
  }
  Flow_.Tell(EventOf(TEventKind::Closed));
  // What the end changes (no other round can be offered) is shown at once.
  if (!connection.Closing()) sink.Wake();
}

bool TSession::ReadMessages(TConnection& connection, TWireDecoder& decoder, TReceiveSink& sink) {
  bool running = true;
  bool broken = false;
  while (running && !State.Disconnected && !connection.Closing()) {
    // A joiner awaits the host's first word for a while only; then it
    // plays the described game, and a Start it held goes out.
    if (Flow_.AwaitsHostWord()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ModeDeadline_ -
                                                                              std::chrono::steady_clock::now());
      if (!connection.WaitReadable(left)) {
        running = CarryOut(Flow_, Flow_.DecidePlain(), TMessage{}, connection.PlayerName(), sink);
        decoder.AllowFairWords(false);
        continue;
      }
    }
    TBlock block{};
    if (!connection.Read(block)) {
      broken = true;  // also when it ends between a command and its payload
      break;
    }
    const TMessage message = decoder.FeedBlock(block);
    // An unknown command is dropped; a command waits for its payload.
    if (message.Command == TCommand::Unknown) continue;
    const bool counted = PeerLinked_;
    if (message.Command == TCommand::Link) {
      TakeLink(message.Payload);
    } else if (message.Command != TCommand::Resume) {  // RESUME belongs to a new connection only
      running = DeliverMessage(Flow_, message, connection.PlayerName(), sink);
    }
    if (counted) ++Applied_;
    // The words of fair play are commands only once both sides may send them.
    decoder.AllowFairWords(Flow_.Mode() != TPlayMode::Plain);
  }
  return broken;
}

// ---- resuming a broken game ----------------------------------------------------

TSendResult TSession::SendLink() {
  if (!Keys_) Keys_ = std::make_unique<resume::TLinkKeys>();
  const TBlock payload = resume::LinkPayload(Keys_->Public());
  const TSendResult sent = WriteMessage(CommandBlock(Texts::CmdLink), &payload);
  if (sent != TSendResult::Sent) return sent;
  LinkSent_ = true;
  LinkAgreed_ = PeerLinked_ && ResumeReachable();
  return sent;
}

void TSession::TakeLink(const TBlock& payload) {
  std::lock_guard<std::mutex> lock(SendLock_);
  if (PeerLinked_) return;  // once: the keys are this game's
  if (!Keys_) Keys_ = std::make_unique<resume::TLinkKeys>();
  if (!Keys_->Agree(Hosting_ ? resume::TRole::Host : resume::TRole::Joiner, resume::DecodeLink(payload))) return;
  PeerLinked_ = true;
  LinkAgreed_ = LinkSent_ && ResumeReachable();
}

bool TSession::ResumeReachable() const {
  // The joiner needs a way back to the host; the host a port to listen on.
  return Hosting_ ? ListeningPort() != 0 : HostAddress_ != 0;
}

namespace {

// A RESUME message on a candidate connection, within `bound` and by `deadline`.
bool ReadResume(int socket, TBlock& payload, std::chrono::milliseconds bound,
                std::chrono::steady_clock::time_point deadline) {
  deadline = std::min(deadline, std::chrono::steady_clock::now() + bound);
  TBlock command{};
  return ReceiveBlockBy(socket, command.data(), command.size(), deadline) &&
         BlockIsWord(command, Texts::CmdResume) &&
         ReceiveBlockBy(socket, payload.data(), payload.size(), deadline);
}

bool SendResume(int socket, const TBlock& payload, std::chrono::milliseconds bound) {
  const TBlock command = CommandBlock(Texts::CmdResume);
  return SendAll(socket, command.data(), command.size(), bound) &&
         SendAll(socket, payload.data(), payload.size(), bound);
}

}  // namespace

bool TSession::Resume(TConnection& connection) {
  using TClock = std::chrono::steady_clock;
  {
    std::lock_guard<std::mutex> lock(SendLock_);
    Flow_.Suspend(true);
  }
  connection.EndGame();
  const TClock::time_point deadline = TClock::now() + Bounds_.Resume;
  const int seconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(Bounds_.Resume).count());
  TGameEvent broken = EventOf(TEventKind::ConnectionBroken);
  broken.Seconds = seconds;
  Flow_.Tell(std::move(broken));
  connection.Post(Texts::ConnectionBroken(seconds));  // the post wakes the user interface

  bool resumed = false;
  std::chrono::milliseconds backoff{250};
  if (!Hosting_ || connection.Relisten()) {
    while (!resumed && !connection.Closing() && !State.Disconnected && TClock::now() < deadline) {
      std::uint32_t peerApplied = 0;
      const TAttempt attempt = Hosting_ ? AwaitJoinerBack(connection, deadline, peerApplied)
                                        : DialHostBack(connection, deadline, peerApplied);
      if (attempt == TAttempt::GiveUp) break;
      if (attempt == TAttempt::Proven) {
        resumed = Rejoin(connection, peerApplied);
        if (!resumed) break;  // the peer counts what we never sent: no way to agree
        continue;
      }
      connection.DropCandidate();
      if (!Hosting_) {
        // The joiner backs off between attempts, up to a few seconds.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
        connection.Pause(std::min(backoff, left));
        backoff = std::min(backoff * 2, std::chrono::milliseconds(4000));
      }
    }
  }
  connection.DropCandidate();
  if (Hosting_) connection.StopListening();  // this game's joiner only, and only meanwhile
  if (!resumed) {
    std::lock_guard<std::mutex> lock(SendLock_);
    Flow_.Suspend(false);
    return false;
  }
  Flow_.Tell(EventOf(TEventKind::ConnectionResumed));
  connection.Post(Texts::ConnectionResumed());
  return true;
}

TSession::TAttempt TSession::AwaitJoinerBack(TConnection& connection, std::chrono::steady_clock::time_point deadline,
                                             std::uint32_t& peerApplied) {
  TBlock hello{};
  switch (connection.AwaitResumer(hello, deadline)) {
    case TConnection::TAwait::Found:
      break;
    case TConnection::TAwait::TimeUp:
      return TAttempt::Failed;
    case TConnection::TAwait::Closed:
      return TAttempt::GiveUp;
  }
  const int socket = connection.Candidate();
  const resume::TJoinerHello joiner = resume::DecodeHello(hello);
  // Only this game's joiner: its key first (cheap), then its proof.
  if (joiner.Key != Keys_->Peer()) return TAttempt::Failed;
  resume::THostReply reply;
  reply.Challenge = resume::NewChallenge();
  reply.Count = Applied_;
  reply.Proof = Keys_->Prove(joiner.Challenge, reply.Challenge, reply.Count);
  if (!SendResume(socket, resume::ReplyPayload(reply), Bounds_.Send)) return TAttempt::Failed;
  TBlock answer{};
  if (!ReadResume(socket, answer, Bounds_.Send, deadline)) return TAttempt::Failed;
  const resume::TJoinerProof proof = resume::DecodeProof(answer);
  if (!Keys_->Check(proof.Proof, joiner.Challenge, reply.Challenge, proof.Count)) return TAttempt::Failed;
  peerApplied = proof.Count;
  return TAttempt::Proven;
}

TSession::TAttempt TSession::DialHostBack(TConnection& connection, std::chrono::steady_clock::time_point deadline,
                                          std::uint32_t& peerApplied) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (!connection.Redial(HostAddress_, HostPort_, std::min(Bounds_.Connect, left))) return TAttempt::Failed;
  const int socket = connection.Candidate();
  resume::TJoinerHello hello;
  hello.Challenge = resume::NewChallenge();
  hello.Key = Keys_->Public();
  if (!SendResume(socket, resume::HelloPayload(hello), Bounds_.Send)) return TAttempt::Failed;
  TBlock answer{};
  if (!ReadResume(socket, answer, Bounds_.Send, deadline)) return TAttempt::Failed;
  const resume::THostReply reply = resume::DecodeReply(answer);
  // Whoever answers there must prove it is this game's host.
  if (!Keys_->Check(reply.Proof, hello.Challenge, reply.Challenge, reply.Count)) return TAttempt::Failed;
  resume::TJoinerProof proof;
  proof.Count = Applied_;
  proof.Proof = Keys_->Prove(hello.Challenge, reply.Challenge, proof.Count);
  if (!SendResume(socket, resume::ProofPayload(proof), Bounds_.Send)) return TAttempt::Failed;
  peerApplied = reply.Count;
  return TAttempt::Proven;
}

bool TSession::Rejoin(TConnection& connection, std::uint32_t peerApplied) {
  std::lock_guard<std::mutex> lock(SendLock_);
  // The peer applied messages 1..peerApplied of ours; we keep FirstKept_..Numbered_.
  if (peerApplied + 1 < FirstKept_ || peerApplied > Numbered_) return false;
  while (FirstKept_ <= peerApplied) {
    Kept_.pop_front();
    ++FirstKept_;
  }
  connection.AdoptCandidate();
  Flow_.Suspend(false);
  for (const TKept& kept : Kept_) {
    if (WriteMessage(kept.Command, kept.HasPayload ? &kept.Payload : nullptr) != TSendResult::Sent) {
      // Broken again at once: the read that follows finds it, and the next
      // resume sends what is still kept.
      Connection_->Break();
      break;
    }
  }
  return true;
}
