// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Thin socket helpers for the discovery tests.
#include "DiscoveryTestKit.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "FileDescriptor.h"

namespace disctest {

// Looks the counter up by its field name rather than by a fixed column, and gives 0 when the file
// or the field cannot be found.
std::uint64_t UdpDatagramsSent() {
  // Two "Udp:" lines: the field names, then the values.
  std::ifstream snmp("/proc/self/net/snmp");
  std::string line, names;
  while (std::getline(snmp, line)) {
    // The colon and space keep out the "UdpLite:" lines, which share the first three letters.
    if (line.rfind("Udp: ", 0) != 0) continue;
    if (names.empty()) {
      names = line;
      continue;
    }
    std::istringstream nameStream(names), valueStream(line);
    std::string name, value;
    // Both lines begin with the "Udp:" label, so reading one word from each in step keeps every
    // name beside its value.
    while (nameStream >> name && valueStream >> value)
      if (name == "OutDatagrams") return std::stoull(value);
    break;
  }
  return 0;
}

bool SendDatagram(std::span<const std::uint8_t> bytes, const char* fromAddress,
                  const char* toAddress, std::uint16_t port) {
  const TFileDescriptor s(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!s) return false;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  if (inet_pton(AF_INET, fromAddress, &from.sin_addr) != 1) return false;
  // The port in `from` is still zero, so the kernel picks a free one; binding fixes only the
  // source address.
  if (bind(s.Handle(), reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (inet_pton(AF_INET, toAddress, &to.sin_addr) != 1) return false;
  const ssize_t sent = sendto(s.Handle(), bytes.data(), bytes.size(), 0,
                              reinterpret_cast<const sockaddr*>(&to), sizeof to);
  // The size is cast to signed so that a failed send, -1, compares as a plain mismatch.
  return sent == static_cast<ssize_t>(bytes.size());
}

bool SetInterfaceUp(const char* name, bool up) {
  const TFileDescriptor control(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!control) return false;
  ifreq ifr{};
  // The zeroed struct keeps the last byte as terminator, even when a long name is cut.
  std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
  // SIOCSIFFLAGS writes the whole flag word, so the current flags are read first and only IFF_UP
  // changes.
  if (ioctl(control.Handle(), SIOCGIFFLAGS, &ifr) != 0) return false;
  if (up)
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
  else
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags & ~IFF_UP);
  return ioctl(control.Handle(), SIOCSIFFLAGS, &ifr) == 0;
}

}  // namespace disctest
