// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1251 conversion at the user-interface boundary.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "Cp1251.h"
#include "TextBlock.h"

namespace {

TEST(Cp1251, CyrillicRoundTripsThroughABlock) {
  const std::string utf8 = "Привет, Ёжик! Съешь же ещё этих мягких булок. №5";
  const std::string cp = Utf8ToCp1251(utf8);
  EXPECT_EQ(cp.size(), 48u);  // one byte a character
  EXPECT_EQ(static_cast<unsigned char>(cp[0]), 0xCF);  // П
  EXPECT_EQ(Cp1251ToUtf8(BlockToText(TextToBlock(cp))), utf8);
}

TEST(Cp1251, CharactersItLacksBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1251("a\xE2\x98\x83" "b"), "a?b");         // U+2603 snowman
  EXPECT_EQ(Utf8ToCp1251("\xF0\x9F\x98\x80"), "?");             // U+1F600, 4 bytes
  EXPECT_EQ(Utf8ToCp1251("\xC3\xA9"), "?");                     // é
  EXPECT_EQ(Utf8ToCp1251("x\xFFy\xC3"), "x?y?");                // malformed bytes
  EXPECT_EQ(Utf8ToCp1251("\xE0\x80\x80"), "???");               // overlong form
}

// The table must agree with the system's own Windows-1251 converter for every
// byte it assigns.
TEST(Cp1251, AgreesWithIconvForEveryByte) {
  iconv_t cd = iconv_open("UTF-8", "WINDOWS-1251");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 1; b < 256; ++b) {
    if (b == 0x98) continue;  // unassigned
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* pin = in;
    char* pout = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &pin, &inLeft, &pout, &outLeft), static_cast<std::size_t>(-1)) << b;
    const std::string expected(out, sizeof out - outLeft);
    const std::string single(1, static_cast<char>(b));
    EXPECT_EQ(Cp1251ToUtf8(single), expected) << "byte " << b;
    EXPECT_EQ(Utf8ToCp1251(expected), single) << "byte " << b;
  }
  iconv_close(cd);
}

}  // namespace
