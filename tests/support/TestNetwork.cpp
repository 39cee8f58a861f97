// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The namespace guard reads the interfaces through if_nameindex and the
// veth driver's ethtool statistics.
#include "TestNetwork.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "FileDescriptor.h"
#include "LocalAddresses.h"

namespace testsupport {
namespace {

// Decides whether the process runs in a network namespace fit for the tests. EnterTestNetwork runs
// the detection, prints the reason for a refusal to stderr, and on success stores the layout here
// for CurrentTestNetwork to return. Two layouts pass: loopback alone, or loopback plus a veth pair
// whose ends and addresses are checked. Until EnterTestNetwork has succeeded, the stored value is
// just the default, so call it first.
TTestNetwork Current = TTestNetwork::LoopbackOnly;

// The request must start with its command word; the kernel writes the answer into the same buffer.
// Copying at most IFNAMSIZ - 1 bytes into the zeroed ifreq keeps the name terminated.
bool Ethtool(int control, const std::string& name, void* request) {
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
  ifr.ifr_data = static_cast<char*>(request);
  return ioctl(control, SIOCETHTOOL, &ifr) == 0;
}

// The interface's driver name, and its "peer_ifindex" statistic when the
// driver is veth (the index of the other end, in the other end's namespace).
bool VethPeer(int control, const std::string& name, unsigned& peerIndex) {
  ethtool_drvinfo info{};
  info.cmd = ETHTOOL_GDRVINFO;
  if (!Ethtool(control, name, &info)) return false;
  if (std::string(info.driver) != "veth" || info.n_stats == 0) return false;
  const std::uint32_t count = info.n_stats;

  // The header is followed directly by the labels, ETH_GSTRING_LEN bytes each, so one buffer has
  // to hold both; the statistics below are laid out the same way with 64-bit values.
  std::vector<std::uint8_t> stringsBuffer(sizeof(ethtool_gstrings) + count * ETH_GSTRING_LEN);
  auto* strings = reinterpret_cast<ethtool_gstrings*>(stringsBuffer.data());
  strings->cmd = ETHTOOL_GSTRINGS;
  strings->string_set = ETH_SS_STATS;
  strings->len = count;
  if (!Ethtool(control, name, strings)) return false;

  std::vector<std::uint8_t> statsBuffer(sizeof(ethtool_stats) + count * sizeof(std::uint64_t));
  auto* stats = reinterpret_cast<ethtool_stats*>(statsBuffer.data());
  stats->cmd = ETHTOOL_GSTATS;
  stats->n_stats = count;
  if (!Ethtool(control, name, stats)) return false;

  // Label i names value i. The length is read back after the call, so the smaller count bounds the
  // loop.
  for (std::uint32_t i = 0; i < std::min(count, strings->len); ++i) {
    const char* label = reinterpret_cast<const char*>(strings->data + i * ETH_GSTRING_LEN);
    if (std::strncmp(label, "peer_ifindex", ETH_GSTRING_LEN) == 0) {
      peerIndex = static_cast<unsigned>(stats->data[i]);
      return true;
    }
  }
  return false;
}

bool SameNamespaceAsInit() {
  struct stat mine{}, init{};
  // Unreadable for a user without root; the interface check below still holds.
  if (stat("/proc/self/ns/net", &mine) != 0 || stat("/proc/1/ns/net", &init) != 0) return false;
  // A namespace is identified by the device and inode of its /proc entry together.
  return mine.st_dev == init.st_dev && mine.st_ino == init.st_ino;
}

}  // namespace

// Sets the reason only when it returns nothing. The cheap checks on namespace and names come
// first, so the driver is queried only once lo, v0 and v1 are known to exist.
std::optional<TTestNetwork> DetectTestNetwork(std::string& why) {
  if (SameNamespaceAsInit()) {
    why = "this is the machine's own network namespace";
    return std::nullopt;
  }
  std::map<std::string, unsigned> links;
  if (struct if_nameindex* list = if_nameindex()) {
    // The list ends at an entry whose index is 0.
    for (const struct if_nameindex* entry = list; entry->if_index != 0; ++entry)
      links[entry->if_name] = entry->if_index;
    if_freenameindex(list);
  }
  std::string names;
  for (const auto& [name, index] : links) names += name + " ";

  if (links.size() == 1 && links.count("lo") == 1) return TTestNetwork::LoopbackOnly;
  if (links.size() != 3 || links.count("lo") == 0 || links.count("v0") == 0 ||
      links.count("v1") == 0) {
    why = "the interfaces are " + names + "instead of lo, or lo v0 v1";
    return std::nullopt;
  }
  const TFileDescriptor control(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  unsigned peerOf0 = 0, peerOf1 = 0;
  // Each end must name the other: with v0 at index 2 and v1 at 3, v0 has to report 3 and v1 has to
  // report 2.
  if (!control || !VethPeer(control.Handle(), "v0", peerOf0) ||
      !VethPeer(control.Handle(), "v1", peerOf1) || peerOf0 != links["v1"] ||
      peerOf1 != links["v0"]) {
    why = "v0 and v1 are not the two ends of one veth pair";
    return std::nullopt;
  }
  std::vector<std::string> addresses;
  for (const TIPv4Interface& item : IPv4Interfaces())
    if (!item.Loopback) addresses.push_back(item.Name + "=" + FormatIPv4(item.Address));
  // Sorting makes the comparison independent of the order in which interfaces are listed; a
  // missing or additional address fails it.
  std::sort(addresses.begin(), addresses.end());
  if (addresses != std::vector<std::string>{"v0=10.77.0.1", "v1=10.77.0.2"}) {
    why = "the veth pair does not hold 10.77.0.1 (v0) and 10.77.0.2 (v1)";
    return std::nullopt;
  }
  return TTestNetwork::VethPair;
}

bool EnterTestNetwork(const char* program) {
  std::string why;
  const std::optional<TTestNetwork> network = DetectTestNetwork(why);
  if (!network) {
    std::fprintf(stderr,
                 "%s: REFUSING to run: %s.\n"
                 "Its games announce themselves on the LAN; run it only inside a private network\n"
                 "namespace: through ctest, or as tools/netns-run.sh [--veth] %s [ARG...]\n",
                 program, why.c_str(), program);
    return false;
  }
  Current = *network;
  return true;
}

TTestNetwork CurrentTestNetwork() { return Current; }

}  // namespace testsupport
