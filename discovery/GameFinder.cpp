// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Listening for announcements: a nonblocking UDP socket shared with other
// listeners of the port, drained from the caller's timer.
#include "GameFinder.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "Announcement.h"
#include "LocalAddresses.h"

namespace {

TFileDescriptor OpenListeningSocket(std::uint16_t port) {
  TFileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket) return socket;
  const int s = socket.Handle();
  // Both options, so that two copies of the game on one machine (or one
  // copy started twice in a row) can listen together: each broadcast is
  // delivered to every socket bound to the port.
  const int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(s, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
  return socket;
}

}  // namespace

TGameFinder::TGameFinder(std::uint16_t port) : TGameFinder(port, TOptions{}) {}

TGameFinder::TGameFinder(std::uint16_t port, TOptions options) : Options_(std::move(options)), Port_(port) {
  if (!Options_.Now) Options_.Now = [] { return TClock::now(); };
  if (port != 0) Socket_ = OpenListeningSocket(port);
}

TGameFinder::~TGameFinder() = default;

void TGameFinder::Poll() {
  const TClock::time_point now = Options_.Now();
  // Stale games go first, before anything new is read: they are the ones
  // that make room when the list is full.
  std::erase_if(Games_, [&](const TFoundGame& game) { return !Fresh(game, now); });
  if (!Socket_) return;

  // One byte more than the largest announcement, and MSG_TRUNC reporting the
  // real size: a longer datagram is never mistaken for a valid one.
  std::array<std::uint8_t, AnnouncementMaxSize + 1> buffer{};
  for (std::size_t i = 0; i < Options_.MaxDatagramsPerPoll; ++i) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t size = recvfrom(Socket_.Handle(), buffer.data(), buffer.size(), MSG_TRUNC,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (size < 0) {
      if (errno == EINTR) continue;
      break;  // nothing more for now (or an error the next poll may not have)
    }
    ++Received_;
    const auto length = std::min(static_cast<std::size_t>(size), buffer.size());
    const auto datagram = std::span<const std::uint8_t>(buffer.data(), length);
    std::optional<TAnnouncement> announcement;
    if (static_cast<std::size_t>(size) <= AnnouncementMaxSize && from.sin_family == AF_INET)
      announcement = ParseAnnouncement(datagram);
    // Another port would be a game this joiner cannot reach: joining uses
    // its own port.
    if (!announcement || announcement->Port != Port_) {
      ++Ignored_;
      continue;
    }
    Heard(ntohl(from.sin_addr.s_addr), announcement->Port, std::move(announcement->Name), now);
  }
}

void TGameFinder::Heard(std::uint32_t address, std::uint16_t port, std::string name,
                        TClock::time_point now) {
  const auto known = std::find_if(Games_.begin(), Games_.end(), [&](const TFoundGame& game) {
    return game.Address == address && game.Port == port;
  });
  if (known != Games_.end()) {
    known->Name = std::move(name);  // a host may come back with another player's name
    known->LastHeard = now;
    return;
  }
  // Full: Poll has already dropped every game not heard within the expiry,
  // so each listed game still announces and keeps its place; a crowd of
  // newcomers never pushes one out.
  if (Games_.size() >= Options_.MaxGames) {
    ++Ignored_;
    return;
  }
  TFoundGame game;
  game.Address = address;
  game.Port = port;
  game.Name = std::move(name);
  game.AddressText = FormatIPv4(address);
  game.LastHeard = now;
  const auto place = std::lower_bound(
      Games_.begin(), Games_.end(), game, [](const TFoundGame& a, const TFoundGame& b) {
        return std::tie(a.Address, a.Port) < std::tie(b.Address, b.Port);
      });
  Games_.insert(place, std::move(game));
}

bool TGameFinder::Fresh(const TFoundGame& game, TClock::time_point now) const {
  return now - game.LastHeard <= Options_.Expiry;
}

std::vector<TFoundGame> TGameFinder::Games() const {
  const TClock::time_point now = Options_.Now();
  std::vector<TFoundGame> games;
  std::copy_if(Games_.begin(), Games_.end(), std::back_inserter(games),
               [&](const TFoundGame& game) { return Fresh(game, now); });
  return games;
}
