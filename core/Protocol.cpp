// Building and recognising the blocks of the wire protocol.
#include "Protocol.h"

#include <cstring>

#include "TextBlock.h"
#include "Texts.h"

// Converts between game messages and fixed-size blocks, in both directions, without touching a
// socket. Single words and lines go through TextToBlock, while map and bomb payloads overwrite the
// start of their own command block. BlockIsWord underlies the recognition of commands and of the
// greeting, and the stream functions at the end combine these pieces to write or read whole
// sequences of blocks.
TBlock CommandBlock(std::string_view word) { return TextToBlock(word); }
TBlock GreetingBlock() { return TextToBlock(Texts::Greeting); }
TBlock NameBlock(std::string_view playerName) { return TextToBlock(playerName); }
TBlock TextPayload(std::string_view line) { return TextToBlock(line); }

bool BlockIsWord(const TBlock& block, std::string_view word) {
  if (word.size() > BlockSize) return false;
  // Comparing only the word's bytes also accepts longer texts: a block holding "MAPS" passes here
  // for "MAP" and is rejected below, because its byte 3 is not 0.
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

TBlock MapPayload(const TShipBlokState (&cells)[BoardSize][BoardSize]) {
  TBlock block = CommandBlock(Texts::CmdMap);
  // The cells replace the command word too, since 100 bytes cover its three letters. This copy
  // relies on a cell taking one byte.
  std::memcpy(block.data(), cells, MapPayloadCells);
  return block;
}

TBlock BombPayload(std::uint8_t x, std::uint8_t y) {
  TBlock block = CommandBlock(Texts::CmdBomb);
  block[0] = x;
  block[1] = y;
  return block;
}

void DecodeMapPayload(const TBlock& payload, TShipBlokState (&cells)[BoardSize][BoardSize]) {
  for (std::size_t i = 0; i < MapPayloadCells; ++i) {
    const std::uint8_t v = payload[i];
    // Row-major order, matching the memcpy in MapPayload: byte 37 goes to cells[3][7], which is
    // cell (4, 8).
    cells[i / BoardSize][i % BoardSize] =
        (v == sbsYes || v == sbsDead) ? static_cast<TShipBlokState>(v) : sbsNone;
  }
}

bool DecodeBombPayload(const TBlock& payload, int& x, int& y) {
  // Both outputs are written even when the result is false, so a caller must test the result
  // before using them as coordinates.
  x = payload[0];
  y = payload[1];
  return x >= 1 && x <= BoardSize && y >= 1 && y <= BoardSize;
}

void AppendMessage(std::vector<TBlock>& stream, const TMessage& message) {
  switch (message.command) {
    case TCommand::Text:
      stream.push_back(CommandBlock(Texts::CmdText));
      stream.push_back(TextPayload(message.text));
      break;
    case TCommand::Map:
      stream.push_back(CommandBlock(Texts::CmdMap));
      stream.push_back(MapPayload(message.cells));
      break;
    case TCommand::Bomb:
      stream.push_back(CommandBlock(Texts::CmdBomb));
      stream.push_back(BombPayload(message.x, message.y));
      break;
    case TCommand::Exit:
      stream.push_back(CommandBlock(Texts::CmdExit));
      break;
    case TCommand::Unknown:
      stream.push_back(TextPayload(message.text));
      break;
  }
}

bool ReadMessageStream(const std::vector<TBlock>& stream, std::size_t start,
                       std::vector<TMessage>& messages) {
  for (std::size_t i = start; i < stream.size(); ++i) {
    TMessage m;
    m.command = RecogniseCommand(stream[i]);
    if (m.command == TCommand::Unknown) continue;  // dropped, like a receiver does
    if (m.command != TCommand::Exit) {
      // Stepping over the payload here keeps it from being read as a command, so a chat line
      // "EXIT" stays text. Messages completed before a missing payload remain in the output.
      if (++i >= stream.size()) return false;  // payload missing
      const TBlock& payload = stream[i];
      if (m.command == TCommand::Text) m.text = BlockToText(payload);
      if (m.command == TCommand::Map) DecodeMapPayload(payload, m.cells);
      if (m.command == TCommand::Bomb) {
        // Raw bytes are kept without the range check of DecodeBombPayload, so an off-board shot
        // survives reading.
        m.x = payload[0];
        m.y = payload[1];
      }
    }
    messages.push_back(m);
  }
  return true;
}

bool ReadJoinerStream(const std::vector<TBlock>& stream, std::string& name,
                      std::vector<TMessage>& messages) {
  if (stream.size() < 2 || !BlockIsWord(stream[0], Texts::Greeting)) return false;
  name = BlockToText(stream[1]);
  // Blocks 0 and 1 were the handshake, so messages start at index 2.
  return ReadMessageStream(stream, 2, messages);
}
