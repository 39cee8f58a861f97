// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The announcement datagram: its exact bytes, names and ports that survive
// the round trip, and the table of datagrams the parser must ignore.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Announcement.h"
#include "Cp1251.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// Checks the announcement format from both sides: exact encoded bytes, round trips through
// EncodeAnnouncement and ParseAnnouncement, and damaged datagrams that must yield no result.
// Bytes, Concat and Magic assemble datagrams by hand, independently of the encoder, so an error
// shared by encoder and parser cannot hide. The encoder repairs a bad name by cutting or
// replacing, while the parser refuses the whole datagram.
TBytes Bytes(std::initializer_list<int> values) {
  TBytes bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

TBytes Concat(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const TBytes Magic = Bytes({'V', 'L', 'M', 'R', 'G', 'A', 'M', 'E'});

TEST(AnnouncementTest, EncodesTheLayoutByteForByte) {
  const std::string name = Utf8ToCp1251("Ёж");  // 0xA8 0xE6
  // After the eight magic bytes come version 1, the port with its high byte first, the name length
  // and the name. Port 38517 is 0x96 * 256 + 0x75, that is 38400 + 117.
  EXPECT_EQ(EncodeAnnouncement(38517, name),
            Concat(Magic, Bytes({1, 0x96, 0x75, 2, 0xA8, 0xE6})));
  EXPECT_EQ(EncodeAnnouncement(0x0102, ""), Concat(Magic, Bytes({1, 0x01, 0x02, 0})));
}

TEST(AnnouncementTest, NamesAndPortsSurviveTheRoundTrip) {
  const std::string everyPrintable = [] {
    std::string s;
    // The counter is an int because a byte-sized one would wrap after 0xFF and never end the loop.
    // DEL is left out since the encoder would replace it.
    for (int b = 0x20; b <= 0xFF; ++b)
      if (b != 0x7F) s.push_back(static_cast<char>(b));
    return s.substr(0, AnnouncementMaxName);
  }();
  const struct {
    std::uint16_t Port;
    std::string Name;
  } cases[] = {
      {1, ""},
      {65535, "Mr.Unknown"},
      {38517, Utf8ToCp1251("Капитан Немо")},
      {38517, std::string(AnnouncementMaxName, 'x')},
      {4000, everyPrintable},
      {4001, std::string("\x98\xFF\x80", 3)},  // 0x98 is unassigned but shown as U+FFFD
  };
  for (const auto& c : cases) {
    const auto parsed = ParseAnnouncement(EncodeAnnouncement(c.Port, c.Name));
    // The optional must hold a value before the next lines dereference it.
    ASSERT_TRUE(parsed.has_value()) << c.Port << " " << c.Name;
    EXPECT_EQ(parsed->Port, c.Port);
    EXPECT_EQ(parsed->Name, c.Name);
  }
}

TEST(AnnouncementTest, LongNamesAreCutAndControlBytesReplaced) {
  const std::string longName = std::string(AnnouncementMaxName, 'a') + "TAIL";
  const TBytes encoded = EncodeAnnouncement(38517, longName);
  // The full size shows that the four bytes of "TAIL" were dropped, and the parse below shows that
  // the length byte counts the cut name.
  EXPECT_EQ(encoded.size(), AnnouncementMaxSize);
  EXPECT_EQ(ParseAnnouncement(encoded)->Name, std::string(AnnouncementMaxName, 'a'));

  // The explicit length 9 keeps the embedded NUL and the "e" after it. The literal is split after
  // \x7F because the "d" would otherwise be read as another hex digit.
  const std::string withControls("a\tb\nc\x7F" "d\0e", 9);
  EXPECT_EQ(ParseAnnouncement(EncodeAnnouncement(38517, withControls))->Name, "a?b?c?d?e");
}

TEST(AnnouncementTest, MalformedDatagramsAreIgnored) {
  const TBytes valid = EncodeAnnouncement(38517, "Bob");  // 12 + 3 bytes
  // Works on a copy with a single byte changed, so a refusal can only come from that byte. Offset
  // 8 is the version, 11 the name length and 12 to 14 the letters of "Bob".
  auto with = [&](std::size_t offset, int value) {
    TBytes b = valid;
    b[offset] = static_cast<std::uint8_t>(value);
    return b;
  };
  // The length byte must match the rest of the datagram exactly: 4 claims more than the three
  // bytes present, and one trailing byte is already too many. In the case of 65 the length and the
  // data agree, so only the limit on names can refuse it.
  const struct {
    const char* What;
    TBytes Datagram;
  } cases[] = {
      {"empty", {}},
      {"magic only", Magic},
      {"header one byte short", TBytes(valid.begin(), valid.begin() + 11)},
      {"magic in lower case", with(0, 'v')},
      {"last magic byte wrong", with(7, 'X')},
      {"version 0", with(8, 0)},
      {"version 2", with(8, 2)},
      {"version 255", with(8, 255)},
      {"port 0", Concat(Magic, Bytes({1, 0, 0, 0}))},
      {"name length beyond the datagram", with(11, 4)},
      {"name length 255", with(11, 255)},
      {"name length 65 with 65 bytes",
       Concat(Concat(Magic, Bytes({1, 0x96, 0x75, 65})), TBytes(65, 'a'))},
      {"name cut short", TBytes(valid.begin(), valid.end() - 1)},
      {"one trailing byte", Concat(valid, Bytes({0}))},
      {"trailing copy", Concat(valid, valid)},
      {"newline in the name", with(13, '\n')},
      {"NUL in the name", with(12, 0)},
      {"DEL in the name", with(14, 0x7F)},
      {"escape in the name", with(12, 0x1B)},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseAnnouncement(c.Datagram).has_value()) << c.What;
  // The table starts from a datagram that does parse.
  EXPECT_TRUE(ParseAnnouncement(valid).has_value());
}

}  // namespace
