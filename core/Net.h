// Networking: the senders, the connection set-up and the network thread that
// is the only reader of the game connection.
//
// All senders and both set-up operations run on the user-interface thread;
// the network thread (ServerThread on the host, ClientThread on the joiner,
// both ending in ReceiveLoop) applies what arrives to the shared state and
// hands every chat-log line to the user interface through the mailbox.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "GameTypes.h"

// A connect to an address that does not answer gives up after this long.
inline constexpr std::chrono::seconds ConnectTimeout{10};

// ---- senders and disconnection (user-interface thread) --------------------

// Raises Disconnected, then closes the listening and the game socket (waking
// a network thread blocked on either) and sets both handles to NoSocket.
void CloseConnections();

// "TEXT" and the line (cut to 256 bytes). False when not connected or a send failed.
bool SendText(std::string_view line);

// "MAP" and the 100 cells of `map`, copied under MapLock.
bool SendMap(const TGameMap& map);

// "EXIT"; the outcome is not examined.
void SendExit();

// "BOMB" and the payload x, y (written over the command block).
bool SendBomb(std::uint8_t x, std::uint8_t y);

// ---- connection set-up (user-interface thread) ----------------------------

// Listens on the low 16 bits of Port and starts the server thread.
bool StartServer();

// Connects to PeerAddress on Port, sends the greeting and PlayerName, and
// starts the client thread. True when the name block went out.
bool ConnectToServer();

// Dotted IPv4 text to an address in host byte order. Exactly four decimal
// parts 0..255 (leading zeros are decimal); no blanks, signs or host names.
// Invalid text gives false and the address 0.0.0.0.
bool ParseAddress(std::string_view text, std::uint32_t& address);

// Serves a socket that already listens (of any stream family), as StartServer
// does after its listen step: the game takes the socket over as ListenSocket,
// lowers Disconnected and starts the server thread. For tools and tests that
// bring their own listening socket.
bool ServeListeningSocket(int listenSocket);

// ---- the network thread (one per connection, never joined) ----------------

// The connection generation and the sockets a network thread was started
// with. The thread works on these only and closes only these.
struct TConnection;

// Host: accepts joiners until one greets correctly, announces it in the chat
// log, then runs ReceiveLoop.
void ServerThread(std::shared_ptr<TConnection> connection);

// Joiner: runs ReceiveLoop.
void ClientThread(std::shared_ptr<TConnection> connection);

// Reads and applies messages until EXIT, the end of the connection or
// Disconnected; then cleans up.
void ReceiveLoop(TConnection& connection);

// ---- the end of the program ------------------------------------------------

// Number of network threads that have not yet returned.
int LiveNetworkThreads();

// Waits up to `timeout` for every network thread to return; true if they did.
bool WaitForNetworkThreads(std::chrono::milliseconds timeout);

// At program exit: CloseConnections, release every mailbox wait, and give
// the network threads a bounded time to return.
void ShutdownNetwork();
