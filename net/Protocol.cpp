// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Encoding and decoding the blocks of the wire protocol.
#include "Protocol.h"

#include <algorithm>
#include <cstring>

#include "TextBlock.h"
#include "Texts.h"

// Builds the blocks that go out and interprets those that come in. Words, names and chat lines
// become blocks through TextToBlock, while a board or a shot is laid over the block of its own
// command. Incoming bytes pass through Feed, which gathers them into whole blocks for FeedBlock;
// that expects a greeting, then a name, then commands, and holds a command with a payload back
// until the next block completes it.
TBlock CommandBlock(std::string_view word) { return TextToBlock(word); }
TBlock GreetingBlock() { return TextToBlock(Texts::Greeting); }
TBlock NameBlock(std::string_view playerName) { return TextToBlock(playerName); }
TBlock TextPayload(std::string_view line) { return TextToBlock(line); }

TBlock MapPayload(const TShipBlokState (&cells)[BoardSize][BoardSize]) {
  // The cells over the "MAP" block just sent: bytes 100..255 keep its zeros.
  TBlock block = CommandBlock(Texts::CmdMap);
  // Copies raw bytes, so each cell must stay one byte wide; cells[3][7] lands in byte 37, where
  // DecodeMapPayload looks for it.
  std::memcpy(block.data(), cells, MapPayloadCells);
  return block;
}

TBlock BombPayload(std::uint8_t x, std::uint8_t y) {
  // x and y over the "BOMB" block just sent: bytes 2 and 3 keep 'M' and 'B'.
  TBlock block = CommandBlock(Texts::CmdBomb);
  block[0] = x;
  block[1] = y;
  return block;
}

// A bare prefix is not enough: "MAPS" fails against "MAP" because byte 3 is not zero. Bytes after
// that zero are ignored.
bool BlockIsWord(const TBlock& block, std::string_view word) {
  if (word.size() > BlockSize) return false;
  if (std::memcmp(block.data(), word.data(), word.size()) != 0) return false;
  // Same length: the text ends right after the word (or the block is full).
  return word.size() == BlockSize || block[word.size()] == 0;
}

TCommand RecogniseCommand(const TBlock& block) {
  if (BlockIsWord(block, Texts::CmdText)) return TCommand::Text;
  if (BlockIsWord(block, Texts::CmdMap)) return TCommand::Map;
  if (BlockIsWord(block, Texts::CmdBomb)) return TCommand::Bomb;
  if (BlockIsWord(block, Texts::CmdExit)) return TCommand::Exit;
  return TCommand::Unknown;
}

void DecodeMapPayload(const TBlock& payload, TShipBlokState (&cells)[BoardSize][BoardSize]) {
  for (std::size_t i = 0; i < MapPayloadCells; ++i) {
    const std::uint8_t v = payload[i];
    // Any other byte from the peer becomes sbsNone, so no undefined state reaches the board.
    cells[i / BoardSize][i % BoardSize] =
        (v == sbsYes || v == sbsDead) ? static_cast<TShipBlokState>(v) : sbsNone;
  }
}

// x and y are filled in even when the result is false, so check it before using them as indexes.
bool DecodeBombPayload(const TBlock& payload, int& x, int& y) {
  x = payload[0];
  y = payload[1];
  return OnBoard(x, y);
}

TMessage TWireDecoder::FeedBlock(const TBlock& block) {
  TMessage message;
  switch (Phase_) {
    case TPhase::Greeting:
      if (BlockIsWord(block, Texts::Greeting)) {
        Phase_ = TPhase::Name;
        message.Command = TCommand::Greeting;
      } else {
        Phase_ = TPhase::Refused;
        message.Command = TCommand::BadGreeting;
      }
      return message;
    case TPhase::Name:
      Phase_ = TPhase::Messages;
      message.Command = TCommand::Name;
      message.Payload = block;
      return message;
    case TPhase::Refused:
      return message;
    case TPhase::Messages:
      break;
  }
  // Tested before any command word, so a chat line reading "EXIT" stays text.
  if (Pending_ != TCommand::Unknown) {
    message.Command = Pending_;
    message.Payload = block;
    Pending_ = TCommand::Unknown;
    return message;
  }
  const TCommand command = RecogniseCommand(block);
  if (command == TCommand::Exit) {
    message.Command = command;
  } else if (command != TCommand::Unknown) {
    Pending_ = command;  // the payload is the next block
  }
  return message;
}

void TWireDecoder::Feed(const std::uint8_t* data, std::size_t size, std::vector<TMessage>& messages) {
  while (size > 0) {
    // With 200 bytes held and 100 arriving, 56 complete the block and 44 start the next.
    const std::size_t take = std::min(size, BlockSize - PartialSize_);
    std::memcpy(Partial_.data() + PartialSize_, data, take);
    PartialSize_ += take;
    data += take;
    size -= take;
    if (PartialSize_ < BlockSize) return;
    PartialSize_ = 0;
    TMessage message = FeedBlock(Partial_);
    if (message.Command != TCommand::Unknown) messages.push_back(message);
  }
}
