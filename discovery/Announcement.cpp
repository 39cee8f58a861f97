// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Encoding and strict parsing of the LAN game announcement.
#include "Announcement.h"

#include <algorithm>

namespace {

// Turns a port and a player name into a datagram and back. Both directions share IsControl, but
// encoding repairs a name by replacing control bytes, whereas parsing rejects the whole datagram.
// The byte is unsigned, so values from 0x80 up count as printable.
bool IsControl(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::vector<std::uint8_t> EncodeAnnouncement(std::uint16_t port, std::string_view nameCp1251) {
  const std::string_view name = nameCp1251.substr(0, AnnouncementMaxName);
  std::vector<std::uint8_t> datagram(AnnouncementHeaderSize + name.size());
  std::copy(AnnouncementMagic.begin(), AnnouncementMagic.end(), datagram.begin());
  datagram[AnnouncementVersionOffset] = AnnouncementVersion;
  // High byte first: port 8080 (0x1F90) is stored as 0x1F, 0x90.
  datagram[AnnouncementPortOffset] = static_cast<std::uint8_t>(port >> 8);
  datagram[AnnouncementPortOffset + 1] = static_cast<std::uint8_t>(port & 0xFF);
  datagram[AnnouncementNameLengthOffset] = static_cast<std::uint8_t>(name.size());
  std::transform(name.begin(), name.end(), datagram.begin() + AnnouncementNameOffset, [](char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return IsControl(byte) ? static_cast<std::uint8_t>('?') : byte;
  });
  return datagram;
}

std::optional<TAnnouncement> ParseAnnouncement(std::span<const std::uint8_t> datagram) {
  // Must come first: the magic comparison and the fixed-offset reads below need a complete header.
  if (datagram.size() < AnnouncementHeaderSize) return std::nullopt;
  if (!std::equal(AnnouncementMagic.begin(), AnnouncementMagic.end(), datagram.begin()))
    return std::nullopt;
  if (datagram[AnnouncementVersionOffset] != AnnouncementVersion) return std::nullopt;
  const auto port = static_cast<std::uint16_t>((datagram[AnnouncementPortOffset] << 8) |
                                               datagram[AnnouncementPortOffset + 1]);
  if (port == 0) return std::nullopt;
  const std::size_t length = datagram[AnnouncementNameLengthOffset];
  if (length > AnnouncementMaxName) return std::nullopt;
  // An exact match keeps the subspan below within the datagram and also refuses trailing bytes.
  // With a length byte of 5, only 17 bytes are accepted.
  if (datagram.size() != AnnouncementHeaderSize + length) return std::nullopt;
  const auto name = datagram.subspan(AnnouncementNameOffset, length);
  // An empty name passes, as there is no byte to object to.
  if (std::any_of(name.begin(), name.end(), IsControl)) return std::nullopt;

  TAnnouncement announcement;
  announcement.Port = port;
  announcement.Name.assign(name.begin(), name.end());
  return announcement;
}
