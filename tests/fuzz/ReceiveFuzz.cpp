// libFuzzer target: arbitrary byte streams from a joiner, fed to the host's
// receiving side — the greeting check, the announcement and the receive
// loop — through a real local stream socket, with this thread playing the
// game window's timer. Each input ends with every network thread gone.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GameState.h"
#include "Net.h"

namespace {

int WakeFd = -1;  // the network thread's wake-ups, as the timer would see them

void OnWake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(WakeFd, &one, sizeof one);
}

sockaddr_un Address() {
  // An abstract address: nothing on disk, gone with its last descriptor.
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string name = "velmora-fuzz-" + std::to_string(getpid());
  std::memcpy(a.sun_path + 1, name.data(), name.size());
  return a;
}

socklen_t AddressLength() {
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::strlen(Address().sun_path + 1));
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz harness: %s (%s)\n", what, std::strerror(errno));
  std::abort();
}

// Takes every line the network thread posts, and waits a little for more.
void TakeLines(int client) {
  TakeChatLine([](const std::string&) {});
  pollfd p[2] = {{WakeFd, POLLIN, 0}, {client, POLLIN, 0}};
  poll(p, client >= 0 ? 2 : 1, 1);
  if (p[0].revents & POLLIN) {
    std::uint64_t n = 0;
    [[maybe_unused]] const ssize_t r = read(WakeFd, &n, sizeof n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (WakeFd < 0) Fail("eventfd");
  SetWakeHook(&OnWake);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Clock = std::chrono::steady_clock;
  ResetGameState();
  PlayerName = "Fuzz";
  MapSent = size % 2 == 1;  // both ways of a fleet's arrival

  const sockaddr_un address = Address();
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) Fail("socket");
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), AddressLength()) != 0) Fail("bind");
  if (listen(listener, 1) != 0) Fail("listen");
  if (!ServeListeningSocket(listener)) Fail("serve");

  const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (client < 0) Fail("socket");
  if (connect(client, reinterpret_cast<const sockaddr*>(&address), AddressLength()) != 0) Fail("connect");

  // Send the stream while taking lines, until the host has closed its end
  // (a refusal, EXIT, or the end of the stream). The host never sends.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  std::size_t sent = 0;
  bool sending = true;
  for (;;) {
    if (sending) {
      const ssize_t n = send(client, data + sent, size - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) sending = false;
      if (sent == size) {
        shutdown(client, SHUT_WR);
        sending = false;
      }
    }
    std::uint8_t sink[256];
    const ssize_t r = recv(client, sink, sizeof sink, 0);
    if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) break;
    if (Clock::now() > deadline) Fail("the host never closed the connection");
    TakeLines(client);
  }
  close(client);

  // Leave as Cancel does, then let every thread finish its last lines.
  CloseConnections();
  while (LiveNetworkThreads() > 0) {
    if (Clock::now() > deadline) Fail("a network thread did not end");
    TakeLines(-1);
  }
  return 0;
}
