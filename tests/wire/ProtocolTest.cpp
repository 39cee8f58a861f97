// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Blocks of the wire protocol, built and recognised without a socket.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>

#include "Fleet.h"
#include "Protocol.h"
#include "TextBlock.h"

namespace {

// The tests set encoder output against literal bytes, and feed good and damaged blocks to the
// recognisers and decoders. The single-block tests pin down the command words, the greeting, the
// map and the bomb. The last test chains the same encoders into one stream and reads it back
// through TWireDecoder, whose state carries over from block to block. Bytes fills only the leading
// bytes and leaves the rest zero, so comparing whole blocks checks the padding as well.
TBlock Bytes(std::initializer_list<int> head) {
  TBlock b{};
  std::size_t i = 0;
  for (int v : head) b[i++] = static_cast<std::uint8_t>(v);
  return b;
}

TEST(Protocol, CommandWordsAreRecognisedByteForByte) {
  struct Case {
    const char* text;
    TCommand expected;
  };
  // The near misses matter most here: a wrong case, a space on either side or a missing letter
  // must each give Unknown, so neither trimming nor prefix matching can creep in.
  const Case cases[] = {
      {"TEXT", TCommand::Text}, {"MAP", TCommand::Map},     {"BOMB", TCommand::Bomb},
      {"EXIT", TCommand::Exit}, {"map", TCommand::Unknown}, {"MAP ", TCommand::Unknown},
      {" MAP", TCommand::Unknown}, {"MA", TCommand::Unknown}, {"", TCommand::Unknown},
      {"Vlm 1.0", TCommand::Unknown}, {"AGAIN", TCommand::Again}, {"again", TCommand::Unknown},
      {"AGAIN ", TCommand::Unknown},
  };
  // The quotes in the failure text tell "MAP" from "MAP ".
  for (const Case& c : cases) EXPECT_EQ(RecogniseCommand(TextToBlock(c.text)), c.expected) << '"' << c.text << '"';

  // A full block with no zero byte is not a command either.
  TBlock full;
  full.fill('A');
  EXPECT_EQ(RecogniseCommand(full), TCommand::Unknown);
}

TEST(Protocol, GreetingMustMatchExactly) {
  EXPECT_TRUE(BlockIsWord(GreetingBlock(), "Vlm 1.0"));
  // "Vlm 1." and the empty string are prefixes of the greeting and "Vlm 1.0 " extends it, so a
  // match must end exactly where the word ends.
  for (const char* wrong : {"Vlm 1.0 ", "Vlm 1.1", "vlm 1.0", "Vlm 1.", ""})
    EXPECT_FALSE(BlockIsWord(TextToBlock(wrong), "Vlm 1.0")) << wrong;
  // Bytes after the terminating zero do not matter.
  TBlock g = GreetingBlock();
  // The greeting has 7 characters and its zero stands at index 7, so index 100 is well past the
  // end of the text.
  g[100] = 'x';
  EXPECT_TRUE(BlockIsWord(g, "Vlm 1.0"));
}

TEST(Protocol, MapCommandBlockIsTheWordThenZeros) {
  EXPECT_EQ(CommandBlock("MAP"), Bytes({0x4D, 0x41, 0x50}));
}

TEST(Protocol, MapPayloadIsColumnMajorCellsThenZeros) {
  TGameMap OwnMap{};
  OwnMap.Cell(1, 1) = sbsYes;
  OwnMap.Cell(1, 2) = sbsDead;
  OwnMap.Cell(2, 1) = sbsYes;
  OwnMap.Cell(10, 10) = sbsYes;
  // Cell (x, y) lands at byte (x - 1) * 10 + (y - 1): (2,1) goes to 10 and (10,10) to 99. Swapping
  // the axes would exchange bytes 1 and 10.
  const TBlock p = MapPayload(OwnMap.Cells);
  EXPECT_EQ(p[0], 1);   // (1,1)
  EXPECT_EQ(p[1], 2);   // (1,2)
  EXPECT_EQ(p[10], 1);  // (2,1)
  EXPECT_EQ(p[99], 1);  // (10,10)
  int nonZero = 0;
  for (std::size_t i = 0; i < BlockSize; ++i) nonZero += p[i] != 0;
  // Four cells were set, so four nonzero bytes mean that the other cells and the tail of the block
  // are zero.
  EXPECT_EQ(nonZero, 4);
  // And back again.
  TShipBlokState cells[BoardSize][BoardSize];
  // The array starts unset, so the comparison relies on the decoder writing every cell, water
  // included.
  DecodeMapPayload(p, cells);
  EXPECT_EQ(std::memcmp(cells, OwnMap.Cells, sizeof cells), 0);
}

TEST(Protocol, MapBytesOutsideTheCellValuesReadAsWater) {
  TBlock p{};
  // 3 is the first value past sbsDead, 255 the largest byte, and 0x80 would be negative as a
  // signed char. The valid 1 and 2 between them show that a bad byte does not disturb its
  // neighbours.
  p[0] = 3;
  p[1] = 255;
  p[2] = 1;
  p[3] = 2;
  p[4] = 0x80;
  TShipBlokState cells[BoardSize][BoardSize];
  DecodeMapPayload(p, cells);
  EXPECT_EQ(cells[0][0], sbsNone);
  EXPECT_EQ(cells[0][1], sbsNone);
  EXPECT_EQ(cells[0][2], sbsYes);
  EXPECT_EQ(cells[0][3], sbsDead);
  EXPECT_EQ(cells[0][4], sbsNone);
}

TEST(Protocol, BombAtThreeSevenByteForByte) {
  EXPECT_EQ(CommandBlock("BOMB"), Bytes({0x42, 0x4F, 0x4D, 0x42}));
  // The coordinates overwrite the first two letters of BOMB and the last two stay, so (3,7) gives
  // 03 07 followed by "MB".
  EXPECT_EQ(BombPayload(3, 7), Bytes({0x03, 0x07, 0x4D, 0x42}));
}

TEST(Protocol, BombCoordinatesOutsideTheBoardAreRefused) {
  struct Case {
    int x, y;
    bool ok;
  };
  // Both ends of the range 1 to 10 pass; 0 and 11 are the nearest values outside it.
  for (const Case c : {Case{1, 1, true}, Case{10, 10, true}, Case{0, 5, false}, Case{5, 11, false},
                       Case{11, 1, false}, Case{255, 255, false}}) {
    int x = -1, y = -1;
    EXPECT_EQ(DecodeBombPayload(BombPayload(static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y)), x, y),
              c.ok)
        << c.x << "," << c.y;
  }
}

// A whole game written down as the joiner's byte stream with the encoders
// and read back with the decoder, in pieces of any size.
TEST(Protocol, AWholeGameRoundTripsThroughTheEncoderAndTheDecoder) {
  TGameMap fleet{};
  GenerateFleet(fleet, 11);
  std::vector<TBlock> blocks = {GreetingBlock(), NameBlock("\xC8\xE2\xE0\xED")};  // "Иван"
  std::vector<TMessage> sent;
  // Puts the wire blocks into the stream and records the one message they should yield. Without a
  // payload argument the expected payload is all zeros, which is what the decoder must deliver for
  // AGAIN and EXIT.
  auto add = [&](TCommand command, std::vector<TBlock> wire, TBlock payload = TBlock{}) {
    for (const TBlock& b : wire) blocks.push_back(b);
    TMessage m;
    m.Command = command;
    m.Payload = payload;
    sent.push_back(m);
  };
  add(TCommand::Text, {CommandBlock("TEXT"), TextPayload("\xC8\xE2\xE0\xED: hi")}, TextPayload("\xC8\xE2\xE0\xED: hi"));
  add(TCommand::Map, {CommandBlock("MAP"), MapPayload(fleet.Cells)}, MapPayload(fleet.Cells));
  // Pushed directly rather than through add, so an extra message for it would break the size check
  // below.
  blocks.push_back(TextToBlock("map"));  // an unknown command: dropped
  for (int i = 1; i <= 10; ++i) {
    const auto x = static_cast<std::uint8_t>(i), y = static_cast<std::uint8_t>(11 - i);
    add(TCommand::Bomb, {CommandBlock("BOMB"), BombPayload(x, y)}, BombPayload(x, y));
  }
  // AGAIN has no payload: the block after it is a command again.
  add(TCommand::Again, {CommandBlock("AGAIN")});
  // After TEXT the word AGAIN is chat, so the decoder must not look for a command in a payload.
  add(TCommand::Text, {CommandBlock("TEXT"), TextPayload("AGAIN")}, TextPayload("AGAIN"));
  add(TCommand::Exit, {CommandBlock("EXIT")});
  std::vector<std::uint8_t> bytes;
  for (const TBlock& b : blocks) bytes.insert(bytes.end(), b.begin(), b.end());

  // Feed has to keep an unfinished block between calls, and also give out many messages from a
  // single call.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{256}, bytes.size()}) {
    SCOPED_TRACE(piece);
    TWireDecoder decoder(TWireDecoder::TPhase::Greeting);
    std::vector<TMessage> read;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      decoder.Feed(bytes.data() + at, std::min(piece, bytes.size() - at), read);
    // The two extra messages are the greeting and the name, which were never put into sent; they
    // also shift every index below by two.
    ASSERT_EQ(read.size(), sent.size() + 2);
    EXPECT_EQ(read[0].Command, TCommand::Greeting);
    EXPECT_EQ(read[1].Command, TCommand::Name);
    EXPECT_EQ(BlockToText(read[1].Payload), "\xC8\xE2\xE0\xED");
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(read[i + 2].Command, sent[i].Command) << i;
      EXPECT_EQ(read[i + 2].Payload, sent[i].Payload) << i;
    }
    TShipBlokState cells[BoardSize][BoardSize];
    // Greeting, name and text come first, so the map is message 3.
    DecodeMapPayload(read[3].Payload, cells);
    EXPECT_EQ(std::memcmp(cells, fleet.Cells, sizeof cells), 0);
    EXPECT_FALSE(decoder.AwaitingPayload());
  }

  // A wrong greeting refuses the stream; a payload cut off waits for more.
  TWireDecoder refused(TWireDecoder::TPhase::Greeting);
  EXPECT_EQ(refused.FeedBlock(TextToBlock("Vlm 1.1")).Command, TCommand::BadGreeting);
  // The refusal lasts: even a well-formed name block yields nothing afterwards.
  EXPECT_EQ(refused.FeedBlock(NameBlock("a")).Command, TCommand::Unknown);
  EXPECT_EQ(refused.Phase(), TWireDecoder::TPhase::Refused);
  TWireDecoder cut;
  // Unknown also means that no message is complete yet; the bomb is reported only once its payload
  // arrives.
  EXPECT_EQ(cut.FeedBlock(CommandBlock("BOMB")).Command, TCommand::Unknown);
  EXPECT_TRUE(cut.AwaitingPayload());
}

}  // namespace
