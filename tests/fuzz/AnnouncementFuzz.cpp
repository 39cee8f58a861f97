// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: arbitrary datagrams fed to the announcement parser.
// Whatever it accepts must be exactly what the encoder makes of the result,
// so nothing malformed is ever half-accepted.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "Announcement.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> datagram(data, size);
  const auto announcement = ParseAnnouncement(datagram);
  if (!announcement) return 0;
  const std::vector<std::uint8_t> again = EncodeAnnouncement(announcement->Port, announcement->Name);
  if (announcement->Port == 0 || announcement->Name.size() > AnnouncementMaxName ||
      !std::equal(again.begin(), again.end(), datagram.begin(), datagram.end()))
    std::abort();
  return 0;
}
