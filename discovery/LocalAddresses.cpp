// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// IPv4 interfaces through getifaddrs, and the host's address line.
#include "LocalAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <utility>


namespace {

// Copies the system's linked list of interface addresses into plain records, which are then
// filtered for broadcasting or turned into text. Addresses become host byte order as they are read
// and go back to network order only for printing. Reading one assumes an AF_INET sockaddr, so
// IsInet is checked first. Nothing is cached between calls.
std::uint32_t HostOrder(const sockaddr* address) {
  return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

bool IsInet(const sockaddr* address) { return address != nullptr && address->sa_family == AF_INET; }

// Every loopback address, whatever the interface claims.
bool IsLoopbackAddress(std::uint32_t address) { return (address >> 24) == 127; }

}  // namespace

std::vector<TIPv4Interface> IPv4Interfaces() {
  std::vector<TIPv4Interface> result;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return result;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An entry may carry no address at all, hence the null check inside IsInet. An interface with
    // two IPv4 addresses yields two items.
    if (!IsInet(entry->ifa_addr) || (entry->ifa_flags & IFF_UP) == 0) continue;
    TIPv4Interface item;
    item.Name = entry->ifa_name != nullptr ? entry->ifa_name : "";
    // Gives 0 if the interface has gone since the listing; BroadcastInterfaces then leaves the
    // item out.
    item.Index = if_nametoindex(item.Name.c_str());
    item.Address = HostOrder(entry->ifa_addr);
    item.Loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0 || IsLoopbackAddress(item.Address);
    // ifa_broadaddr shares its storage with the point-to-point peer address:
    // it is a broadcast address only when the interface says it broadcasts.
    if ((entry->ifa_flags & IFF_BROADCAST) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0 &&
        IsInet(entry->ifa_broadaddr))
      item.Broadcast = HostOrder(entry->ifa_broadaddr);
    result.push_back(std::move(item));
  }
  // Freed only after the loop, since each entry's name and addresses live inside the list.
  freeifaddrs(list);
  return result;
}

std::vector<TIPv4Interface> BroadcastInterfaces(const std::vector<TIPv4Interface>& interfaces) {
  std::vector<TIPv4Interface> result;
  for (const TIPv4Interface& item : interfaces) {
    if (item.Loopback || item.Index == 0 || item.Broadcast == 0 || item.Broadcast == item.Address)
      continue;
    const bool seen = std::any_of(result.begin(), result.end(), [&](const TIPv4Interface& other) {
      return other.Index == item.Index && other.Broadcast == item.Broadcast;
    });
    if (!seen) result.push_back(item);
  }
  return result;
}

std::string FormatIPv4(std::uint32_t address) {
  in_addr raw{};
  // Host-order 0xC0A80117 prints as 192.168.1.23.
  raw.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &raw, text, sizeof text);
  return text;
}

std::vector<std::string> LocalIPv4Addresses() {
  std::vector<std::string> result;
  for (const TIPv4Interface& item : IPv4Interfaces()) {
    if (item.Loopback) continue;
    std::string text = FormatIPv4(item.Address);
    if (std::find(result.begin(), result.end(), text) == result.end())
      result.push_back(std::move(text));
  }
  if (result.empty()) result.emplace_back("127.0.0.1");
  return result;
}
