// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Texts in 256-byte blocks.
#include <gtest/gtest.h>

#include <string>

#include "TextBlock.h"

namespace {

// Checks the conversion between strings and fixed-size blocks in both directions: a long text is
// cut to the block, the remainder is zeroed, and reading stops at the first zero or at the block's
// end. The parameterised cases pair an input length with the length expected back, while the
// single tests cover junk, a reused block and bytes above 127.
struct TextCase {
  std::size_t length;
  std::size_t expectedText;  // what reads back
};

class TextBlockLengths : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextBlockLengths, CutsToBlockAndFillsWithZeros) {
  const auto [length, expected] = GetParam();
  std::string text(length, 'x');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
  const TBlock block = TextToBlock(text);
  for (std::size_t i = 0; i < BlockSize; ++i) {
    if (i < expected)
      ASSERT_EQ(block[i], static_cast<std::uint8_t>(text[i])) << i;
    else
      ASSERT_EQ(block[i], 0) << i;
  }
  EXPECT_EQ(BlockToText(block), text.substr(0, expected));
}

// At 256 the text fills the block and leaves no closing zero, so reading must stop at the block's
// end; at 300 the last 44 bytes are lost.
INSTANTIATE_TEST_SUITE_P(Lengths, TextBlockLengths,
                         ::testing::Values(TextCase{0, 0}, TextCase{1, 1}, TextCase{255, 255},
                                           TextCase{256, 256}, TextCase{300, 256}),
                         [](const auto& p) { return "Bytes" + std::to_string(p.param.length); });

TEST(TextBlock, ReadingStopsAtFirstZeroAndIgnoresTheRest) {
  TBlock block{};
  block.fill(0xEE);
  block[0] = 'h';
  block[1] = 'i';
  block[2] = 0;  // everything after this is junk and must be ignored
  EXPECT_EQ(BlockToText(block), "hi");

  block[0] = 0;
  EXPECT_EQ(BlockToText(block), "");
}

TEST(TextBlock, OverwritesEveryByteOfAReusedBlock) {
  TBlock block;
  // A non-zero filler exposes any byte left unwritten behind the three of the text.
  block.fill(0xAB);
  TextToBlock("MAP", block);
  EXPECT_EQ(BlockToText(block), "MAP");
  for (std::size_t i = 3; i < BlockSize; ++i) ASSERT_EQ(block[i], 0);
}

TEST(TextBlock, CarriesEightBitBytesUnchanged) {
  std::string text;
  // Starts at 1 because a zero would end the text early.
  for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
  ASSERT_EQ(text.size(), 255u);
  EXPECT_EQ(BlockToText(TextToBlock(text)), text);
}

}  // namespace
