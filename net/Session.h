// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game session: the one copy of the game flow that every kind of player
// uses — the windows, the headless peer, the computer opponent, the tests and
// the benchmarks. It owns the game state, the chat-log mailbox and the
// current connection with its network thread.
//
// The user-interface side (whichever thread plays it: the window's, or a
// headless program's main thread) calls the set-up, the senders and the
// actions below; each returns an outcome that the caller shows. The network
// thread applies what arrives to the state and posts every chat-log line
// through the mailbox, which the user-interface side takes. Whatever must be
// heard or seen goes through the hooks. A host that listens on the LAN
// announces its game there until a joiner is accepted.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Announcer.h"
#include "GameState.h"
#include "GameTypes.h"
#include "Mailbox.h"
#include "Protocol.h"
#include "Socket.h"  // NoSocket

class TConnection;

// A connect to an address that does not answer gives up after this long.
inline constexpr std::chrono::seconds ConnectTimeout{10};

struct TSessionHooks {
  std::function<void()> Beep;     // the system's default beep; any thread
  std::function<void()> Victory;  // the victory dialog, modal; user-interface side
  std::function<void()> Wake;     // run the timer step soon (a line or a shot came); any thread
};

// What became of a shot the player tried to fire.
enum class TShotOutcome {
  Ignored,      // no game yet: both fleets have not been exchanged
  NotYourTurn,  // refused with a beep
  Refused,      // a known cell, or the shot could not be sent: nothing changed
  Miss,
  Hit,
  Sunk,
  Won,          // the last ship cell; the victory hook has run
};

// What an action (Start, a chat line) writes into the chat log, in
// Windows-1251, and whether it went out. A failure has already beeped.
struct TActionOutcome {
  std::vector<std::string> Lines;
  bool Sent = true;
};

class TSession {
 public:
  explicit TSession(TSessionHooks hooks = {});
  ~TSession();
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  // Only while no connection is open.
  void SetHooks(TSessionHooks hooks);

  TGameState State;
  TMailbox Mailbox;
  // The outgoing block; after a send it still holds the last block sent.
  TBlock SendBuffer{};

  // ---- connection set-up ----

  // Listens on the low 16 bits of State.Port and starts the host's thread;
  // the game is announced on the LAN (port and player name) while it waits
  // for a joiner.
  bool StartServer();
  // The same with a socket that already listens (tools and tests); never announced.
  bool ServeListeningSocket(int listenSocket);
  // Hosts for a player on this machine (the computer opponent): listens on
  // 127.0.0.1 alone, on a port the system picks (ListeningPort), and never
  // announces.
  bool StartServerLocal();
  // Connects to State.PeerAddress, sends the greeting and the name, and
  // starts the joiner's thread. True when the name block went out. Blocks
  // for as long as the connect takes (up to ConnectTimeout).
  bool ConnectToServer();
  // The same in steps, for a user interface that stays alive meanwhile:
  // BeginConnect starts the connect (false when the address is no address);
  // ConnectPending tells whether it is still under way; FinishConnect then
  // does the rest (false when the connect failed or the name did not go
  // out). CloseConnections gives up at any point.
  bool BeginConnect();
  bool ConnectPending() const;
  bool FinishConnect();
  // Raises Disconnected, closes the connection and ends its thread.
  void CloseConnections();

  int GameSocket() const;     // NoSocket when none
  int ListenSocket() const;   // NoSocket when none
  std::uint16_t ListeningPort() const;  // the port hosted on; 0 when not hosting
  bool NetworkThreadRunning() const;
  // The game is being announced on the LAN right now; and what the
  // announcer has done since it last started.
  bool Announcing() const { return Announcer_.Active(); }
  TAnnouncer::TStats AnnouncerStats() const { return Announcer_.Stats(); }

  // ---- senders ----

  bool SendText(std::string_view line);  // "TEXT" and the line (cut to 256 bytes)
  bool SendMap(const TGameMap& map);     // "MAP" and the cells, copied under MapLock
  void SendExit();                       // "EXIT"; the outcome is not examined
  bool SendBomb(std::uint8_t x, std::uint8_t y);

  // ---- the game flow ----

  // A new game's window opens: nothing exchanged yet.
  void BeginGame();
  // Generate: a new random fleet on the own board (seeded, for tests and tools).
  void Generate();
  void Generate(std::uint64_t seed);
  // A fleet placed by hand: the own board becomes `fleet`'s cells, as a
  // Generate leaves it (nothing opened on either board). Refused, changing
  // nothing, once the fleet has been sent, when the own board has been hit,
  // or when `fleet` breaks the rules.
  bool PlaceFleet(const TGameMap& fleet);
  // The own board may be edited by hand now: the fleet has not been sent and
  // the board holds a legal fleet (before any Generate it is empty).
  bool FleetEditable() const;
  // Start: the own fleet goes out; the game starts if the opponent's is here.
  TActionOutcome PressStart();
  // A chat line: the player's name, ": " and the typed text (Windows-1251).
  TActionOutcome SendChat(std::string_view typed);
  // Cancel: the opponent is told (EXIT), the connection closes.
  void Leave();
  // A click on the opponent's board at cell (x, y): fires when the game is
  // on and it is the player's turn.
  TShotOutcome TakeShot(int x, int y);
  // The shot itself: sent first, then resolved against the opponent's fleet.
  TShotOutcome Fire(int x, int y);

  // The timer's steps: takes one pending chat-log line (true when it did;
  // the caller beeps), and tells whether the own board needs redrawing
  // after an incoming shot.
  bool TakeChatLine(const std::function<void(const std::string&)>& append);
  bool OwnBoardNeedsRedraw();

  // The beep of this session's player (through the hook).
  void Beep() const;

 private:
  void Wake() const;
  bool SendBlock();
  bool Serve();

  // The network thread.
  void ServerThread(TConnection& connection);
  void ClientThread(TConnection& connection);
  void ReceiveLoop(TConnection& connection, TWireDecoder& decoder);
  void ApplyMap(TConnection& connection, const TBlock& payload);
  void ReceiveBomb(TConnection& connection, std::uint8_t x, std::uint8_t y);

  TSessionHooks Hooks_;
  std::unique_ptr<TConnection> Connection_;
  // Started by StartServer before the network thread, stopped by that thread
  // once a joiner is accepted or hosting ends, and by CloseConnections after
  // the thread has ended: never by two threads at once.
  TAnnouncer Announcer_;
};
