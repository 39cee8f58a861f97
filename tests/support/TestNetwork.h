// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The guard every test program (and every benchmark that hosts a game)
// passes before it runs: it must be inside a private network namespace made
// by tools/netns-run.sh, so that no datagram of a test, a host's LAN
// announcement above all, can ever leave this machine.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

// The networks tools/netns-run.sh makes.
enum class TTestNetwork {
  LoopbackOnly,  // lo alone
  VethPair,      // lo and v0 (10.77.0.1/24) <-> v1 (10.77.0.2/24), both ends here
};

// Which of the two networks this process runs in, or nothing with the
// reason in `why` when it is anything else: the machine's own namespace,
// another interface, a veth end whose peer is elsewhere, ...
std::optional<TTestNetwork> DetectTestNetwork(std::string& why);

// main()'s first step: finds the network and remembers it, or prints why
// `program` refuses to run and how to run it, and returns false.
bool EnterTestNetwork(const char* program);

// The network EnterTestNetwork found; fixtures that need one check it.
TTestNetwork CurrentTestNetwork();

}  // namespace testsupport
