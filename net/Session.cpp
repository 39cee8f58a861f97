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

// The network thread's hands for a step's lines: they go through the
// connection's mailbox wait, which a closing connection releases.
class TNetworkSink final : public TReceiveSink {
 public:
  TNetworkSink(TConnection& connection, const TSessionHooks& hooks) : Connection_(connection), Hooks_(hooks) {}
  bool Post(const TBlock& line) override { return Connection_.Post(line); }
  void Beep() override {
    if (Hooks_.Beep) Hooks_.Beep();
  }
  void Wake() override {
    if (Hooks_.Wake) Hooks_.Wake();
  }

 private:
  TConnection& Connection_;
  const TSessionHooks& Hooks_;
};

}  // namespace

TSession::TSession(TSessionHooks hooks, TNetBounds bounds) : Bounds_(bounds) { SetHooks(std::move(hooks)); }

TSession::~TSession() { CloseConnections(); }

void TSession::SetHooks(TSessionHooks hooks) {
  Hooks_ = std::move(hooks);
  Mailbox_.OnPosted = Hooks_.Wake;
}

void TSession::SetEventListener(TGameEventListener listener) {
  Decider_.Decide([&] {
    Events_.SetListener(std::move(listener));
  });
}

std::unique_ptr<TConnection> TSession::NewConnection() {
  return std::make_unique<TConnection>(Mailbox_, State_.PlayerName, Bounds_);
}

void TSession::Beep() const {
  if (Hooks_.Beep) Hooks_.Beep();
}

TBlock TSession::LastBlockSent() const {
  return Decider_.Decide([&] { return SendBuffer_; });
}

TFlowStatus TSession::Status() const {
  std::lock_guard<std::mutex> lock(StatusLock_);
  return Published_;
}

bool TSession::Resumable() const {
  std::lock_guard<std::mutex> lock(StatusLock_);
  return PublishedResumable_;
}

void TSession::Finish() {
  if (DrivenLost_) {
    DrivenLost_ = false;
    EndDriven(true);
  }
  // The window's timer draws the own board again when this is lowered.
  if (Flow_.TakeOwnBoardChange()) State_.OwnBoardDrawn.store(false);
  // A bound the network thread does not wait for yet (a fair shot's answer
  // owed from now): its wait starts again.
  if (Connection_ && Flow_.NextBound() < BoundAwaited_) {
    BoundAwaited_ = Flow_.NextBound();
    Connection_->Nudge();
  }
  {
    std::lock_guard<std::mutex> lock(StatusLock_);
    Published_ = Flow_.Status();
    PublishedResumable_ = LinkAgreed_;
  }
  Events_.Deliver();
}

TSendResult TSession::TFlowOut::Send(const TOutgoing& message) {
  return Session_.SendMessage(message.Command, message.HasPayload ? &message.Payload : nullptr);
}

// ---- connection set-up ---------------------------------------------------

void TSession::CloseConnections() {
  // The network thread ends first (closing wakes whatever it waits on, and
  // it applies nothing once the connection is closing); it is joined
  // outside the deciding thread, which it may be waiting for.
  if (Connection_) Connection_->Close();
  Input([&] {
    Flow_.Disconnect();
    Transport_ = nullptr;
    DrivenLost_ = false;
    Flow_.Suspend(false);
    ForgetLink();
  });
  Connection_.reset();
  Announcer_.Stop();  // after the network thread, which may stop it too, has ended
}

void TSession::ForgetLink() {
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
  Mailbox_.Open();
  Connection_ = NewConnection();
  if (!Connection_->Listen(static_cast<std::uint16_t>(State_.Port & 0xFFFFu))) return false;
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
  Mailbox_.Open();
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
  Input([&] {
    Hosting_ = true;
    ConnectFlow(true);
  });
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
  Mailbox_.Open();
  Connection_ = NewConnection();
  Connection_->AdoptConnected(connectedSocket);
  return FinishConnect();
}

bool TSession::BeginConnect(std::function<void()> done) {
  CloseConnections();
  Mailbox_.Open();
  Connection_ = NewConnection();
  // Invalid text is 0.0.0.0, which would reach this very machine on some
  // systems: it is never connected to.
  std::uint32_t address = 0;
  if (!ParseAddress(State_.PeerAddress, address) || address == 0) return false;
  Connection_->StartConnect(address, static_cast<std::uint16_t>(State_.Port & 0xFFFFu), Bounds_.Connect,
                            std::move(done));
  return true;
}

bool TSession::ConnectPending() const {
  return Connection_ && Connection_->ConnectProgress() == TConnection::TConnectProgress::Pending;
}

void TSession::EndConnect() {
  if (Connection_) Connection_->EndConnect();
}

bool TSession::FinishConnect() {
  if (!Connection_) return false;
  Connection_->EndConnect();
  if (Connection_->ConnectProgress() != TConnection::TConnectProgress::Connected) return false;
  bool sent = false;
  Input([&] {
    Hosting_ = false;
    // Where to dial again should the connection break.
    if (!RemoteEndpoint(Connection_->GameSocket(), HostAddress_, HostPort_)) HostAddress_ = 0;
    ConnectFlow(false);
    // A joiner that can play fair marks its name and awaits the host's word.
    const bool fair = FairPlay_ && fair::Available();
    if (fair) {
      Flow_.AwaitMode();
      ModeDeadline_ = std::chrono::steady_clock::now() + Bounds_.FairOffer;
    }
    SendMessage(GreetingBlock(), nullptr);  // not examined: the name block decides
    const TBlock name = fair ? MarkedNameBlock(State_.PlayerName) : NameBlock(State_.PlayerName);
    sent = SendMessage(name, nullptr) == TSendResult::Sent;
  });
  if (!Connection_->Start([this](TConnection& connection) { ClientThread(connection); })) return false;
  return sent;
}

int TSession::GameSocket() const { return Connection_ ? Connection_->GameSocket() : NoSocket; }

int TSession::ListenSocket() const { return Connection_ ? Connection_->ListenSocket() : NoSocket; }

std::uint16_t TSession::ListeningPort() const { return Connection_ ? Connection_->ListeningPort() : 0; }

bool TSession::AwaitsJoiner() const {
  return Connection_ && Hosting_ && GameSocket() == NoSocket && !Status().Disconnected && !Status().Suspended;
}

bool TSession::NetworkThreadRunning() const { return Connection_ && Connection_->Running(); }

// ---- senders ----------------------------------------------------------------

TSendResult TSession::SendMessage(const TBlock& command, const TBlock* payload) {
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
  if (result != TSendResult::Sent && LinkAgreed_ && Connection_) {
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
  if (!Connection_ && Transport_ == nullptr) return TSendResult::NotSent;
  const auto send = [this] { return Transport_ != nullptr ? Transport_->Send(SendBuffer_) : Connection_->Send(SendBuffer_); };
  SendBuffer_ = command;
  TSendResult result = send();
  if (result == TSendResult::Sent && payload != nullptr) {
    SendBuffer_ = *payload;
    if (send() != TSendResult::Sent) result = TSendResult::Cut;  // the command is out
  }
  if (result == TSendResult::Sent) LastSent_ = std::chrono::steady_clock::now();
  return result;
}

void TSession::ConnectFlow(bool host) {
  Flow_.SetRevealBound(Bounds_.Reveal);
  Flow_.SetAnswerBound(Bounds_.Answer);
  Flow_.SetFairOnly(FairOnly_);
  Flow_.Connect(host, State_.PlayerName);
}

void TSession::EndAsLost() {
  if (Transport_ != nullptr) {
    // No network thread reads the end here: the input ends it (Finish),
    // and nothing more goes out meanwhile.
    Transport_ = nullptr;
    DrivenLost_ = true;
  } else if (Connection_) {
    Connection_->Break();
  }
}

void TSession::EndDriven(bool broken) {
  Transport_ = nullptr;
  Flow_.ConnectionEnded(broken);
  Flow_.Tell(EventOf(TEventKind::Closed));
}

bool TSession::Linked() const {
  return Transport_ != nullptr || GameSocket() != NoSocket || (Connection_ && Status().Suspended);
}

void TSession::DriveOver(TTransport& transport, bool host, bool fair) {
  CloseConnections();
  Mailbox_.Open();
  Input([&] {
    Transport_ = &transport;
    Hosting_ = host;
    ConnectFlow(host);
    if (fair && fair::Available()) {
      Flow_.AwaitMode();
      if (host) SendMessage(CommandBlock(Texts::CmdFair), nullptr);
    }
  });
}

bool TSession::Deliver(const TMessage& message, TReceiveSink& sink) {
  TStepOutcome step;
  const bool driven = Input([&] {
    if (Transport_ == nullptr) return false;
    step = Flow_.Apply(message);
    if (step.Then == TStepThen::Lost) EndAsLost();
    return true;
  });
  if (!driven) return false;
  for (;;) {
    bool running = PostStep(step, sink);
    if (running && step.Then == TStepThen::Resume) {
      Input([&] {
        step = Flow_.Resume();
      });
      continue;
    }
    running = running && step.Then == TStepThen::Done;
    if (!running) {
      Input([&] {
        if (Transport_ != nullptr) EndDriven(false);  // a failed send has ended it already
      });
    }
    return running;
  }
}

bool TSession::SendText(std::string_view line) {
  return Input([&] {
    if (!Linked()) return false;
    const TBlock payload = TextPayload(line);
    const bool sent = SendMessage(CommandBlock(Texts::CmdText), &payload) == TSendResult::Sent;
    return sent;
  });
}

void TSession::SendExit() {
  Input([&] {
    SendMessage(CommandBlock(Texts::CmdExit), nullptr);
  });
}

// ---- the game flow ------------------------------------------------------------

void TSession::BeginGame() {
  Input([&] {
    Flow_.BeginGame();
  });
}

bool TSession::Generate() {
  return Decider_.Decide([&] {
    if (!Flow_.MayPlaceFleet()) return false;
    std::lock_guard<std::mutex> boards(State_.MapLock);
    ClearMaps(State_.OwnMap, State_.EnemyMap);
    GenerateFleet(State_.OwnMap);
    return true;
  });
}

bool TSession::Generate(std::uint64_t seed) {
  return Decider_.Decide([&] {
    if (!Flow_.MayPlaceFleet()) return false;
    std::lock_guard<std::mutex> boards(State_.MapLock);
    ClearMaps(State_.OwnMap, State_.EnemyMap);
    GenerateFleet(State_.OwnMap, seed);
    return true;
  });
}

bool TSession::PlaceFleet(const TGameMap& fleet) {
  return Decider_.Decide([&] {
    if (!Flow_.MayPlaceFleet() || !IsFleetLegal(fleet)) return false;
    std::lock_guard<std::mutex> boards(State_.MapLock);
    // A fleet already hit is never replaced: the hit would vanish.
    for (const auto& column : State_.OwnMap.Cells)
      for (const TShipBlokState cell : column)
        if (cell == sbsDead) return false;
    ClearMaps(State_.OwnMap, State_.EnemyMap);
    std::memcpy(State_.OwnMap.Cells, fleet.Cells, sizeof fleet.Cells);
    return true;
  });
}

bool TSession::FleetEditable() const {
  if (!Status().MayPlaceFleet) return false;
  std::lock_guard<std::mutex> lock(State_.MapLock);
  return IsFleetLegal(State_.OwnMap);
}

TActionOutcome TSession::PressStart() {
  TActionOutcome outcome;
  TStartResult start;
  Input([&] {
    // The fleet as it goes out: nothing else changes the own board meanwhile.
    bool legal = false;
    {
      std::lock_guard<std::mutex> boards(State_.MapLock);
      legal = IsFleetLegal(State_.OwnMap);
    }
    start = Flow_.Start(legal);
  });
  if (start.Refusal != TStartRefusal::None) {
    outcome.Sent = false;
    outcome.Refusal = start.Refusal;
    if (start.Refusal == TStartRefusal::NotFair) outcome.Lines.push_back(Texts::NotFairNoStart());
    Beep();
    return outcome;
  }
  outcome.Lines.push_back(Texts::StartRequested());
  if (start.Held) {
    // Held until the two sides know how they play; it goes out with the
    // decision, and a failure there ends the connection as lost.
    outcome.Lines.push_back(Texts::AwaitingConsent());
    return outcome;
  }
  if (start.Sent != TSendResult::Sent) {
    outcome.Sent = false;
    // A cut message ends the connection, which says so itself.
    if (start.Sent == TSendResult::NotSent) {
      outcome.Lines.push_back(Texts::SendFailed());
      Beep();
    }
    return outcome;
  }
  outcome.Lines.push_back(start.StartsGame ? Texts::GameBegun() : Texts::AwaitingConsent());
  return outcome;
}

TActionOutcome TSession::SendChat(std::string_view typed) {
  TActionOutcome outcome;
  std::string line = State_.PlayerName;
  line += ": ";
  line += typed;
  const TBlock payload = TextPayload(line);
  TSendResult sent = TSendResult::NotSent;
  Input([&] {
    if (Linked()) sent = SendMessage(CommandBlock(Texts::CmdText), &payload);
    if (sent == TSendResult::Sent) {
      TGameEvent said = EventOf(TEventKind::ChatLine);
      said.Own = true;
      said.Line = BlockToText(payload);  // exactly as it went out, cut to one block
      Flow_.Tell(std::move(said));
    }
  });
  if (sent != TSendResult::Sent) {
    outcome.Sent = false;
    if (sent == TSendResult::NotSent) {  // a cut message ends the connection, which says so itself
      outcome.Lines.push_back(Texts::SendFailed());
      Beep();
    }
    return outcome;
  }
  outcome.Lines.push_back(BlockToText(payload));
  return outcome;
}

TActionOutcome TSession::OfferAgain() {
  TActionOutcome outcome;
  TAgainResult again;
  TFlowStatus status;
  Input([&] {
    if (Linked()) again = Flow_.OfferAgain();
    status = Flow_.Status();
  });
  if (!again.Go) {
    outcome.Sent = false;
    return outcome;
  }
  if (again.Sent != TSendResult::Sent) {
    // Not made: the player may offer again.
    outcome.Sent = false;
    outcome.Lines.push_back(Texts::SendFailed());
    Beep();
    return outcome;
  }
  outcome.Lines.push_back(Texts::OfferAgain());
  if (again.StartsRound) {
    outcome.RoundBegun = true;
    outcome.Lines.push_back(Texts::NewRound(status.Score.Own, status.Score.Opponent, status.FiredFirst));
  }
  return outcome;
}

void TSession::Leave() {
  SendExit();
  CloseConnections();
}

TShotOutcome TSession::TakeShot(int x, int y) {
  const TShotOutcome outcome = Fire(x, y);
  if (outcome.Status == TFireStatus::NotYourTurn) Beep();
  return outcome;
}

void TSession::ShowVictory() const {
  if (Hooks_.Victory) Hooks_.Victory();
}

TShotOutcome TSession::Fire(int x, int y) {
  TShotOutcome outcome = TShotOutcome::Ignored;
  Input([&] {
    outcome = Flow_.Fire(x, y);
  });
  // The beeps and the victory dialog outside the lock: the dialog is modal.
  if (outcome.Status == TFireStatus::NotSent) Beep();
  if (outcome.Result.Last) {
    Beep();
    ShowVictory();
  }
  return outcome;
}

bool TSession::TakeChatLine(const std::function<void(const std::string&)>& append) {
  return Mailbox_.Take(append);
}

bool TSession::OwnBoardNeedsRedraw() { return Status().GameStarted && !State_.OwnBoardDrawn.exchange(true); }

// ---- the network thread ---------------------------------------------------------

bool TSession::CarryOut(TStepOutcome step, TReceiveSink& sink, bool& lost) {
  for (;;) {
    if (step.Then == TStepThen::Lost) {
      lost = true;
      Decider_.Decide([&] { EndAsLost(); });
    }
    if (!PostStep(step, sink)) return false;
    if (step.Then != TStepThen::Resume) return step.Then == TStepThen::Done;
    Input([&] {
      step = Flow_.Resume();
    });
  }
}

void TSession::ServerThread(TConnection& connection) {
  // The handshake is read while waiting; the joiner's messages follow it.
  TWireDecoder decoder;
  bool searching = true;
  if (!connection.Closing()) {
    // Every connection that comes is accepted and their greetings are read
    // side by side: the first to greet and name itself in time is the
    // joiner, every other one is closed without a word, and a silent or
    // stray client never holds a real joiner up.
    TBlock name{};
    const int joiner = connection.AwaitJoiner(name);
    if (joiner != NoSocket) {
      Input([&] {
        // A joiner that can play fair is offered it before anything else
        // can go out: the offer is the first block it reads from this host.
        const bool offer = FairPlay_ && NameBlockMarked(name) && fair::Available() && !State_.Disconnected;
        if (offer) {
          Flow_.AwaitMode();
          decoder.AllowFairWords(true);
        }
        connection.Adopt(joiner);
        if (offer && WriteMessage(CommandBlock(Texts::CmdFair), nullptr) != TSendResult::Sent) connection.Break();
      });
      connection.StopListening();  // one joiner per game: a later one is refused at once
      Announcer_.RequestStop();    // the game is no longer on offer
      connection.Post(Texts::PlayerReady());
      connection.Post(name);  // the joiner's name is the next line
      // A joiner that is Velmora too, with fair play off here: it is told.
      if (NameBlockMarked(name) && !(FairPlay_ && fair::Available())) connection.Post(Texts::VelmoraButPlain());
      Input([&] {
        // Told once both lines are in the log, as a player reads them.
        TGameEvent named = EventOf(TEventKind::JoinerNamed);
        named.Line = BlockToText(name);
        Flow_.Tell(std::move(named));
      });
      searching = false;
    }
  }
  if (searching) {
    Announcer_.RequestStop();
    connection.EndGame();
    bool ended = false;
    Input([&] {
      // The listening socket failed for good: say so instead of waiting
      // silently (closed while waiting for a joiner: nothing to say).
      if (!connection.Closing()) ended = Flow_.ConnectionEnded(true);
    });
    if (ended) connection.Post(Texts::ConnectionLost());
    Input([&] {
      Flow_.Tell(EventOf(TEventKind::Closed));
    });
    return;
  }
  ReceiveLoop(connection, decoder);
}

void TSession::ClientThread(TConnection& connection) {
  TWireDecoder decoder;
  Decider_.Decide([&] {
    decoder.AllowFairWords(Flow_.Mode() != TPlayMode::Plain);
    decoder.AllowOfferWords(Flow_.Mode() != TPlayMode::Plain);  // marked: a late offer is heard
  });
  ReceiveLoop(connection, decoder);
}

void TSession::ReceiveLoop(TConnection& connection, TWireDecoder& decoder) {
  TNetworkSink sink(connection, Hooks_);
  bool broken = false;  // the connection ended without EXIT
  for (;;) {
    broken = ReadMessages(connection, decoder, sink);
    bool resumable = false;
    Decider_.Decide([&] {
      resumable = broken && !State_.Disconnected && !connection.Closing() && LinkAgreed_;
    });
    if (!resumable) break;
    // Between two copies of Velmora the game waits for the connection to
    // come back, and goes on where it stood.
    if (!Resume(connection)) break;
    // What was cut off on the old connection is sent again whole.
    TWireDecoder fresh;
    fresh.AllowFairWords(true);
    decoder = fresh;
  }
  connection.EndGame();
  bool lostLine = false;
  Input([&] {
    // The peer vanished without EXIT (or a message of ours went out in
    // part); the local player left: nothing to say.
    if (!connection.Closing()) lostLine = Flow_.ConnectionEnded(broken) && broken;
  });
  if (lostLine) connection.Post(Texts::ConnectionLost());
  Input([&] {
    Flow_.Tell(EventOf(TEventKind::Closed));
  });
  // What the end changes (no other round can be offered) is shown at once.
  if (!connection.Closing()) sink.Wake();
}

bool TSession::ReadMessages(TConnection& connection, TWireDecoder& decoder, TReceiveSink& sink) {
  bool lost = false;
  using TClock = std::chrono::steady_clock;
  constexpr TClock::time_point never = TClock::time_point::max();
  // When the last block came; when the message under way began.
  TClock::time_point heard = TClock::now();
  TClock::time_point messageBegan = never;
  for (;;) {
    bool awaitsWord = false;
    bool fair = false;
    bool gameOn = false;  // between two copies of Velmora, a game is on: each side is heard from
    TClock::time_point bound = never;
    TClock::time_point sent{};
    const bool ended = Decider_.Decide([&] {
      awaitsWord = Flow_.AwaitsHostWord();
      bound = Flow_.NextBound();
      BoundAwaited_ = bound;
      fair = Flow_.Mode() == TPlayMode::Fair;
      gameOn = fair && State_.GameStarted && !State_.Disconnected && !Flow_.Suspended();
      sent = LastSent_;
      return State_.Disconnected || connection.Closing();
    });
    if (ended) return lost;
    // Each bound on the opponent is an input too, decided when the time is
    // up and nothing came: a joiner awaits the host's first word for a
    // while only, then plays the plain game (a Start it held goes out); a
    // fair shot's answer and a fleet owed at the end of a fair round; and,
    // while a fair game is on, a keep-alive to send and the opponent's
    // silence to notice.
    const TClock::time_point keepAlive = gameOn ? sent + Bounds_.KeepAlive : never;
    const TClock::time_point silence = gameOn ? heard + Bounds_.Silence : never;
    TClock::time_point until = std::min({bound, keepAlive, silence});
    if (awaitsWord) until = std::min(until, ModeDeadline_);
    if (until != never) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TClock::now());
      if (!connection.WaitReadable(left)) {
        const TClock::time_point now = TClock::now();
        // Nothing heard for so long: the other program is not there.
        if (now >= silence) return true;
        TStepOutcome step;
        // The time is up for one of them (or an action brought a bound
        // nearer): each is looked at again as it stands now.
        Input([&] {
          if (awaitsWord && Flow_.AwaitsHostWord() && now >= ModeDeadline_) {
            step = Flow_.DecidePlain();
            decoder.AllowFairWords(false);
            return;
          }
          if (gameOn && now >= LastSent_ + Bounds_.KeepAlive) {
            // Neither numbered nor kept: it says only that this side is there.
            if (WriteMessage(CommandBlock(Texts::CmdAlive), nullptr) == TSendResult::Cut) EndAsLost();
          }
          step = Flow_.BoundRanOut();  // decides nothing before its time
        });
        if (!CarryOut(std::move(step), sink, lost)) return lost;
        continue;
      }
    } else if (fair && !connection.WaitReadable(std::chrono::milliseconds::max())) {
      // A message between two copies of Velmora must be whole in time once
      // it has begun: its first byte is waited for without a bound. A nudge
      // (a bound brought nearer) ends that wait: the bounds are looked at again.
      continue;
    }
    TBlock block{};
    if (fair) {
      const TClock::time_point begun = messageBegan != never ? messageBegan : TClock::now();
      if (!connection.ReadBy(block, begun + Bounds_.Whole)) return true;  // cut off, or not whole in time
    } else if (!connection.Read(block)) {
      return true;  // also when it ends between a command and its payload
    }
    heard = TClock::now();
    const TMessage message = decoder.FeedBlock(block);
    // A command waits for its payload: the message is under way since its command.
    messageBegan = decoder.AwaitingPayload() ? (messageBegan != never ? messageBegan : heard) : never;
    // An unknown command is dropped.
    if (message.Command == TCommand::Unknown) continue;
    TStepOutcome step;
    const bool closing = Input([&] {
      if (connection.Closing()) return true;
      // RESUME belongs to a new connection only: one in a running game is
      // dropped, and not counted among the messages applied (the count
      // says which of ours the peer must send again after a break).
      if (message.Command == TCommand::Resume) return false;
      // ALIVE says the opponent is there and nothing more; it is not counted.
      const bool counted = PeerLinked_ && message.Command != TCommand::Alive;
      if (message.Command == TCommand::Link) {
        TakeLink(message.Payload);
      } else {
        step = Flow_.Apply(message);
      }
      if (counted) ++Applied_;
      // The words of fair play are commands only once both sides may send them.
      decoder.AllowFairWords(Flow_.Mode() != TPlayMode::Plain);
      return false;
    });
    if (closing) return lost;
    if (!CarryOut(std::move(step), sink, lost)) return lost;
  }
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
  const int seconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(Bounds_.Resume).count());
  // The keys stay as they are until the connection goes; what the network
  // thread applied changes only on it.
  const resume::TLinkKeys* keys = nullptr;
  std::uint32_t applied = 0;
  Input([&] {
    Flow_.Suspend(true);
    keys = Keys_.get();
    applied = Applied_;
    TGameEvent broken = EventOf(TEventKind::ConnectionBroken);
    broken.Seconds = seconds;
    Flow_.Tell(std::move(broken));
  });
  connection.EndGame();
  const TClock::time_point deadline = TClock::now() + Bounds_.Resume;
  connection.Post(Texts::ConnectionBroken(seconds));  // the post wakes the user interface

  bool resumed = false;
  std::chrono::milliseconds backoff{250};
  if (keys != nullptr && (!Hosting_ || connection.Relisten())) {
    while (!resumed && !connection.Closing() && TClock::now() < deadline) {
      std::uint32_t peerApplied = 0;
      const TAttempt attempt = Hosting_ ? AwaitJoinerBack(connection, deadline, *keys, applied, peerApplied)
                                        : DialHostBack(connection, deadline, *keys, applied, peerApplied);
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
    Input([&] {
      Flow_.Suspend(false);
    });
    return false;
  }
  Input([&] {
    Flow_.Tell(EventOf(TEventKind::ConnectionResumed));
  });
  connection.Post(Texts::ConnectionResumed());
  return true;
}

TSession::TAttempt TSession::AwaitJoinerBack(TConnection& connection, std::chrono::steady_clock::time_point deadline,
                                             const resume::TLinkKeys& keys, std::uint32_t applied,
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
  if (joiner.Key != keys.Peer()) return TAttempt::Failed;
  resume::THostReply reply;
  reply.Challenge = resume::NewChallenge();
  reply.Count = applied;
  reply.Proof = keys.Prove(joiner.Challenge, reply.Challenge, reply.Count);
  if (!SendResume(socket, resume::ReplyPayload(reply), Bounds_.Send)) return TAttempt::Failed;
  TBlock answer{};
  if (!ReadResume(socket, answer, Bounds_.Send, deadline)) return TAttempt::Failed;
  const resume::TJoinerProof proof = resume::DecodeProof(answer);
  if (!keys.Check(proof.Proof, joiner.Challenge, reply.Challenge, proof.Count)) return TAttempt::Failed;
  peerApplied = proof.Count;
  return TAttempt::Proven;
}

TSession::TAttempt TSession::DialHostBack(TConnection& connection, std::chrono::steady_clock::time_point deadline,
                                          const resume::TLinkKeys& keys, std::uint32_t applied,
                                          std::uint32_t& peerApplied) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (!connection.Redial(HostAddress_, HostPort_, std::min(Bounds_.Connect, left))) return TAttempt::Failed;
  const int socket = connection.Candidate();
  resume::TJoinerHello hello;
  hello.Challenge = resume::NewChallenge();
  hello.Key = keys.Public();
  if (!SendResume(socket, resume::HelloPayload(hello), Bounds_.Send)) return TAttempt::Failed;
  TBlock answer{};
  if (!ReadResume(socket, answer, Bounds_.Send, deadline)) return TAttempt::Failed;
  const resume::THostReply reply = resume::DecodeReply(answer);
  // Whoever answers there must prove it is this game's host.
  if (!keys.Check(reply.Proof, hello.Challenge, reply.Challenge, reply.Count)) return TAttempt::Failed;
  resume::TJoinerProof proof;
  proof.Count = applied;
  proof.Proof = keys.Prove(hello.Challenge, reply.Challenge, proof.Count);
  if (!SendResume(socket, resume::ProofPayload(proof), Bounds_.Send)) return TAttempt::Failed;
  peerApplied = reply.Count;
  return TAttempt::Proven;
}

bool TSession::Rejoin(TConnection& connection, std::uint32_t peerApplied) {
  return Input([&] {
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
        connection.Break();
        break;
      }
    }
    return true;
  });
}
