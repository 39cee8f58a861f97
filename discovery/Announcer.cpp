// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The announcing thread: one UDP socket with SO_BROADCAST, one datagram per
// broadcast-capable interface per round, each sent out of that interface.
#include "Announcer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "Announcement.h"
#include "LocalAddresses.h"
#include "ThreadCheck.h"

namespace {

int OpenBroadcastSocket() {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  const int on = 1;
  if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Sends `datagram` to the interface's broadcast address and `port`, out of
// that interface and from its address. Without the explicit interface the
// routing table would pick one interface for every subnet that several
// interfaces share, and the others would never hear the game.
bool SendOutOf(int socket, const TIPv4Interface& target, std::uint16_t port,
               const std::vector<std::uint8_t>& datagram) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(target.Broadcast);

  iovec data{};
  data.iov_base = const_cast<std::uint8_t*>(datagram.data());
  data.iov_len = datagram.size();

  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr message{};
  message.msg_name = &to;
  message.msg_namelen = sizeof to;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = IPPROTO_IP;
  header->cmsg_type = IP_PKTINFO;
  header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  info.ipi_ifindex = static_cast<int>(target.Index);
  info.ipi_spec_dst.s_addr = htonl(target.Address);
  std::memcpy(CMSG_DATA(header), &info, sizeof info);

  // Never blocks: a full send queue only loses this round's datagram.
  ssize_t sent;
  do {
    sent = sendmsg(socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(datagram.size());
}

}  // namespace

TAnnouncer::~TAnnouncer() { Stop(); }

bool TAnnouncer::Start(std::uint16_t port, std::string_view nameCp1251,
                       std::chrono::milliseconds interval) {
  Stop();
  if (port == 0) return false;
  const int s = OpenBroadcastSocket();
  if (s < 0) return false;
  // A zero or negative interval would make the thread spin.
  interval = std::max(interval, std::chrono::milliseconds(10));

  Rounds_ = 0;
  RoundsWithoutTarget_ = 0;
  Sent_ = 0;
  Failed_ = 0;
  {
    std::lock_guard lock(Mutex_);
    StopRequested_ = false;
  }
  ExpectNoThread(Thread_, "TAnnouncer::Start");
  try {
    Thread_ = std::jthread(&TAnnouncer::Run, this, s, port, EncodeAnnouncement(port, nameCp1251),
                          interval);
  } catch (const std::system_error&) {
    close(s);
    return false;
  }
  Active_ = true;
  return true;
}

void TAnnouncer::Stop() {
  if (!Thread_.joinable()) return;
  {
    std::lock_guard lock(Mutex_);
    StopRequested_ = true;
  }
  Wake_.notify_all();
  Thread_.join();
  Active_ = false;
}

void TAnnouncer::RequestStop() {
  std::unique_lock lock(Mutex_);
  StopRequested_ = true;
  Wake_.notify_all();
  Wake_.wait(lock, [this] { return !InRound_; });
  Active_ = false;
}

TAnnouncer::TStats TAnnouncer::Stats() const {
  TStats stats;
  stats.Rounds = Rounds_.load();
  stats.RoundsWithoutTarget = RoundsWithoutTarget_.load();
  stats.Sent = Sent_.load();
  stats.Failed = Failed_.load();
  return stats;
}

void TAnnouncer::Run(int socket, std::uint16_t port, std::vector<std::uint8_t> datagram,
                     std::chrono::milliseconds interval) {
  std::unique_lock lock(Mutex_);
  while (!StopRequested_) {
    InRound_ = true;
    lock.unlock();
    Round(socket, port, datagram);
    lock.lock();
    InRound_ = false;
    Wake_.notify_all();  // a RequestStop may wait for the round to end
    Wake_.wait_for(lock, interval, [this] { return StopRequested_; });
  }
  lock.unlock();
  close(socket);
}

void TAnnouncer::Round(int socket, std::uint16_t port, const std::vector<std::uint8_t>& datagram) {
  ++Rounds_;
  // Listed again every round: a cable plugged in or a Wi-Fi that comes up
  // while the host waits is announced on from then on.
  const std::vector<TIPv4Interface> targets = BroadcastInterfaces(IPv4Interfaces());
  if (targets.empty()) ++RoundsWithoutTarget_;
  for (const TIPv4Interface& target : targets) {
    if (SendOutOf(socket, target, port, datagram))
      ++Sent_;
    else
      ++Failed_;
  }
}
