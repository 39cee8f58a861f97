// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The session's announcing, inside the veth test network where a broadcast
// really goes out: a host that listens on the LAN is listed with its name and
// port until a joiner is accepted or hosting ends; a host for this machine
// alone, or on a socket handed to it, never sends a datagram.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Cp1251.h"
#include "DiscoveryTestKit.h"
#include "GameFinder.h"
#include "NetTestKit.h"

namespace {

using nettest::ConnectTo;
using testsupport::TRawPeer;

constexpr std::uint16_t GamePort = 38517;

class SessionDiscovery : public nettest::NetTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(disctest::CurrentTestNetwork(), disctest::TTestNetwork::VethPair)
        << "run through tools/netns-run.sh --veth";
    NetTest::SetUp();
  }
};

std::vector<TFoundGame> GamesFrom(TGameFinder& finder, const std::string& address) {
  finder.Poll();
  std::vector<TFoundGame> games = finder.Games();
  std::erase_if(games, [&](const TFoundGame& g) { return g.AddressText != address; });
  return games;
}

// A TCP connect from this namespace to address:port succeeds.
bool Connects(const char* address, std::uint16_t port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, address, &to.sin_addr);
  const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  close(s);
  return connected;
}

// A socket listening on every address of the namespace, as a tool would hand one over.
int ListeningSocket(std::uint16_t port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(port);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  const int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 || listen(s, 1) != 0) {
    close(s);
    return NoSocket;
  }
  return s;
}

TEST_F(SessionDiscovery, AHostIsListedWithItsNameAndPortUntilAJoinerIsAccepted) {
  TGameFinder finder(GamePort);
  ASSERT_TRUE(finder.Listening());
  S.Port = GamePort;
  S.PlayerName = Utf8ToCp1251("Капитан Немо");
  ASSERT_TRUE(Session.StartServer());
  EXPECT_TRUE(Session.Announcing());

  // Both ends of the pair carry the announcement.
  for (const std::string address : {"10.77.0.1", "10.77.0.2"}) {
    SCOPED_TRACE(address);
    ASSERT_TRUE(disctest::WaitUntil([&] { return !GamesFrom(finder, address).empty(); }));
    const std::vector<TFoundGame> games = GamesFrom(finder, address);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].Port, GamePort);
    EXPECT_EQ(games[0].Name, S.PlayerName);
  }

  // A stray client with a wrong greeting is refused; the game stays on offer.
  TRawPeer stray = ConnectTo(GamePort);
  ASSERT_TRUE(stray.Send("Hello"));
  EXPECT_TRUE(stray.SeesClosed());
  const std::uint64_t rounds = Session.AnnouncerStats().Rounds;
  EXPECT_TRUE(disctest::WaitUntil([&] { return Session.AnnouncerStats().Rounds > rounds; }));
  EXPECT_TRUE(Session.Announcing());

  // A joiner who greets and names itself takes it off: announcing has ended
  // before the first line about the joiner is posted.
  TRawPeer joiner = ConnectTo(GamePort);
  ASSERT_TRUE(joiner.Greet(Utf8ToCp1251("Гость")));
  ASSERT_TRUE(Timer->WaitForLines(1));
  EXPECT_FALSE(Session.Announcing());
  EXPECT_GE(Session.AnnouncerStats().Sent, 2u);
  EXPECT_EQ(Session.AnnouncerStats().Failed, 0u);
}

TEST_F(SessionDiscovery, HostingEndsAnnouncing) {
  // Cancelled while waiting.
  S.Port = GamePort;
  ASSERT_TRUE(Session.StartServer());
  EXPECT_TRUE(Session.Announcing());
  Session.Leave();
  EXPECT_FALSE(Session.Announcing());

  // A port that cannot be listened on: nothing is announced for it.
  const int taken = ListeningSocket(GamePort);
  ASSERT_NE(taken, NoSocket);
  EXPECT_FALSE(Session.StartServer());
  EXPECT_FALSE(Session.Announcing());
  Session.CloseConnections();
  close(taken);

  // Joining elsewhere ends the announcing of the game this session hosted.
  ASSERT_TRUE(Session.StartServer());
  EXPECT_TRUE(Session.Announcing());
  nettest::TRawHost other;
  JoinRawHost(other);
  EXPECT_FALSE(Session.Announcing());
}

TEST_F(SessionDiscovery, HostsForThisMachineOrOnAGivenSocketNeverAnnounce) {
  const std::uint64_t sentBefore = disctest::UdpDatagramsSent();
  for (const bool local : {true, false}) {
    SCOPED_TRACE(local ? "StartServerLocal" : "ServeListeningSocket");
    const std::size_t before = Timer->Count();
    S.Port = GamePort;
    if (local) {
      ASSERT_TRUE(Session.StartServerLocal());
      // This machine alone: on loopback, not on the namespace's LAN.
      sockaddr_in bound{};
      socklen_t length = sizeof bound;
      ASSERT_EQ(getsockname(Session.ListenSocket(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
      EXPECT_EQ(ntohl(bound.sin_addr.s_addr), INADDR_LOOPBACK);
      EXPECT_NE(Session.ListeningPort(), 0);
      EXPECT_FALSE(Connects("10.77.0.1", Session.ListeningPort()));
    } else {
      ASSERT_TRUE(Session.ServeListeningSocket(ListeningSocket(GamePort)));
    }
    EXPECT_FALSE(Session.Announcing());
    TRawPeer joiner = ConnectTo(Session.ListeningPort());
    ASSERT_TRUE(joiner.Greet("Bot"));
    ASSERT_TRUE(Timer->WaitForLines(before + 2));
    EXPECT_FALSE(Session.Announcing());
    EXPECT_EQ(Session.AnnouncerStats().Rounds, 0u);
    Session.CloseConnections();
  }
  EXPECT_EQ(disctest::UdpDatagramsSent(), sentBefore);
}

}  // namespace
