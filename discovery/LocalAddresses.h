// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// This machine's IPv4 interfaces as discovery needs them: where a host can
// broadcast its announcement, and which addresses it tells its player to
// pass on to the opponent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One IPv4 address of an interface that is up (getifaddrs).
struct TIPv4Interface {
  std::string Name;
  unsigned Index = 0;             // interface index; 0 when unknown
  std::uint32_t Address = 0;      // host byte order
  std::uint32_t Broadcast = 0;    // host byte order; 0 when the interface cannot broadcast
  bool Loopback = false;
};

// Every IPv4 address of every interface that is up, in the system's order.
// Empty when the system cannot list them.
std::vector<TIPv4Interface> IPv4Interfaces();

// The entries of `interfaces` a broadcast can go out of: not loopback,
// broadcast-capable and running, with a broadcast address that is neither
// 0.0.0.0 nor the interface's own address. One per (index, broadcast) pair.
std::vector<TIPv4Interface> BroadcastInterfaces(const std::vector<TIPv4Interface>& interfaces);

// Dotted text of an address in host byte order, e.g. "192.168.1.23".
std::string FormatIPv4(std::uint32_t address);

// This machine's IPv4 addresses except loopback, each once, in the system's
// order; "127.0.0.1" alone when there is nothing else.
std::vector<std::string> LocalIPv4Addresses();
