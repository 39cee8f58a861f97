// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game session: the one copy of the game flow that every kind of player
// uses — the windows, the headless peer, the computer opponent, the tests and
// the benchmarks. It owns the game state, the chat-log mailbox and the
// current connection with its network thread.
//
// The session decides the game: its set-up gives the turn (the host fires
// first), its actions apply the rules, and its queries say what the game is
// at (may the player fire, has the game ended and how). Callers show the
// outcomes and never decide a rule: the game state stays readable for
// drawing (the boards under MapLock), but only the session changes it.
//
// One decider (TGameFlow) changes the game, on one thread of the session's
// (TDecider), one input at a time: the player's actions (whichever thread
// plays: the window's, or a headless program's), each message the
// connection's thread reads and decodes, each bound that runs out, and the
// resume. Those threads only hand their inputs in and wait for the answer.
// An input is decided whole, its send included, so nothing is decided
// ahead of a send and nothing is taken back: a shot that cannot go out was
// never fired. After each input the session publishes what the game is at
// (the answers to the queries below) and then hands the input's events to
// the listener; the chat-log lines a step asks for go through the mailbox
// on the connection's thread. Whatever must be heard or seen goes through
// the hooks. A host that listens on the LAN announces its game there until
// a joiner is accepted.
//
// Every change of the game is also told, as a typed event, to one listener
// (GameEvents.h), in the order it happened: that is how a caller learns
// what happened, never by looking at flags or boards. The sends are the
// session's own: the only way to send is an action, which the flow checks
// first (no new fleet after Start, no second Start, no illegal fleet, no
// shot off the board or at a known cell).
//
// A message goes out whole or the connection ends: when a send fails after
// part of a message left, the receiver would read a later block in its
// place, so the connection is closed as lost on both sides.
//
// Two copies of Velmora play fair (GameFlow.h, FairPlay.h): neither fleet
// crosses the wire before the end. They find each other without a copy
// that speaks only the original protocol noticing: the joiner marks its name block
// past the name's end, and only a host that reads the mark answers with
// anything new. Both threads then send (the network thread answers shots
// and reveals), one whole message at a time.
//
// Two such copies also outlive a broken connection (ResumeLink.h). Once
// fair play is agreed each side sends LINK before its next message (its
// commitment at Start, or a chat line); from then on every message it
// sends is numbered and kept, and every message it applies of the other's
// is counted. When the connection breaks (a reset, the kernel's keep-alive
// or user time-out, a send that failed) the game is kept for Bounds().Resume:
// the host listens again on its port for this game's joiner only, the
// joiner dials again, backing off, and the two prove the secret agreed
// through LINK. Each then tells how many of the other's messages it
// applied, and sends again, in order, every kept message past that count:
// nothing is lost or applied twice. Meanwhile the player may chat (the line
// waits with the rest) and leave, but not fire or offer another round. When
// the time runs out the connection ends as lost, as any connection ends
// with a copy that speaks only the original protocol.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Announcer.h"
#include "Connection.h"
#include "Decider.h"
#include "GameEvents.h"
#include "GameFlow.h"
#include "GameState.h"
#include "GameTypes.h"
#include "Mailbox.h"
#include "Protocol.h"
#include "ResumeLink.h"
#include "Socket.h"  // NoSocket

// What a connection driven by its caller sends through (the tests, the fuzz
// target): no socket, no thread.
class TTransport {
 public:
  virtual ~TTransport() = default;
  // One whole block, or NotSent (nothing of it), or Cut (part of it).
  virtual TSendResult Send(const TBlock& block) = 0;
};

struct TSessionHooks {
  std::function<void()> Beep;     // the system's default beep; any thread
  std::function<void()> Victory;  // the victory dialog, modal; user-interface side
  std::function<void()> Wake;     // run the timer step soon (a line or a shot came); any thread
};

// What an action (Start, a chat line) writes into the chat log, in
// Windows-1251, and whether it went out. A failure has already beeped.
struct TActionOutcome {
  std::vector<std::string> Lines;
  bool Sent = true;
  // Start only: refused by the flow before anything went out (no line).
  TStartRefusal Refusal = TStartRefusal::None;
  // "Ещё раз" only: the opponent had offered, so the new round began with
  // this press (its event follows).
  bool RoundBegun = false;
};

class TSession {
 public:
  explicit TSession(TSessionHooks hooks = {}, TNetBounds bounds = {});
  ~TSession();
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  // Only while no connection is open.
  void SetHooks(TSessionHooks hooks);
  // The one listener of the game's events; only while no connection is open.
  // It is called on the deciding thread, one call at a time, in the order
  // the events happened; it must not call or wait on the session.
  // An action's events are handed out before the action returns.
  void SetEventListener(TGameEventListener listener);
  // The bounds of the waits on the peer; the next set-up uses them.
  void SetBounds(TNetBounds bounds) { Bounds_ = bounds; }
  // Whether the next set-ups offer fair play to another copy of Velmora
  // (on by default; off, the session speaks only the original protocol).
  void SetFairPlay(bool offer) { FairPlay_ = offer; }
  bool FairPlayOffered() const { return FairPlay_; }
  // «Только честная игра»: the next set-ups start only a fair game (Start is
  // refused in the plain one, with a line; chat and leaving stay).
  void SetFairOnly(bool fairOnly) { FairOnly_ = fairOnly; }
  bool FairOnly() const { return FairOnly_; }
  // How this connection plays: the plain game, fair, or not known yet.
  TPlayMode PlayMode() const { return Status().Mode; }
  const TNetBounds& Bounds() const { return Bounds_; }

  // The set-up's input, written by the caller before a set-up (a connection
  // takes its own copy of the name): the player's name in Windows-1251, the
  // dotted IPv4 address of the host to join, and the port (the low 16 bits
  // are used).
  void SetPlayerName(std::string name) { State_.PlayerName = std::move(name); }
  void SetPeerAddress(std::string address) { State_.PeerAddress = std::move(address); }
  void SetPort(std::uint32_t port) { State_.Port = port; }
  const std::string& PlayerName() const { return State_.PlayerName; }
  const std::string& PeerAddress() const { return State_.PeerAddress; }
  std::uint32_t Port() const { return State_.Port; }

  // The boards, for drawing and for what a player may know: read them
  // under MapLock(), held only for the reading. Only the decider writes them.
  const TGameMap& OwnMap() const { return State_.OwnMap; }
  const TGameMap& EnemyMap() const { return State_.EnemyMap; }
  std::mutex& MapLock() const { return State_.MapLock; }

  // A chat-log line posted by the network side waits to be taken.
  bool LinePending() const { return Mailbox_.Pending(); }
  // The last block handed to the transport (the chat line as it went out).
  TBlock LastBlockSent() const;

  // ---- connection set-up ----

  // Every set-up that succeeds begins a new game: nothing exchanged, the
  // host has the turn, the joiner has not.

  // Listens on the low 16 bits of Port() and starts the host's thread;
  // the game is announced on the LAN (port and player name) while it waits
  // for a joiner.
  bool StartServer();
  // The same with a socket that already listens (tools and tests); never announced.
  bool ServeListeningSocket(int listenSocket);
  // Hosts for a player on this machine (the computer opponent): listens on
  // 127.0.0.1 alone, on a port the system picks (ListeningPort), and never
  // announces.
  bool StartServerLocal();
  // Connects to PeerAddress(), sends the greeting and the name, and
  // starts the joiner's thread. True when the name block went out. Blocks
  // for as long as the connect takes (up to the connect bound).
  bool ConnectToServer();
  // The same over a stream socket that is already connected (tools and
  // tests): the greeting, the name and the joiner's thread.
  bool JoinOverSocket(int connectedSocket);
  // The same in steps, for a user interface that stays alive meanwhile:
  // BeginConnect starts the connect (false when the address is no address);
  // `done` runs once it is no longer under way (on the connecting thread:
  // it only hands the news to the caller's own thread); ConnectPending
  // tells whether it is still under way; FinishConnect then does the rest
  // (false when the connect failed or the name did not go out).
  // CloseConnections gives up at any point.
  bool BeginConnect(std::function<void()> done = {});
  // Waits until the connect under way has ended (at once when it has).
  void EndConnect();
  bool ConnectPending() const;
  bool FinishConnect();
  // Raises Disconnected, closes the connection and ends its thread.
  void CloseConnections();

  // ---- a connection its caller drives ----

  // A new game, as a set-up begins one (the host fires first), whose
  // messages go out through `transport` and come in through Deliver, on
  // the caller's thread: the very actions and receive step of a real
  // connection, without a socket or a thread. `transport` stays in use
  // until the connection ends (a cut message, the opponent's EXIT) or
  // CloseConnections.
  // With `fair`, the two sides find out as over a socket: the joiner
  // awaits the host's word, and the host offers fair play at once.
  void DriveOver(TTransport& transport, bool host, bool fair = false);
  // One received message through the receive step, its lines to `sink`.
  // False when the connection has ended (the opponent left) or none is driven.
  bool Deliver(const TMessage& message, TReceiveSink& sink);

  // A game socket is open (a joiner accepted, or the host reached); a
  // listening socket is open (hosting).
  bool GameSocketOpen() const { return GameSocket() != NoSocket; }
  bool Listening() const { return ListenSocket() != NoSocket; }
  std::uint16_t ListeningPort() const;  // the port hosted on; 0 when not hosting
  bool NetworkThreadRunning() const;
  // The game is being announced on the LAN right now; and what the
  // announcer has done since it last started.
  bool Announcing() const { return Announcer_.Active(); }
  TAnnouncer::TStats AnnouncerStats() const { return Announcer_.Stats(); }

  // ---- what the game is at (any thread) ----

  // Everything below, as the decider left it after its last input.
  TFlowStatus Status() const;

  // The player may fire now: the game has started, it is the player's turn,
  // the game has not ended and the connection is up.
  bool MayFire() const { return Status().MayFire; }
  // Whether the game has ended, and how.
  TGameEnd GameEnd() const { return Status().End; }
  // Both fleets have been exchanged.
  bool GameStarted() const { return Status().GameStarted; }
  // Another round: the player may offer one now (the game has a winner,
  // the connection is up, no offer of the player's is out); the opponent's
  // offer waits for the player's; the player's waits for the opponent's.
  bool MayOfferAgain() const { return Status().MayOfferAgain; }
  bool OpponentOffersAgain() const { return Status().OpponentOffersAgain; }
  bool OfferedAgain() const { return Status().OfferedAgain; }
  // The round of this connection, 1 at its first game; it changes when a
  // new round begins (boards cleared, nothing exchanged, the last round's
  // loser has the turn). The score counts the rounds won on each side.
  int Round() const { return Status().Round; }
  TScore Score() const { return Status().Score; }
  // The opponent's fleet is here.
  bool OpponentReady() const { return Status().OpponentReady; }
  // A joiner is accepted (or the host reached) and the connection has not
  // ended (a broken one that the game waits for counts). User-interface side.
  bool Connected() const { return !Status().Disconnected && Linked(); }
  // The connection broke and the game waits for it to come back.
  bool Suspended() const { return Status().Suspended; }
  // A host that waits for its joiner: listening, nobody accepted yet.
  // User-interface side.
  bool AwaitsJoiner() const;
  // A break now would be waited out: both sides' LINK went through.
  bool Resumable() const;
  // Nothing more can come: no connection is active or being set up, no
  // network thread runs, and every line it posted has been taken (also true
  // before the first set-up). User-interface side.
  bool ConnectionEnded() const {
    return Status().Disconnected && !NetworkThreadRunning() && !Mailbox_.Pending();
  }

  // ---- senders that cannot change the game ----
  // A sender whose message went out in part ends the connection (see above).

  bool SendText(std::string_view line);  // "TEXT" and the line (cut to 256 bytes)
  void SendExit();                       // "EXIT"; the outcome is not examined

  // ---- the game flow ----

  // A new game is set up (before hosting or joining), or its window opens.
  // Without a connection it clears what an earlier game left: both boards,
  // fleets and shots, and the game's flags. Once a set-up has begun the
  // game this does nothing.
  void BeginGame();
  // Generate: a new random fleet on the own board (seeded, for tests and
  // tools). Refused (false, nothing changes) once Start has been pressed.
  bool Generate();
  bool Generate(std::uint64_t seed);
  // A fleet placed by hand: the own board becomes `fleet`'s cells, as a
  // Generate leaves it (nothing opened on either board). Refused, changing
  // nothing, once Start has been pressed, when the own board has been hit,
  // or when `fleet` breaks the rules.
  bool PlaceFleet(const TGameMap& fleet);
  // The own board may be edited by hand now: the fleet has not been sent and
  // the board holds a legal fleet (before any Generate it is empty).
  bool FleetEditable() const;
  // Start: the own fleet goes out; the game starts if the opponent's is here.
  // When it went out in part the connection is lost: no line of its own,
  // the loss is reported by the network thread. Refused (Refusal, Sent
  // false, no line, a beep) a second time, and when the own board holds no
  // legal fleet; refused with a line that says why in a game that is not
  // fair when only a fair one may start.
  TActionOutcome PressStart();
  // A chat line: the player's name, ": " and the typed text (Windows-1251).
  TActionOutcome SendChat(std::string_view typed);
  // "Ещё раз": offers another round (AGAIN). When the opponent has offered
  // already, the new round begins here and now, and its first line tells
  // the score. Nothing happens (Sent false, no line) when no offer may be
  // made (see MayOfferAgain).
  TActionOutcome OfferAgain();
  // Cancel: the opponent is told (EXIT), the connection closes.
  void Leave();
  // A click on the opponent's board at cell (x, y): Fire, with a beep when
  // it is not the player's turn.
  TShotOutcome TakeShot(int x, int y);
  // The shot: fired only when the game is on and it is the player's turn
  // (Ignored, NotYourTurn otherwise) at a cell on the board not known yet
  // (Refused otherwise); sent first, then resolved against the opponent's
  // fleet. The victory hook runs on the last ship cell. When nothing went
  // out, it beeps and gives NotSent (the caller writes "Ошибка
  // передачи..."); Cut when it went out in part.
  TShotOutcome Fire(int x, int y);

  // The timer's steps: takes one pending chat-log line (true when it did;
  // the caller beeps), and tells whether the own board needs redrawing
  // after an incoming shot.
  bool TakeChatLine(const std::function<void(const std::string&)>& append);
  bool OwnBoardNeedsRedraw();

  // The beep of this session's player (through the hook).
  void Beep() const;
  // The victory hook, for a win that the defender's answer brought (an
  // OwnShot event with Answered and End Won): user-interface side.
  void ShowVictory() const;

 protected:
  // A test or the fuzz target that sets a position up directly (a board
  // with hits taken, a turn) reaches the state through a subclass of its
  // own; the program never does.
  TGameState& StateForSetUp() { return State_; }
  // The sockets themselves, for tests that break, fill or inspect them.
  int GameSocket() const;     // NoSocket when none
  int ListenSocket() const;   // NoSocket when none

 private:
  // The decider's way to the wire.
  class TFlowOut final : public TMessageSender {
   public:
    explicit TFlowOut(TSession& session) : Session_(session) {}
    TSendResult Send(const TOutgoing& message) override;

   private:
    TSession& Session_;
  };

  // Everything from here to the network thread's part runs on the deciding thread.

  // One message: the command block, then its payload if any, numbered and
  // kept once the resume link is up. Cut ends the connection as lost.
  TSendResult SendMessage(const TBlock& command, const TBlock* payload);
  // The bare write of one message on the transport: no numbering, nothing ended.
  TSendResult WriteMessage(const TBlock& command, const TBlock* payload);
  // A new game on the connection being set up, with this session's bounds
  // on the opponent and its «Только честная игра».
  void ConnectFlow(bool host);
  // The connection ends as lost: a socket's end is read by the network
  // thread; a driven one ends once the input is decided.
  void EndAsLost();
  // The end of every input: a driven connection cut meanwhile ends, what
  // the game is at is published, and the input's events are handed out.
  void Finish();
  // One input of the game, run on the deciding thread and ended by Finish;
  // its answer is the input's own.
  template <class F>
  auto Input(F&& decide) {
    return Decider_.Decide([&] {
      if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        decide();
        Finish();
      } else {
        auto answer = decide();
        Finish();
        return answer;
      }
    });
  }
  bool Serve();
  std::unique_ptr<TConnection> NewConnection();
  bool Linked() const;  // a game socket, or a driven connection
  // A driven connection ends: `broken` when without EXIT.
  void EndDriven(bool broken);

  // The network thread.
  void ServerThread(TConnection& connection);
  void ClientThread(TConnection& connection);
  void ReceiveLoop(TConnection& connection, TWireDecoder& decoder);
  // Reads and applies messages until the connection ends; true when it
  // broke (ended without EXIT, or a message the peer waits for did not go out).
  bool ReadMessages(TConnection& connection, TWireDecoder& decoder, TReceiveSink& sink);
  // Posts a step's lines outside the lock and carries on with the steps
  // that follow it; false when the receive loop ends (`lost`: a send failed).
  bool CarryOut(TStepOutcome step, TReceiveSink& sink, bool& lost);

  // ---- resuming (network thread, but for the sends) ----
  // Forgets the last connection's link: no LINK, nothing kept or counted.
  void ForgetLink();
  // Fair play agreed: our LINK goes out before our next message, and what
  // follows it is numbered.
  TSendResult SendLink();
  // The peer's LINK: the secret is agreed, its later messages are counted,
  // and, once ours is out too, a break can be waited out.
  void TakeLink(const TBlock& payload);
  bool ResumeReachable() const;
  // Keeps the game through a break; true when it goes on on a new
  // connection, false when the time ran out or the player left.
  bool Resume(TConnection& connection);
  // One attempt of each side: the candidate connection proven, and how
  // many of our messages the peer applied.
  enum class TAttempt { Proven, Failed, GiveUp };
  TAttempt AwaitJoinerBack(TConnection& connection, std::chrono::steady_clock::time_point deadline,
                           const resume::TLinkKeys& keys, std::uint32_t applied, std::uint32_t& peerApplied);
  TAttempt DialHostBack(TConnection& connection, std::chrono::steady_clock::time_point deadline,
                        const resume::TLinkKeys& keys, std::uint32_t applied, std::uint32_t& peerApplied);
  // The candidate becomes the game socket and gets every kept message past
  // `peerApplied`; false when the count cannot be (nothing changes then).
  bool Rejoin(TConnection& connection, std::uint32_t peerApplied);

  TSessionHooks Hooks_;
  TNetBounds Bounds_;
  // The game: its flags are written only by the decider, its boards under
  // MapLock; callers read the queries and the board accessors above.
  TGameState State_;
  bool FairPlay_ = true;
  bool FairOnly_ = false;
  // The chat-log mailbox the network side posts into and TakeChatLine takes from.
  TMailbox Mailbox_;
  // The outgoing block; after a send it still holds the last block sent.
  TBlock SendBuffer_{};
  // The thread that decides the game: every input runs there, one at a
  // time, and so does every message that goes out.
  mutable TDecider Decider_;
  // Joiner: when the host's first word is no longer awaited.
  std::chrono::steady_clock::time_point ModeDeadline_{};
  // When a message last went out whole (deciding thread): a keep-alive
  // follows after Bounds_.KeepAlive of nothing.
  std::chrono::steady_clock::time_point LastSent_{};
  // The decider's next bound as the network thread last took it (deciding thread).
  std::chrono::steady_clock::time_point BoundAwaited_ = std::chrono::steady_clock::time_point::max();
  TEventLog Events_;
  TFlowOut Out_{*this};
  TGameFlow Flow_{State_, Events_, Out_};
  // What the game is at, as last published (under StatusLock_, held only to copy).
  mutable std::mutex StatusLock_;
  TFlowStatus Published_{};
  bool PublishedResumable_ = false;
  bool DrivenLost_ = false;  // a driven connection was cut during the input
  std::unique_ptr<TConnection> Connection_;
  TTransport* Transport_ = nullptr;  // a driven connection (DriveOver); then Connection_ is empty
  bool Hosting_ = false;             // the set-up was a host's

  // The resume link (see the top), all on the deciding thread: our LINK is out and
  // what we send is kept, numbered from FirstKept_; the peer's LINK came
  // and the network thread counts what it applied of the peer's.
  struct TKept {
    TBlock Command{};
    TBlock Payload{};
    bool HasPayload = false;
  };
  static constexpr std::size_t MaxKept = 4096;  // 2 MiB
  bool LinkSent_ = false;
  std::deque<TKept> Kept_;
  std::uint32_t FirstKept_ = 1;
  std::uint32_t Numbered_ = 0;
  std::unique_ptr<resume::TLinkKeys> Keys_;
  bool PeerLinked_ = false;  // the peer's LINK came: its messages are counted
  bool LinkAgreed_ = false;  // both LINKs: resumable
  std::uint32_t Applied_ = 0;
  // The joiner's way back to the host: its address and port.
  std::uint32_t HostAddress_ = 0;
  std::uint16_t HostPort_ = 0;
  // Started by StartServer before the network thread and stopped (joined)
  // by CloseConnections; the network thread only asks it to stop
  // (RequestStop) once a joiner is accepted or hosting ends.
  TAnnouncer Announcer_;
};
