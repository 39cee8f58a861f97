// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// This machine's addresses: the host's address line, the choice of the
// interfaces to broadcast on, and what the system reports inside the two
// test networks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DiscoveryTestKit.h"
#include "LocalAddresses.h"
#include "Texts.h"
#include "Cp1251.h"

namespace {

using disctest::DiscoveryLoopbackOnly;
using disctest::DiscoveryVeth;

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(HostAddressLineTest, JoinsTheAddressesAndThePort) {
  const struct {
    std::vector<std::string> Addresses;
    std::uint16_t Port;
    const char* Line;
  } cases[] = {
      {{"192.168.1.23"}, 38517, "Ваш адрес для соперника: 192.168.1.23, порт 38517"},
      {{"192.168.1.23", "10.0.0.5"}, 1, "Ваш адрес для соперника: 192.168.1.23, 10.0.0.5, порт 1"},
      {{}, 65535, "Ваш адрес для соперника: 127.0.0.1, порт 65535"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp1251ToUtf8(Texts::HostAddressLine(c.Addresses, c.Port)), c.Line);
}

TEST(BroadcastInterfacesTest, KeepsOnlyWhereABroadcastCanGo) {
  auto item = [](const char* name, unsigned index, std::uint32_t address, std::uint32_t broadcast,
                 bool loopback = false) {
    TIPv4Interface i;
    i.Name = name;
    i.Index = index;
    i.Address = address;
    i.Broadcast = broadcast;
    i.Loopback = loopback;
    return i;
  };
  const std::vector<TIPv4Interface> all = {
      item("lo", 1, 0x7F000001, 0x7FFFFFFF, true),  // loopback, even with a broadcast address
      item("eth0", 2, 0xC0A80117, 0xC0A801FF),      // 192.168.1.23/24: kept
      item("eth0", 2, 0xC0A80118, 0xC0A801FF),      // a second address, same subnet: once
      item("eth0", 2, 0x0A000005, 0x0A0000FF),      // another subnet on eth0: kept
      item("tun0", 3, 0x0A080001, 0),               // point-to-point: no broadcast
      item("wg0", 4, 0x0A090001, 0x0A090001),       // a /32: broadcast is itself
      item("gone", 0, 0xAC100001, 0xAC1000FF),      // vanished before its index was read
      item("wlan0", 5, 0xC0A80117, 0xC0A801FF),     // same subnet on another interface: kept
  };
  std::vector<std::string> kept;
  for (const TIPv4Interface& i : BroadcastInterfaces(all))
    kept.push_back(i.Name + " " + FormatIPv4(i.Broadcast));
  EXPECT_EQ(kept, (std::vector<std::string>{"eth0 192.168.1.255", "eth0 10.0.0.255",
                                            "wlan0 192.168.1.255"}));
}

TEST_F(DiscoveryVeth, TheAddressesAreTheVethPair) {
  const std::vector<std::string> addresses = LocalIPv4Addresses();
  EXPECT_EQ(Sorted(addresses), (std::vector<std::string>{"10.77.0.1", "10.77.0.2"}));
  EXPECT_EQ(Cp1251ToUtf8(Texts::HostAddressLine(LocalIPv4Addresses(), 38517)),
            "Ваш адрес для соперника: " + addresses[0] + ", " + addresses[1] + ", порт 38517");

  std::vector<std::string> targets;
  for (const TIPv4Interface& i : BroadcastInterfaces(IPv4Interfaces()))
    targets.push_back(i.Name + " " + FormatIPv4(i.Address) + " " + FormatIPv4(i.Broadcast));
  EXPECT_EQ(Sorted(targets), (std::vector<std::string>{"v0 10.77.0.1 10.77.0.255",
                                                       "v1 10.77.0.2 10.77.0.255"}));
}

TEST_F(DiscoveryVeth, AnInterfaceThatIsDownIsNeitherListedNorBroadcastOn) {
  ASSERT_TRUE(disctest::SetInterfaceUp("v1", false));
  const std::vector<std::string> addresses = LocalIPv4Addresses();
  // v0 stays up but loses its carrier with its peer (the kernel marks it a
  // moment later): listed, not broadcast on.
  const bool noTargets =
      disctest::WaitUntil([] { return BroadcastInterfaces(IPv4Interfaces()).empty(); });
  ASSERT_TRUE(disctest::SetInterfaceUp("v1", true));
  EXPECT_EQ(addresses, (std::vector<std::string>{"10.77.0.1"}));
  EXPECT_TRUE(noTargets);
  // Both ends back for the tests that follow.
  ASSERT_TRUE(disctest::WaitUntil([] { return BroadcastInterfaces(IPv4Interfaces()).size() == 2; }));
}

TEST_F(DiscoveryLoopbackOnly, TheAddressIsLoopbackWhenThereIsNothingElse) {
  EXPECT_EQ(LocalIPv4Addresses(), (std::vector<std::string>{"127.0.0.1"}));
  EXPECT_EQ(Cp1251ToUtf8(Texts::HostAddressLine(LocalIPv4Addresses(), 38517)), "Ваш адрес для соперника: 127.0.0.1, порт 38517");
  EXPECT_TRUE(BroadcastInterfaces(IPv4Interfaces()).empty());
}

}  // namespace
