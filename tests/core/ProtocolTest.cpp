// Blocks of the wire protocol, built and recognised without a socket.
#include <gtest/gtest.h>

#include <cstring>

#include "Fleet.h"
#include "GameState.h"
#include "Protocol.h"
#include "TextBlock.h"

namespace {

// Checks the block helpers two ways: their output is compared with hand-written bytes, and encoded
// blocks are decoded again. Bytes supplies the expected side; it starts from a zeroed block, so an
// equality test also covers the tail behind the listed values. The tests that use the global
// OwnMap call ResetGameState first, since the board outlives a test. The last test joins the
// pieces: AppendMessage extends a stream that opens with greeting and name, and ReadJoinerStream
// must return the same messages.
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
  // Each near miss differs from a real word in one way: case, a space before or after, or a
  // missing letter. "MAP " has a space in byte 3 where "MAP" has its terminating zero, so
  // comparing just the word's own three letters would wrongly accept it.
  const Case cases[] = {
      {"TEXT", TCommand::Text}, {"MAP", TCommand::Map},     {"BOMB", TCommand::Bomb},
      {"EXIT", TCommand::Exit}, {"map", TCommand::Unknown}, {"MAP ", TCommand::Unknown},
      {" MAP", TCommand::Unknown}, {"MA", TCommand::Unknown}, {"", TCommand::Unknown},
      {"Vlm 1.0", TCommand::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(RecogniseCommand(TextToBlock(c.text)), c.expected) << '"' << c.text << '"';

  // A full block with no zero byte is not a command either.
  TBlock full;
  full.fill('A');
  EXPECT_EQ(RecogniseCommand(full), TCommand::Unknown);
}

TEST(Protocol, GreetingMustMatchExactly) {
  EXPECT_TRUE(BlockIsWord(GreetingBlock(), "Vlm 1.0"));
  for (const char* wrong : {"Vlm 1.0 ", "Vlm 1.1", "vlm 1.0", "Vlm 1.", ""})
    EXPECT_FALSE(BlockIsWord(TextToBlock(wrong), "Vlm 1.0")) << wrong;
  // Bytes after the terminating zero do not matter.
  TBlock g = GreetingBlock();
  // The seven characters end at index 6 and the zero sits at index 7, so byte 100 lies well behind
  // the terminator.
  g[100] = 'x';
  EXPECT_TRUE(BlockIsWord(g, "Vlm 1.0"));
}

TEST(Protocol, MapCommandBlockIsTheWordThenZeros) {
  EXPECT_EQ(CommandBlock("MAP"), Bytes({0x4D, 0x41, 0x50}));
}

TEST(Protocol, MapPayloadIsColumnMajorCellsThenZeros) {
  ResetGameState();
  OwnMap.Cell(1, 1) = sbsYes;
  OwnMap.Cell(1, 2) = sbsDead;
  OwnMap.Cell(2, 1) = sbsYes;
  OwnMap.Cell(10, 10) = sbsYes;
  // Cell (x, y) lands at (x - 1) * 10 + (y - 1): (2,1) gives 10 and (10,10) gives 99. Swapping the
  // axes would move (1,2) from byte 1 to byte 10.
  const TBlock p = MapPayload(OwnMap.Cells);
  EXPECT_EQ(p[0], 1);   // (1,1)
  EXPECT_EQ(p[1], 2);   // (1,2)
  EXPECT_EQ(p[10], 1);  // (2,1)
  EXPECT_EQ(p[99], 1);  // (10,10)
  int nonZero = 0;
  // Counting over the whole block shows that the 96 water cells and the bytes after the board are
  // zero too.
  for (std::size_t i = 0; i < BlockSize; ++i) nonZero += p[i] != 0;
  EXPECT_EQ(nonZero, 4);
  // And back again.
  TShipBlokState cells[BoardSize][BoardSize];
  DecodeMapPayload(p, cells);
  EXPECT_EQ(std::memcmp(cells, OwnMap.Cells, sizeof cells), 0);
}

TEST(Protocol, MapBytesOutsideTheCellValuesReadAsWater) {
  TBlock p{};
  // The valid bytes 1 and 2 stand between invalid ones, so a bad byte must turn into water in its
  // own place without ending the decoding or shifting later cells.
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
  // The coordinates replace the first two bytes of the command word, and its last two letters,
  // 0x4D 0x42, stay behind them. The peer expects these exact bytes, so the leftover is part of
  // the format.
  EXPECT_EQ(BombPayload(3, 7), Bytes({0x03, 0x07, 0x4D, 0x42}));
}

TEST(Protocol, BombCoordinatesOutsideTheBoardAreRefused) {
  struct Case {
    int x, y;
    bool ok;
  };
  // Both ends of the range 1 to 10 are accepted, and x and y each go out of range alone, so a
  // check on one axis only would be caught.
  for (const Case c : {Case{1, 1, true}, Case{10, 10, true}, Case{0, 5, false}, Case{5, 11, false},
                       Case{11, 1, false}, Case{255, 255, false}}) {
    int x = -1, y = -1;
    EXPECT_EQ(DecodeBombPayload(BombPayload(static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y)), x, y),
              c.ok)
        << c.x << "," << c.y;
  }
}

// A whole game written down as the joiner's block stream and read back.
TEST(Protocol, AWholeGameRoundTripsAsABlockSequence) {
  ResetGameState();
  {
    // The inner scope releases MapLock as soon as the fleet is in place, before the stream is
    // built.
    std::lock_guard<std::mutex> lock(MapLock);
    ClearMaps(OwnMap, EnemyMap);
    GenerateFleet(OwnMap, 11);
  }
  std::vector<TBlock> stream = {GreetingBlock(), NameBlock("\xC8\xE2\xE0\xED")};  // "Иван"
  std::vector<TMessage> sent;
  TMessage m;
  m.command = TCommand::Text;
  m.text = "\xC8\xE2\xE0\xED: hi";
  sent.push_back(m);
  // Starting from a fresh message keeps the chat text out of the map message. The loop at the end
  // compares every field whatever the command, so a leftover would show up as a mismatch.
  m = TMessage{};
  m.command = TCommand::Map;
  std::memcpy(m.cells, OwnMap.Cells, sizeof m.cells);
  sent.push_back(m);
  // The bombs run along a diagonal, (1,10), (2,9) to (10,1), so both coordinates take each value
  // from 1 to 10.
  for (int i = 1; i <= 10; ++i) {
    m = TMessage{};
    m.command = TCommand::Bomb;
    m.x = static_cast<std::uint8_t>(i);
    m.y = static_cast<std::uint8_t>(11 - i);
    sent.push_back(m);
  }
  m = TMessage{};
  m.command = TCommand::Exit;
  sent.push_back(m);
  for (const TMessage& msg : sent) {
    AppendMessage(stream, msg);
    // Lower-case "map" is an unknown command. It goes in after the complete map message, where the
    // reader expects a command; between the command and its payload it would be read as cells.
    if (msg.command == TCommand::Map) stream.push_back(TextToBlock("map"));  // dropped on reading
  }

  std::string name;
  std::vector<TMessage> read;
  ASSERT_TRUE(ReadJoinerStream(stream, name, read));
  EXPECT_EQ(name, "\xC8\xE2\xE0\xED");
  // Stops here on a mismatch, because the loop indexes both vectors up to sent.size(). The 13
  // messages are one text, one map, ten bombs and one exit; the stray "map" must not add another.
  ASSERT_EQ(read.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(read[i].command, sent[i].command) << i;
    EXPECT_EQ(read[i].text, sent[i].text) << i;
    EXPECT_EQ(std::memcmp(read[i].cells, sent[i].cells, sizeof read[i].cells), 0) << i;
    EXPECT_EQ(read[i].x, sent[i].x) << i;
    EXPECT_EQ(read[i].y, sent[i].y) << i;
  }

  // A wrong greeting, or a payload cut off by the end of the stream, fails.
  stream[0] = TextToBlock("Vlm 1.1");
  EXPECT_FALSE(ReadJoinerStream(stream, name, read));
  // BOMB announces a payload block, but the stream ends right after the command.
  std::vector<TBlock> cut = {GreetingBlock(), NameBlock("a"), CommandBlock("BOMB")};
  EXPECT_FALSE(ReadJoinerStream(cut, name, read));
}

}  // namespace
