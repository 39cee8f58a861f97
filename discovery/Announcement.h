// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The LAN game announcement: one UDP datagram a waiting host broadcasts on
// the game's port so that joiners can list it. Its layout is written here
// once; encoding and parsing are pure functions.
//
//   offset  size  field
//   0       8     magic "VLMRGAME" (ASCII, no terminator)
//   8       1     format version, 1
//   9       2     TCP port the host listens on, network byte order, never 0
//   11      1     name length N, 0..64
//   12      N     the host player's name, Windows-1251, no control bytes
//
// The datagram is exactly 12 + N bytes. Anything else is not an announcement
// of this version and is ignored: a shorter or longer datagram, another
// magic or version, port 0, N above 64 or beyond the datagram, a name with a
// control byte (0x00..0x1F, 0x7F). A later format changes the version byte.
// Nothing in this datagram belongs to the game protocol; a copy without
// discovery never sees it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::array<std::uint8_t, 8> AnnouncementMagic = {'V', 'L', 'M', 'R',
                                                                  'G', 'A', 'M', 'E'};
inline constexpr std::uint8_t AnnouncementVersion = 1;

inline constexpr std::size_t AnnouncementVersionOffset = 8;
inline constexpr std::size_t AnnouncementPortOffset = 9;
inline constexpr std::size_t AnnouncementNameLengthOffset = 11;
inline constexpr std::size_t AnnouncementNameOffset = 12;
inline constexpr std::size_t AnnouncementHeaderSize = AnnouncementNameOffset;
// Longer names are cut to this many bytes (one byte is one character in Windows-1251).
inline constexpr std::size_t AnnouncementMaxName = 64;
inline constexpr std::size_t AnnouncementMaxSize = AnnouncementHeaderSize + AnnouncementMaxName;

static_assert(AnnouncementMagic.size() == AnnouncementVersionOffset);
static_assert(AnnouncementPortOffset == AnnouncementVersionOffset + 1);
static_assert(AnnouncementNameLengthOffset == AnnouncementPortOffset + 2);
static_assert(AnnouncementNameOffset == AnnouncementNameLengthOffset + 1);
static_assert(AnnouncementHeaderSize == 12);
static_assert(AnnouncementMaxName <= 255, "the length must fit its one byte");
static_assert(AnnouncementMaxSize == 76, "small enough for any link, never fragmented");

struct TAnnouncement {
  std::uint16_t Port = 0;  // the host's TCP port, host byte order
  std::string Name;        // Windows-1251 bytes, at most AnnouncementMaxName
  bool operator==(const TAnnouncement&) const = default;
};

// The datagram for a host on TCP `port` (not 0) with the player's name.
// The name is cut to AnnouncementMaxName bytes and each control byte in it
// becomes '?', so whatever the player typed, the host still gets listed.
std::vector<std::uint8_t> EncodeAnnouncement(std::uint16_t port, std::string_view nameCp1251);

// The announcement in `datagram`, or nothing when it is malformed (see the top).
std::optional<TAnnouncement> ParseAnnouncement(std::span<const std::uint8_t> datagram);
