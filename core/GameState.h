// The whole shared state of one running copy of the game: both boards, the
// flags, the player's name, address and port, the socket handles, the send
// and receive blocks and the one-slot chat-log mailbox.
//
// Two threads share it: the user-interface thread and the network thread of
// the current connection. The rules:
//  - every flag and both socket handles are atomics;
//  - MapLock guards OwnMap and EnemyMap, held only for the board access itself,
//    never across a send, a mailbox wait or a modal dialog;
//  - a flag that announces a board change is written after the change;
//  - the mailbox (ReceiveBuffer + MessagePending) carries one line at a time,
//    handed over with release/acquire ordering on MessagePending.
//
// Items that a detached network thread may still touch while the process
// exits (the strings, the mutexes) live in storage that is never destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "GameTypes.h"

inline constexpr int NoSocket = -1;  // 0 is a valid descriptor here

extern TGameMap OwnMap;    // the local fleet and the opponent's shots at it
extern TGameMap EnemyMap;  // the opponent's fleet as received, and what is known of it

extern std::atomic<bool> MyTurn;         // the local player may fire now
extern std::atomic<bool> OpponentReady;  // the opponent's fleet has arrived
extern std::atomic<bool> MapSent;        // the own fleet went out (Start pressed)
extern std::atomic<bool> GameStarted;    // both fleets exchanged; shots may be fired
extern std::atomic<bool> OwnBoardDrawn;  // own board drawn since the opponent's last shot
extern std::atomic<bool> MessagePending; // the mailbox holds a line for the chat log
extern std::atomic<bool> Disconnected;   // no connection is active (starts true)

extern std::string& PlayerName;   // Windows-1251
extern std::string& PeerAddress;  // dotted IPv4 text of the host to join
extern std::uint32_t Port;        // sockets use the low 16 bits

extern std::atomic<int> ListenSocket;  // host's listening socket, NoSocket = none
extern std::atomic<int> GameSocket;    // connected socket, NoSocket = none

extern TBlock SendBuffer;     // the outgoing block; keeps the last block sent
extern TBlock ReceiveBuffer;  // the mailbox text (and the last block posted)

extern std::mutex& MapLock;   // guards OwnMap and EnemyMap

// ---- the chat-log mailbox -------------------------------------------------

// Posting side, network thread only: puts one line into the mailbox and
// returns once the user-interface thread has taken it. Waits in steps of at
// most 500 ms, but the taking side wakes it at once.
void PostChatLine(std::string_view text);

// The same with a whole block already in hand (the name block of the
// handshake, a TEXT payload): the block is posted as it is.
void PostChatBlock(const TBlock& block);

// Taking side, user-interface thread (the game window's timer): if a line is
// pending, hands its text to `append`, fills ReceiveBuffer with zeros, clears
// MessagePending (release) and returns true; the caller then beeps. A line
// left by the thread of an older connection is dropped the same way, without
// `append`, and the result is false.
bool TakeChatLine(const std::function<void(const std::string&)>& append);

// ---- hooks the application installs (core shows no windows) ------------

using Hook = void (*)();
void SetBeepHook(Hook hook);     // the system's default beep
void SetVictoryHook(Hook hook);  // show the victory dialog modally
void SetWakeHook(Hook hook);     // bring the game window's next timer run forward
void Beep();
void ShowVictory();
void WakeUserInterface();

// ---- connections and the network threads that serve them ---------------

// Every hosting or joining starts a new connection generation. A network
// thread remembers the generation it was started for and may act on the
// shared state only while that generation is still the current one.
std::uint64_t BeginNewConnection();          // UI thread, when a set-up begins
void BindThreadToConnection(std::uint64_t generation);  // first thing a network thread does
bool ThreadConnectionIsCurrent();            // true on threads that are not network threads

// Serialises the generation test with the state change it guards, so that an
// old network thread never acts on a newer connection.
extern std::mutex& ConnectionLock;

// At program exit: releases every mailbox wait so that no network thread is
// left waiting for a timer that no longer runs.
void ReleaseMailboxWaits();

// Puts every item above back to its initial value (program start). For tests
// and for start-up; no network thread may be running.
void ResetGameState();
