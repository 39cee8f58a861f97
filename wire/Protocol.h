// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The wire protocol between two copies of the game: the one encoder and the
// one decoder, as pure functions that tests and the fuzzer call without a
// socket.
//
// Everything on the connection is a block of exactly 256 bytes, both ways;
// no length prefix, checksum or acknowledgement.
//
//   handshake (joiner -> host, once):  text "Vlm 1.0", then text <joiner's name>
//   messages (both ways, afterwards):  a command block, then its payload if any
//
//   command  payload
//   "TEXT"   text block: one chat line "<name>: <typed text>", Windows-1251
//   "MAP"    bytes 0..99: the sender's OwnMap.Cells, byte (x-1)*10+(y-1) =
//            cell (x, y), values 0 water / 1 ship / 2 hit; bytes 100..255: 0
//   "BOMB"   byte 0: x, byte 1: y (1..10); bytes 2..255 are ignored. A sender
//            writes x and y over its "BOMB" block, so bytes 2..3 are 'M' 'B'
//   "EXIT"   none
//   "AGAIN"  none: after a game with a winner, another round on this
//            connection; the round begins once both sides have sent it
//
// A block is a given word when its text (bytes up to the first 0x00) equals
// the word byte for byte. Any other command block is dropped.
//
// Between two copies of Velmora only (fair play, FairPlay.h), never sent to
// a copy that has not shown it knows them:
//
//   the joiner's name block may carry a mark in bytes 244..255 ("VelmoraFair1"),
//   after the name's terminating 0x00, which a reader of the text never reaches
//   "FAIR"   none: host -> marked joiner, its first block: fair play offered;
//            joiner -> host: accepted
//   "PLAIN"  none: joiner -> host: the offer came after the joiner had begun
//            the plain game; declined
//   "COMMIT" bytes 0..31: the commitment to the sender's fleet (in place of MAP)
//   "ANSWER" the defender's answer to the last BOMB: byte 0 x, byte 1 y,
//            byte 2 0 miss / 1 hit / 2 sunk, byte 3 1 when the last ship sank,
//            byte 4 n, bytes 5..(4+2n) the sunk ship's cells as x, y pairs
//   "REVEAL" bytes 0..99: the sender's fleet as MAP lays it out (0 / 1),
//            bytes 100..115: the salt of its commitment
//
// Resuming a broken game, once fair play is agreed (Session.h):
//
//   "LINK"   bytes 0..31: the sender's key-exchange public key (X25519), sent
//            by each side right after fair play is agreed. The two keys give
//            each side the same two secret keys, one per direction. Every
//            message a side sends after its LINK is numbered 1, 2, ...
//   "RESUME" on a new connection to the host, in place of the greeting:
//            joiner -> host: bytes 0..15 the joiner's challenge, 16..47 its
//                            LINK public key
//            host -> joiner: bytes 0..15 the host's challenge, 16..47 the
//                            host's proof, 48..51 how many of the joiner's
//                            numbered messages it has applied (little-endian)
//            joiner -> host: bytes 0..31 the joiner's proof, 32..35 how many
//                            of the host's it has applied
//            A proof is the keyed hash (HMAC-SHA-512-256) with the sender's
//            direction key over its role, both challenges and its count.
//            Then each side sends again, in order, every numbered message
//            past the count it was told, and the game goes on.
//
// A live but silent opponent, once fair play is agreed:
//
//   "ALIVE"  none: sent by a side that has sent nothing for 15 s while a
//            game is on (from the start of a round until the next begins);
//            neither numbered nor counted. A side that hears nothing for
//            40 s, or whose message is not whole 30 s after it began, takes
//            the connection as broken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "GameTypes.h"

static_assert(BlockSize == 256);
static_assert(sizeof(TGameMap::Cells) <= BlockSize);

inline constexpr std::size_t MapPayloadCells = 100;

// ---- encoding: every block as it goes on the wire --------------------------

TBlock CommandBlock(std::string_view word);    // "TEXT", "MAP", "BOMB", "EXIT", "AGAIN"
TBlock GreetingBlock();                        // "Vlm 1.0"
TBlock NameBlock(std::string_view playerName);  // the joiner's name
TBlock TextPayload(std::string_view line);     // cut to 256 bytes
TBlock MapPayload(const TShipBlokState (&cells)[BoardSize][BoardSize]);
TBlock BombPayload(std::uint8_t x, std::uint8_t y);

// A payload that carries `bytes` at its start, the rest zero (a commitment,
// a public key); and those bytes read back.
template <std::size_t N>
TBlock LeadingBytesPayload(const std::array<std::uint8_t, N>& bytes) {
  static_assert(N <= BlockSize);
  TBlock block{};
  std::memcpy(block.data(), bytes.data(), N);
  return block;
}
template <std::size_t N>
std::array<std::uint8_t, N> LeadingBytes(const TBlock& payload) {
  static_assert(N <= BlockSize);
  std::array<std::uint8_t, N> bytes{};
  std::memcpy(bytes.data(), payload.data(), N);
  return bytes;
}

// The joiner's name block with the mark of a copy that can play fair. A name
// too long to leave room for the mark goes out unmarked.
inline constexpr std::size_t NameMarkOffset = 244;
TBlock MarkedNameBlock(std::string_view playerName);
// The name block carries the mark after the name's end.
bool NameBlockMarked(const TBlock& block);

// ---- decoding ----------------------------------------------------------------

// True when the block's text equals `word` byte for byte.
bool BlockIsWord(const TBlock& block, std::string_view word);

enum class TCommand {
  Greeting,     // handshake: the greeting was right
  BadGreeting,  // handshake: anything else where the greeting should be
  Name,         // handshake: the joiner's name (payload)
  Text,         // payload: the chat line
  Map,          // payload: the fleet
  Bomb,         // payload: bytes 0 and 1 are the cell
  Exit,
  Again,
  // Between two copies of Velmora (see above); yielded only by a decoder
  // told that the peer may send them.
  Fair,
  Plain,
  Commit,       // payload: the commitment
  Answer,       // payload: the answer
  Reveal,       // payload: fleet and salt
  Link,         // payload: the key-exchange public key
  Resume,       // payload: a step of the resume exchange
  Alive,        // no payload: the sender is there
  Unknown,      // a command block with any other text (never yielded)
};

// Which command a block in command position holds (Text, Map, Bomb, Exit, Again or Unknown).
TCommand RecogniseCommand(const TBlock& block);

// What became of one block (or one message) handed to the transport.
enum class TSendResult {
  Sent,     // every byte went out
  NotSent,  // not one byte went out: the stream is as it was
  Cut,      // some bytes went out, not all: the stream cannot be trusted any more
};

// One whole message, as the receiver acts on it.
struct TMessage {
  TCommand Command = TCommand::Unknown;
  TBlock Payload{};  // Name, Text, Map, Bomb: the payload block as received
};

// A received MAP payload as board cells. Bytes other than 0, 1 and 2 are
// taken as water, so nothing downstream ever sees an unknown cell value.
void DecodeMapPayload(const TBlock& payload, TShipBlokState (&cells)[BoardSize][BoardSize]);

// A received BOMB payload's coordinates, when both lie in 1..10.
bool DecodeBombPayload(const TBlock& payload, int& x, int& y);

// Turns the bytes of one direction of a connection into whole messages. The
// host's side of a connection starts in the handshake (greeting, then name);
// the joiner's side, and a host's once the joiner is accepted, start with
// messages. Unknown commands are dropped here; a command whose payload has
// not arrived yet waits for it. After a BadGreeting nothing more is yielded.
class TWireDecoder {
 public:
  enum class TPhase { Greeting, Name, Messages, Refused };
  explicit TWireDecoder(TPhase phase = TPhase::Messages) : Phase_(phase) {}

  // One whole block: the message it completes, if any (Command Unknown when none).
  TMessage FeedBlock(const TBlock& block);

  // Any number of bytes: appends every message they complete. Bytes of a
  // block not yet whole are kept for the next call.
  void Feed(const std::uint8_t* data, std::size_t size, std::vector<TMessage>& messages);

  TPhase Phase() const { return Phase_; }
  // Whether the words of fair play are commands (between two copies of
  // Velmora) or unknown ones, dropped as the plain game drops them.
  // Changed only between messages.
  void AllowFairWords(bool allow) { FairWords_ = allow; }
  bool FairWordsAllowed() const { return FairWords_; }
  // FAIR and PLAIN alone (no payload, so nothing else is read otherwise):
  // a joiner that marked its name hears a late offer.
  void AllowOfferWords(bool allow) { OfferWords_ = allow; }
  // True between a command block and its payload.
  bool AwaitingPayload() const { return Pending_ != TCommand::Unknown; }

 private:
  // The command that `block` (BlockSize bytes) completes, Unknown when none.
  TCommand Step(const std::uint8_t* block);

  TPhase Phase_;
  bool FairWords_ = false;
  bool OfferWords_ = false;
  TCommand Pending_ = TCommand::Unknown;
  TBlock Partial_{};
  std::size_t PartialSize_ = 0;
};
