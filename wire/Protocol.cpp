// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Encoding and decoding the blocks of the wire protocol.
#include "Protocol.h"

#include <algorithm>
#include <cstring>

#include "TextBlock.h"
#include "Texts.h"

TBlock CommandBlock(std::string_view word) { return TextToBlock(word); }
TBlock GreetingBlock() { return TextToBlock(Texts::Greeting); }
TBlock NameBlock(std::string_view playerName) { return TextToBlock(playerName); }
TBlock TextPayload(std::string_view line) { return TextToBlock(line); }

TBlock MapPayload(const TShipBlokState (&cells)[BoardSize][BoardSize]) {
  // The cells over the "MAP" block just sent: bytes 100..255 keep its zeros.
  TBlock block = CommandBlock(Texts::CmdMap);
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

namespace {
constexpr char NameMark[] = "VelmoraFair1";
static_assert(NameMarkOffset + sizeof NameMark - 1 == BlockSize);
}  // namespace

TBlock MarkedNameBlock(std::string_view playerName) {
  TBlock block = NameBlock(playerName);
  // The text and its terminating zero end before the mark, or there is no room.
  if (std::memchr(block.data(), 0, NameMarkOffset) == nullptr) return block;
  std::memcpy(block.data() + NameMarkOffset, NameMark, sizeof NameMark - 1);
  return block;
}

bool NameBlockMarked(const TBlock& block) {
  return std::memchr(block.data(), 0, NameMarkOffset) != nullptr &&
         std::memcmp(block.data() + NameMarkOffset, NameMark, sizeof NameMark - 1) == 0;
}

namespace {

// The same on the BlockSize bytes at `block`, wherever they are.
bool IsWord(const std::uint8_t* block, std::string_view word) {
  if (word.size() > BlockSize) return false;
  if (std::memcmp(block, word.data(), word.size()) != 0) return false;
  // Same length: the text ends right after the word (or the block is full).
  return word.size() == BlockSize || block[word.size()] == 0;
}

// A word of the protocol (at most 7 bytes) with the zero that ends it, as
// the first 8 bytes of a block hold it: one load and a masked compare tell
// whether a block is that word, without a call per word (the receive step
// asks this of every block).
struct TShortWord {
  std::uint64_t Mask = 0;
  std::uint64_t Value = 0;
};

static_assert(std::string_view(Texts::Greeting).size() < 8 && std::string_view(Texts::CmdText).size() < 8 &&
              std::string_view(Texts::CmdMap).size() < 8 && std::string_view(Texts::CmdBomb).size() < 8 &&
              std::string_view(Texts::CmdExit).size() < 8 && std::string_view(Texts::CmdAgain).size() < 8 &&
              std::string_view(Texts::CmdFair).size() < 8 && std::string_view(Texts::CmdPlain).size() < 8 &&
              std::string_view(Texts::CmdCommit).size() < 8 && std::string_view(Texts::CmdAnswer).size() < 8 &&
              std::string_view(Texts::CmdReveal).size() < 8 && std::string_view(Texts::CmdLink).size() < 8 &&
              std::string_view(Texts::CmdResume).size() < 8 && std::string_view(Texts::CmdAlive).size() < 8);

TShortWord ShortWord(std::string_view word) {
  std::uint8_t bytes[8] = {};
  std::uint8_t mask[8] = {};
  std::memcpy(bytes, word.data(), word.size());
  std::memset(mask, 0xFF, word.size() + 1);
  TShortWord w;
  std::memcpy(&w.Value, bytes, sizeof w.Value);
  std::memcpy(&w.Mask, mask, sizeof w.Mask);
  return w;
}

std::uint64_t Prefix(const std::uint8_t* block) {
  std::uint64_t v = 0;
  std::memcpy(&v, block, sizeof v);
  return v;
}

bool Is(std::uint64_t prefix, const TShortWord& word) { return (prefix & word.Mask) == word.Value; }

TCommand RecogniseFair(std::uint64_t prefix) {
  static const TShortWord fair = ShortWord(Texts::CmdFair);
  static const TShortWord plain = ShortWord(Texts::CmdPlain);
  static const TShortWord commit = ShortWord(Texts::CmdCommit);
  static const TShortWord answer = ShortWord(Texts::CmdAnswer);
  static const TShortWord reveal = ShortWord(Texts::CmdReveal);
  static const TShortWord link = ShortWord(Texts::CmdLink);
  static const TShortWord resume = ShortWord(Texts::CmdResume);
  static const TShortWord alive = ShortWord(Texts::CmdAlive);
  if (Is(prefix, answer)) return TCommand::Answer;
  if (Is(prefix, fair)) return TCommand::Fair;
  if (Is(prefix, plain)) return TCommand::Plain;
  if (Is(prefix, commit)) return TCommand::Commit;
  if (Is(prefix, reveal)) return TCommand::Reveal;
  if (Is(prefix, link)) return TCommand::Link;
  if (Is(prefix, resume)) return TCommand::Resume;
  if (Is(prefix, alive)) return TCommand::Alive;
  return TCommand::Unknown;
}

TCommand Recognise(const std::uint8_t* block, bool fairWords = false) {
  static const TShortWord text = ShortWord(Texts::CmdText);
  static const TShortWord map = ShortWord(Texts::CmdMap);
  static const TShortWord bomb = ShortWord(Texts::CmdBomb);
  static const TShortWord exit = ShortWord(Texts::CmdExit);
  static const TShortWord again = ShortWord(Texts::CmdAgain);
  const std::uint64_t prefix = Prefix(block);
  if (Is(prefix, text)) return TCommand::Text;
  if (Is(prefix, map)) return TCommand::Map;
  if (Is(prefix, bomb)) return TCommand::Bomb;
  if (Is(prefix, exit)) return TCommand::Exit;
  if (Is(prefix, again)) return TCommand::Again;
  return fairWords ? RecogniseFair(prefix) : TCommand::Unknown;
}

bool IsGreeting(const std::uint8_t* block) {
  static const TShortWord greeting = ShortWord(Texts::Greeting);
  return Is(Prefix(block), greeting);
}

}  // namespace

bool BlockIsWord(const TBlock& block, std::string_view word) { return IsWord(block.data(), word); }

TCommand RecogniseCommand(const TBlock& block) { return Recognise(block.data()); }

void DecodeMapPayload(const TBlock& payload, TShipBlokState (&cells)[BoardSize][BoardSize]) {
  for (std::size_t i = 0; i < MapPayloadCells; ++i) {
    const std::uint8_t v = payload[i];
    cells[i / BoardSize][i % BoardSize] =
        (v == sbsYes || v == sbsDead) ? static_cast<TShipBlokState>(v) : sbsNone;
  }
}

bool DecodeBombPayload(const TBlock& payload, int& x, int& y) {
  x = payload[0];
  y = payload[1];
  return OnBoard(x, y);
}

TCommand TWireDecoder::Step(const std::uint8_t* block) {
  switch (Phase_) {
    case TPhase::Greeting:
      if (IsGreeting(block)) {
        Phase_ = TPhase::Name;
        return TCommand::Greeting;
      }
      Phase_ = TPhase::Refused;
      return TCommand::BadGreeting;
    case TPhase::Name:
      Phase_ = TPhase::Messages;
      return TCommand::Name;
    case TPhase::Refused:
      return TCommand::Unknown;
    case TPhase::Messages:
      break;
  }
  if (Pending_ != TCommand::Unknown) {
    const TCommand command = Pending_;
    Pending_ = TCommand::Unknown;
    return command;  // the block is its payload
  }
  TCommand command = Recognise(block, FairWords_ || OfferWords_);
  // Without the fair game's words, only the two that carry no payload.
  if (!FairWords_ && (command == TCommand::Commit || command == TCommand::Answer || command == TCommand::Reveal ||
                      command == TCommand::Link || command == TCommand::Resume || command == TCommand::Alive))
    command = TCommand::Unknown;
  if (command == TCommand::Exit || command == TCommand::Again || command == TCommand::Fair ||
      command == TCommand::Plain || command == TCommand::Alive)
    return command;  // no payload
  if (command != TCommand::Unknown) Pending_ = command;  // the payload is the next block
  return TCommand::Unknown;
}

namespace {

// The commands whose message carries the block that completed it.
bool CarriesBlock(TCommand command) {
  return command == TCommand::Name || command == TCommand::Text || command == TCommand::Map ||
         command == TCommand::Bomb || command == TCommand::Commit || command == TCommand::Answer ||
         command == TCommand::Reveal || command == TCommand::Link || command == TCommand::Resume;
}

}  // namespace

TMessage TWireDecoder::FeedBlock(const TBlock& block) {
  TMessage message;
  message.Command = Step(block.data());
  if (CarriesBlock(message.Command)) message.Payload = block;
  return message;
}

void TWireDecoder::Feed(const std::uint8_t* data, std::size_t size, std::vector<TMessage>& messages) {
  while (size > 0) {
    const std::uint8_t* block = data;
    if (PartialSize_ == 0 && size >= BlockSize) {
      // A whole block in the input: read in place.
      data += BlockSize;
      size -= BlockSize;
    } else {
      const std::size_t take = std::min(size, BlockSize - PartialSize_);
      std::memcpy(Partial_.data() + PartialSize_, data, take);
      PartialSize_ += take;
      data += take;
      size -= take;
      if (PartialSize_ < BlockSize) return;
      PartialSize_ = 0;
      block = Partial_.data();
    }
    const TCommand command = Step(block);
    if (command == TCommand::Unknown) continue;
    messages.push_back(TMessage{command, {}});
    if (CarriesBlock(command)) std::memcpy(messages.back().Payload.data(), block, BlockSize);
  }
}
