// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the discovery tests: the namespace's UDP send counter, a raw
// datagram sender, waits with a deadline, and fixtures for the two test
// networks.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "TestNetwork.h"
#include "WaitUntil.h"

namespace disctest {

using namespace std::chrono_literals;

// The guard and the networks tools/netns-run.sh makes live in the shared
// test support; main() (the shared one) has found which one this is.
using testsupport::CurrentTestNetwork;
using testsupport::TTestNetwork;

// UDP datagrams this network namespace has sent so far (Udp OutDatagrams of
// /proc/self/net/snmp); nothing else in a fresh namespace sends any.
std::uint64_t UdpDatagramsSent();

// Sends one datagram from `fromAddress` (any port) to `toAddress`:`port`,
// addresses in dotted text. False when it could not be sent.
bool SendDatagram(std::span<const std::uint8_t> bytes, const char* fromAddress,
                  const char* toAddress, std::uint16_t port);

// Sets an interface's IFF_UP flag.
bool SetInterfaceUp(const char* name, bool up);

// The tests' one wait, with its deadline.
using testsupport::WaitUntil;

// Tests that need the veth pair, and tests that need loopback alone: each
// fails at once when run in the other network.
class DiscoveryVeth : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CurrentTestNetwork(), TTestNetwork::VethPair)
        << "run through tools/netns-run.sh --veth";
  }
};

class DiscoveryLoopbackOnly : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CurrentTestNetwork(), TTestNetwork::LoopbackOnly)
        << "run through tools/netns-run.sh without --veth";
  }
};

}  // namespace disctest
