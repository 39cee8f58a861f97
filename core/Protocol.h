// The wire protocol between two copies of the game, as pure functions.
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
//
// A block is a given word when its text (bytes up to the first 0x00) equals
// the word byte for byte. Any other command block is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "GameTypes.h"

static_assert(BlockSize == 256);
static_assert(sizeof(TGameMap::Cells) <= BlockSize);

inline constexpr std::size_t MapPayloadCells = 100;

enum class TCommand { Text, Map, Bomb, Exit, Unknown };

// The text block holding `word` (a command or the greeting).
TBlock CommandBlock(std::string_view word);
TBlock GreetingBlock();                        // "Vlm 1.0"
TBlock NameBlock(std::string_view playerName);  // the joiner's name

// True when the block's text equals `word` byte for byte.
bool BlockIsWord(const TBlock& block, std::string_view word);

// Which command a block in command position holds.
TCommand RecogniseCommand(const TBlock& block);

// Payloads, byte for byte as the senders put them on the wire.
TBlock TextPayload(std::string_view line);
TBlock MapPayload(const TShipBlokState (&cells)[BoardSize][BoardSize]);
TBlock BombPayload(std::uint8_t x, std::uint8_t y);

// A received MAP payload as board cells. Bytes other than 0, 1 and 2 are
// taken as water, so nothing downstream ever sees an unknown cell value.
void DecodeMapPayload(const TBlock& payload, TShipBlokState (&cells)[BoardSize][BoardSize]);

// A received BOMB payload's coordinates, when both lie in 1..10.
bool DecodeBombPayload(const TBlock& payload, int& x, int& y);

// ---- whole games written down as block sequences --------------------------

// One message as it appears in a stream.
struct TMessage {
  TCommand command = TCommand::Unknown;
  std::string text;                     // TEXT: the line
  TShipBlokState cells[BoardSize][BoardSize]{};  // MAP: the fleet
  std::uint8_t x = 0, y = 0;            // BOMB: the raw coordinate bytes
};

// Appends a message's blocks (command, then payload) to a stream.
void AppendMessage(std::vector<TBlock>& stream, const TMessage& message);

// Reads a joiner's stream: the handshake, then messages, dropping unknown
// command blocks exactly as a receiver does. Returns false when the greeting
// is wrong or the stream ends before a handshake block or a payload.
bool ReadJoinerStream(const std::vector<TBlock>& stream, std::string& name,
                      std::vector<TMessage>& messages);

// Reads a stream of messages only (what the host sends).
bool ReadMessageStream(const std::vector<TBlock>& stream, std::size_t start,
                       std::vector<TMessage>& messages);
