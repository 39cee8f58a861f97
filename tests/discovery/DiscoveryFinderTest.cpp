// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A host that announces and a joiner that lists it, inside the test
// network: what the list shows, when an entry drops, the cap, malformed
// datagrams, two listeners on one port, and that the finder never sends.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Announcement.h"
#include "Announcer.h"
#include "Cp1251.h"
#include "DiscoveryTestKit.h"
#include "GameFinder.h"
#include "Texts.h"

namespace {

using namespace std::chrono_literals;
using disctest::DiscoveryLoopbackOnly;
using disctest::DiscoveryVeth;
using disctest::WaitUntil;

constexpr std::uint16_t GamePort = 38517;

// Announces every 20 ms, so a test never waits for the one-second default.
constexpr auto FastInterval = 20ms;

bool Lists(TGameFinder& finder, const std::string& address) {
  finder.Poll();
  const std::vector<TFoundGame> games = finder.Games();
  return std::any_of(games.begin(), games.end(),
                     [&](const TFoundGame& g) { return g.AddressText == address; });
}

// A finder with a clock the test moves by hand.
struct TFakeClockFinder {
  std::shared_ptr<TGameFinder::TClock::time_point> Now =
      std::make_shared<TGameFinder::TClock::time_point>(TGameFinder::TClock::now());
  std::unique_ptr<TGameFinder> Finder;

  explicit TFakeClockFinder(std::size_t maxGames = 32) {
    TGameFinder::TOptions options;
    options.Expiry = 4s;
    options.MaxGames = maxGames;
    options.Now = [now = Now] { return *now; };
    Finder = std::make_unique<TGameFinder>(GamePort, options);
  }

  // Sends the datagram over loopback and polls until the finder has read it.
  bool Deliver(const std::vector<std::uint8_t>& datagram, const std::string& from = "127.0.0.1") {
    const std::uint64_t before = Finder->Received();
    if (!disctest::SendDatagram(datagram, from.c_str(), "127.0.0.1", GamePort)) return false;
    return WaitUntil([&] {
      Finder->Poll();
      return Finder->Received() > before;
    });
  }

  std::vector<std::uint16_t> Ports() const {
    std::vector<std::uint16_t> ports;
    for (const TFoundGame& g : Finder->Games()) ports.push_back(g.Port);
    return ports;
  }

  // The listed games by the last byte of their loopback address, in order.
  std::vector<int> Hosts() const {
    std::vector<int> hosts;
    for (const TFoundGame& g : Finder->Games()) hosts.push_back(static_cast<int>(g.Address & 0xFF));
    return hosts;
  }
};

// Loopback address 127.0.0.n: each stands for another host of the LAN.
std::string Host(int n) { return "127.0.0." + std::to_string(n); }

// Hosts first..last.
std::vector<int> Hosts(int first, int last) {
  std::vector<int> hosts;
  for (int n = first; n <= last; ++n) hosts.push_back(n);
  return hosts;
}

TEST_F(DiscoveryVeth, TheFinderListsAnAnnouncingHostFromEveryInterface) {
  const std::uint64_t sentBefore = disctest::UdpDatagramsSent();
  TGameFinder finder(GamePort);
  ASSERT_TRUE(finder.Listening());
  TAnnouncer announcer;
  const std::string name = Utf8ToCp1251("Капитан Немо");
  ASSERT_TRUE(announcer.Start(GamePort, name, FastInterval));
  EXPECT_TRUE(announcer.Active());

  // Each end of the pair carries its own broadcast, from its own address.
  ASSERT_TRUE(WaitUntil([&] { return Lists(finder, "10.77.0.1") && Lists(finder, "10.77.0.2"); }));
  announcer.Stop();
  EXPECT_FALSE(announcer.Active());

  finder.Poll();
  const std::vector<TFoundGame> games = finder.Games();
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].AddressText, "10.77.0.1");
  EXPECT_EQ(games[0].Address, 0x0A4D0001u);
  EXPECT_EQ(games[1].AddressText, "10.77.0.2");
  for (const TFoundGame& g : games) {
    EXPECT_EQ(g.Port, GamePort);
    EXPECT_EQ(g.Name, name);
  }
  EXPECT_EQ(Cp1251ToUtf8(Texts::FoundGameLine(games[0].Name, games[0].AddressText)), "Капитан Немо — 10.77.0.1");

  // Every datagram the namespace sent is one of the announcer's; the finder sent none.
  const TAnnouncer::TStats stats = announcer.Stats();
  EXPECT_GE(stats.Rounds, 1u);
  EXPECT_EQ(stats.RoundsWithoutTarget, 0u);
  EXPECT_EQ(stats.Failed, 0u);
  EXPECT_EQ(stats.Sent, 2 * stats.Rounds);
  EXPECT_EQ(disctest::UdpDatagramsSent() - sentBefore, stats.Sent);
  EXPECT_EQ(finder.Ignored(), 0u);
}

TEST_F(DiscoveryVeth, AHostThatStoppedDropsAfterTheExpiry) {
  TGameFinder::TOptions options;
  options.Expiry = 1s;
  TGameFinder finder(GamePort, options);
  TAnnouncer announcer;
  ASSERT_TRUE(announcer.Start(GamePort, "Bob", FastInterval));
  ASSERT_TRUE(WaitUntil([&] { return Lists(finder, "10.77.0.1"); }));
  // Announced every 20 ms, it stays listed for longer than the expiry.
  const auto until = TGameFinder::TClock::now() + 1500ms;
  while (TGameFinder::TClock::now() < until) {
    finder.Poll();
    ASSERT_FALSE(finder.Games().empty());
    std::this_thread::sleep_for(10ms);
  }
  announcer.Stop();
  EXPECT_TRUE(WaitUntil([&] {
    finder.Poll();
    return finder.Games().empty();
  }));
}

TEST_F(DiscoveryVeth, StopWakesTheAnnouncerAndItCanStartAgain) {
  TAnnouncer announcer;
  EXPECT_FALSE(announcer.Start(0, "Bob"));
  EXPECT_FALSE(announcer.Active());
  // An hour between rounds: without its wake-up Stop would hang the test.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(announcer.Start(GamePort, "Bob", 1h));
    ASSERT_TRUE(WaitUntil([&] { return announcer.Stats().Sent == 2; }));
    announcer.Stop();
    EXPECT_EQ(announcer.Stats().Rounds, 1u);
  }
  announcer.Stop();  // again: nothing to do
  ASSERT_TRUE(announcer.Start(GamePort, "Bob", 1h));
  // The destructor stops the running announcer.
}

TEST_F(DiscoveryVeth, TwoListenersOnOnePortBothHearTheHost) {
  TGameFinder first(GamePort);
  TGameFinder second(GamePort);
  ASSERT_TRUE(first.Listening());
  ASSERT_TRUE(second.Listening());
  TAnnouncer announcer;
  ASSERT_TRUE(announcer.Start(GamePort, "Bob", FastInterval));
  EXPECT_TRUE(WaitUntil([&] { return Lists(first, "10.77.0.1") && Lists(second, "10.77.0.1"); }));
}

TEST_F(DiscoveryVeth, APortHeldByAnotherProgramLeavesTheListEmpty) {
  const int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(GamePort);
  ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  TGameFinder finder(GamePort);
  EXPECT_FALSE(finder.Listening());
  finder.Poll();
  EXPECT_TRUE(finder.Games().empty());
  close(holder);
}

TEST_F(DiscoveryVeth, AGameIsForgottenOnlyAfterTheExpiry) {
  TFakeClockFinder f;
  ASSERT_TRUE(f.Deliver(EncodeAnnouncement(GamePort, "Ann")));
  *f.Now += 4s;
  f.Finder->Poll();
  EXPECT_EQ(f.Ports(), std::vector<std::uint16_t>{GamePort});
  // Heard again: the expiry counts from now, and the new name replaces the old.
  ASSERT_TRUE(f.Deliver(EncodeAnnouncement(GamePort, "Anna")));
  *f.Now += 4s;
  f.Finder->Poll();
  ASSERT_EQ(f.Finder->Games().size(), 1u);
  EXPECT_EQ(f.Finder->Games()[0].Name, "Anna");
  *f.Now += 1ms;
  EXPECT_TRUE(f.Finder->Games().empty());  // Games() alone already hides it
  f.Finder->Poll();
  EXPECT_TRUE(f.Finder->Games().empty());
}

TEST_F(DiscoveryVeth, TheListKeepsAtMostTheCap) {
  TFakeClockFinder f(32);
  const auto announcement = EncodeAnnouncement(GamePort, "x");
  for (int host = 1; host <= 40; ++host) ASSERT_TRUE(f.Deliver(announcement, Host(host)));
  EXPECT_EQ(f.Hosts(), Hosts(1, 32));
  EXPECT_EQ(f.Finder->Ignored(), 8u);

  // A listed game is still refreshed at the cap; a new one is not let in.
  *f.Now += 3s;
  ASSERT_TRUE(f.Deliver(announcement, Host(1)));
  ASSERT_TRUE(f.Deliver(announcement, Host(40)));
  *f.Now += 2s;
  f.Finder->Poll();
  EXPECT_EQ(f.Hosts(), std::vector<int>{1});
  // Room again: a new game gets in.
  ASSERT_TRUE(f.Deliver(announcement, Host(40)));
  EXPECT_EQ(f.Hosts(), (std::vector<int>{1, 40}));
}

// At the cap, a crowd of newcomers never pushes out a game that still
// announces: each keeps its place. A game not heard for the expiry is the
// first to go, and only it makes room.
TEST_F(DiscoveryVeth, AFullListKeepsTheGamesStillHeardAndDropsAStaleOneFirst) {
  TFakeClockFinder f(32);
  const auto announcement = EncodeAnnouncement(GamePort, "x");
  for (int host = 1; host <= 32; ++host) ASSERT_TRUE(f.Deliver(announcement, Host(host)));
  for (int round = 0; round < 3; ++round) {
    *f.Now += 3s;
    // Every listed game but 7 announces again, amid a crowd of newcomers.
    for (int host = 33; host <= 60; ++host) {
      ASSERT_TRUE(f.Deliver(announcement, Host(host)));
      if (host - 32 != 7) {
        ASSERT_TRUE(f.Deliver(announcement, Host(host - 32)));
      }
    }
    for (int host = 29; host <= 32; ++host) ASSERT_TRUE(f.Deliver(announcement, Host(host)));
    if (round == 0) {
      EXPECT_EQ(f.Hosts(), Hosts(1, 32)) << "7 was heard 3 s ago: still fresh";
    }
  }
  // 7 went stale in the second round, and the first newcomer after that
  // took its place; the games still announcing all kept theirs.
  std::vector<int> expected = Hosts(1, 32);
  expected.erase(expected.begin() + 6);
  expected.push_back(33);
  EXPECT_EQ(f.Hosts(), expected);
}

// Joining always uses the joiner's own port, so a game announced on another
// port could not be joined: it is not listed.
TEST_F(DiscoveryVeth, AnAnnouncementOfAnotherPortIsNotListed) {
  TFakeClockFinder f;
  for (const std::uint16_t port : {std::uint16_t{GamePort - 1}, std::uint16_t{GamePort + 1}, std::uint16_t{1}})
    ASSERT_TRUE(f.Deliver(EncodeAnnouncement(port, "Elsewhere"), Host(2)));
  EXPECT_TRUE(f.Finder->Games().empty());
  EXPECT_EQ(f.Finder->Ignored(), 3u);
  ASSERT_TRUE(f.Deliver(EncodeAnnouncement(GamePort, "Here"), Host(3)));
  ASSERT_EQ(f.Finder->Games().size(), 1u);
  EXPECT_EQ(f.Finder->Games()[0].Name, "Here");
  EXPECT_EQ(f.Finder->Games()[0].Port, GamePort);
}

TEST_F(DiscoveryVeth, MalformedDatagramsAreIgnoredAndNothingIsEverAnswered) {
  const std::uint64_t sentBefore = disctest::UdpDatagramsSent();
  TFakeClockFinder f;
  const std::vector<std::uint8_t> valid = EncodeAnnouncement(GamePort, "Bob");
  std::vector<std::uint8_t> longer = valid;
  longer.resize(2000, 'a');  // a valid start with a long tail is still not an announcement
  std::vector<std::uint8_t> oneMore = valid;
  oneMore.push_back(0);
  std::vector<std::uint8_t> badVersion = valid;
  badVersion[AnnouncementVersionOffset] = 2;
  const std::vector<std::vector<std::uint8_t>> bad = {
      {}, {'V', 'L', 'M', 'R'}, longer, oneMore, badVersion,
      EncodeAnnouncement(0, "Bob"), std::vector<std::uint8_t>(AnnouncementMaxSize + 1, 0)};
  for (const auto& datagram : bad) ASSERT_TRUE(f.Deliver(datagram));
  ASSERT_TRUE(f.Deliver(valid, "127.0.0.7"));

  EXPECT_EQ(f.Finder->Received(), bad.size() + 1);
  EXPECT_EQ(f.Finder->Ignored(), bad.size());
  const std::vector<TFoundGame> games = f.Finder->Games();
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].AddressText, "127.0.0.7");
  EXPECT_EQ(games[0].Name, "Bob");
  EXPECT_EQ(disctest::UdpDatagramsSent() - sentBefore, bad.size() + 1);
}

TEST_F(DiscoveryVeth, APollReadsABoundedNumberOfDatagrams) {
  TGameFinder::TOptions options;
  options.MaxDatagramsPerPoll = 4;
  TGameFinder finder(GamePort, options);
  for (int host = 1; host <= 10; ++host)
    ASSERT_TRUE(disctest::SendDatagram(EncodeAnnouncement(GamePort, "x"), Host(host).c_str(), "127.0.0.1",
                                       GamePort));
  // However the ten arrive, no poll reads more than four of them.
  std::uint64_t before = 0;
  ASSERT_TRUE(WaitUntil([&] {
    finder.Poll();
    EXPECT_LE(finder.Received() - before, 4u);
    before = finder.Received();
    return finder.Received() == 10;
  }));
  EXPECT_EQ(finder.Games().size(), 10u);
}

TEST_F(DiscoveryLoopbackOnly, WithoutABroadcastInterfaceTheHostSendsNothing) {
  const std::uint64_t sentBefore = disctest::UdpDatagramsSent();
  TGameFinder finder(GamePort);
  TAnnouncer announcer;
  ASSERT_TRUE(announcer.Start(GamePort, "Bob", FastInterval));
  ASSERT_TRUE(WaitUntil([&] { return announcer.Stats().Rounds >= 3; }));
  announcer.Stop();
  const TAnnouncer::TStats stats = announcer.Stats();
  EXPECT_EQ(stats.RoundsWithoutTarget, stats.Rounds);
  EXPECT_EQ(stats.Sent, 0u);
  EXPECT_EQ(stats.Failed, 0u);
  finder.Poll();
  EXPECT_TRUE(finder.Games().empty());
  EXPECT_EQ(disctest::UdpDatagramsSent(), sentBefore);
}

}  // namespace
