// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Shots over real sockets: a shot counts only in a started game and in the
// shooter's turn, so hostile shots land nowhere, while no interleaving of two
// honest copies' threads drops or repeats a shot.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "Fleet.h"
#include "NetTestKit.h"
#include "Texts.h"
#include "SessionUnderTest.h"

namespace {

using namespace nettest;

// The own board is exactly as it was: nothing opened, nothing hit.
bool BoardUnchanged(const TGameState& s, const TGameMap& before) {
  std::lock_guard<std::mutex> lock(s.MapLock);
  return std::memcmp(&s.OwnMap, &before, sizeof before) == 0;
}

// A headless host is sent 100 shots, one at every cell, by a joiner that
// has no business firing: before any fleet, after its fleet but before the
// host's Start, and in the host's own turn. None of them lands, none beeps,
// and the game goes on as if they had never come.
TEST_F(NetTest, HostileShotsLandNowhere) {
  enum class When { NoFleet, FleetBeforeStart, HostsTurn };
  for (const When when : {When::NoFleet, When::FleetBeforeStart, When::HostsTurn}) {
    SCOPED_TRACE(static_cast<int>(when));
    Session.CloseConnections();
    Session.Generate(17);
    TRawPeer joiner = when == When::HostsTurn ? HostStartedGame() : HostAndJoin();
    if (when == When::FleetBeforeStart) {
      ASSERT_TRUE(joiner.SendMap(LegalFleet()));
      ASSERT_TRUE(WaitUntil([&] { return Session.OpponentReady(); }));
    }
    TGameMap before{};
    {
      std::lock_guard<std::mutex> lock(S.MapLock);
      before = S.OwnMap;
    }
    const bool turn = Session.Status().MyTurn;
    const bool drawn = S.OwnBoardDrawn.load();
    const int beeps = Beeps.load();
    for (std::uint8_t x = 1; x <= BoardSize; ++x)
      for (std::uint8_t y = 1; y <= BoardSize; ++y) ASSERT_TRUE(joiner.SendBomb(x, y));
    // Every shot has been handled once this line is in. The marker itself
    // (this case's own): a line of the fleet's that was still on its way
    // (the offer to start) must not stand for it.
    const std::string marker = "marker " + std::to_string(static_cast<int>(when));
    ASSERT_TRUE(joiner.SendChat(marker));
    ASSERT_TRUE(WaitUntil([&] {
      const std::vector<std::string> lines = Timer->Lines();
      return std::find(lines.begin(), lines.end(), marker) != lines.end();
    }));
    EXPECT_TRUE(BoardUnchanged(S, before));
    EXPECT_EQ(Beeps.load(), beeps);
    EXPECT_EQ(Session.Status().MyTurn, turn);
    EXPECT_EQ(Session.GameEnd(), TGameEnd::None);
    EXPECT_EQ(S.OwnBoardDrawn.load(), drawn) << "no redraw was asked for";

    // The game still begins and is played as usual: the host fires first,
    // and the joiner's shot in its own turn lands.
    if (when != When::HostsTurn) {
      ASSERT_TRUE(PressStartOnBoard(Session).Sent);
      EXPECT_EQ(joiner.ReadText(), "MAP");
      ASSERT_TRUE(joiner.Read());
      if (when == When::NoFleet) {
        ASSERT_TRUE(joiner.SendMap(LegalFleet()));
      }
      ASSERT_TRUE(WaitUntil([&] { return Session.MayFire(); }));
    }
    PassTurn(joiner);
    ASSERT_TRUE(joiner.SendBomb(10, 10));
    ASSERT_TRUE(WaitUntil([&] { return Beeps.load() == beeps + 1; }));
    std::lock_guard<std::mutex> lock(S.MapLock);
    EXPECT_TRUE(S.OwnMap.Opened[10][10]);
  }
}

// Start pressed after the host's fleet came: the game starts on this side
// before the own fleet goes out, because the host starts the moment it
// arrives and may fire at once. The raw host answers the fleet with its
// shot without a pause; the shot must land every time.
TEST_F(NetTest, AShotRightBehindTheOwnFleetLands) {
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    TRawHost host;
    TRawPeer peer = JoinRawHost(host);
    const std::size_t lines = Timer->Count();
    ASSERT_TRUE(peer.SendMap(LegalFleet()));  // the host's fleet: all water
    ASSERT_TRUE(Timer->WaitForLines(lines + 1));
    ASSERT_TRUE(WaitUntil([&] { return !Session.LinePending() && Session.OpponentReady(); }));
    const int beeps = Beeps.load();
    std::thread answer([&] {
      // The host reads the fleet's two blocks and fires at once.
      if (peer.Read() && peer.Read()) peer.SendBomb(5, 5);
    });
    // A fleet with water where the shot lands, as it goes out and stays.
    std::uint64_t seed = 1;
    for (;; ++seed) {
      ASSERT_TRUE(Session.Generate(seed));
      std::lock_guard<std::mutex> lock(S.MapLock);
      if (S.OwnMap.Cell(5, 5) == sbsNone) break;
    }
    const TActionOutcome start = Session.PressStart();
    answer.join();
    EXPECT_EQ(start.Lines.back(), Texts::GameBegun());
    ASSERT_TRUE(WaitUntil([&] { return Beeps.load() == beeps + 1; })) << "the first shot was dropped";
    EXPECT_TRUE(Session.Status().MyTurn) << "the host missed";
    Session.CloseConnections();
  }
}

// Start pressed first here; the host's fleet and its first shot arrive back
// to back while the fleet's lines wait to be taken. The shot waits behind
// the fleet, and lands once the game has started.
TEST_F(NetTest, AShotRightBehindTheOpponentsFleetWaitsForTheStart) {
  TRawHost host;
  TRawPeer peer = JoinRawHost(host);
  ASSERT_TRUE(PressStartOnBoard(Session).Sent);
  EXPECT_EQ(peer.ReadText(), "MAP");
  ASSERT_TRUE(peer.Read());
  Timer->Pause(true);
  std::vector<std::uint8_t> stream;
  TBlock shot = Block("BOMB");
  shot[0] = 4;
  shot[1] = 4;
  for (const TBlock& b : {Block("MAP"), FleetBlock(LegalFleet()), Block("BOMB"), shot}) stream.insert(stream.end(), b.begin(), b.end());
  ASSERT_TRUE(peer.SendBytes(stream.data(), stream.size(), stream.size()));
  ASSERT_TRUE(WaitUntil([&] { return Session.LinePending(); }));
  EXPECT_FALSE(Session.GameStarted());
  EXPECT_EQ(Beeps.load(), 0);
  Timer->Pause(false);
  ASSERT_TRUE(WaitUntil([&] { return Beeps.load() == 1; }));
  EXPECT_EQ(Timer->Lines(), (std::vector<std::string>{Texts::OpponentOffers(), Texts::GameBegun()}));
  std::lock_guard<std::mutex> lock(S.MapLock);
  EXPECT_TRUE(S.OwnMap.Opened[4][4]);
}

// Two real copies in one process, each with its own timer thread taking its
// lines and its own player thread that fires the moment it may, at cells in
// a random order. Whatever the interleaving of the six threads, every shot
// fired is applied exactly once on the other side: at the end the shooter's
// picture of the opponent's fleet matches the opponent's own board, and the
// game ends with one winner.
class TwoCopies : public ::testing::Test {
 protected:
  struct TCopy {
    TSessionUnderTest Session;
    std::atomic<int> Applied{0};  // the opponent's shots applied here (each beeps)
    std::atomic<int> Victories{0};
    std::atomic<int> Fired{0};
    std::optional<TTimer> Timer;
  };

  void SetUp() override {
    for (TCopy* c : {&Host, &Joiner}) {
      c->Session.SetFairPlay(false);  // the plain game: each side resolves shots itself
      c->Session.SetHooks({[c] { ++c->Applied; }, [c] { ++c->Victories; }, nullptr});
      c->Timer.emplace(c->Session);
    }
  }
  void TearDown() override {
    Host.Session.CloseConnections();
    Joiner.Session.CloseConnections();
    Host.Timer.reset();
    Joiner.Timer.reset();
  }

  // Presses Start (once `turn` says so, and then passes it on), then fires
  // at `seed`'s order of the cells whenever it may, until the game ends. A
  // copy's own thread does both, as a player's does: one thread sends.
  static void Play(TCopy& c, std::uint64_t seed, std::atomic<int>& turn, int mine) {
    if (!WaitUntil([&] { return turn.load() == mine; })) {
      ADD_FAILURE() << "the other copy never pressed Start";
      return;
    }
    EXPECT_TRUE(PressStartOnBoard(c.Session).Sent);
    ++turn;
    const std::vector<std::pair<int, int>> cells = ShuffledCells(seed);
    std::size_t next = 0;
    const auto end = Clock::now() + kDeadline;
    while (c.Session.GameEnd() == TGameEnd::None && Clock::now() < end) {
      if (!c.Session.MayFire()) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        continue;
      }
      while (next < cells.size()) {
        const auto [x, y] = cells[next++];
        const TShotOutcome outcome = c.Session.Fire(x, y);
        if (outcome == TShotOutcome::Refused) continue;  // opened around a sunk ship
        EXPECT_NE(outcome, TShotOutcome::NotYourTurn);
        EXPECT_NE(outcome, TShotOutcome::Ignored);
        ++c.Fired;
        break;
      }
    }
  }

  TCopy Host, Joiner;
};

TEST_F(TwoCopies, EveryShotOfAWholeGameLandsOnceInEveryInterleaving) {
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const bool hostStartsFirst = round % 2 == 0;
    Host.Applied = Joiner.Applied = Host.Fired = Joiner.Fired = Host.Victories = Joiner.Victories = 0;
    const std::size_t lines = Host.Timer->Count();
    Host.Session.SetPort(0);
    ASSERT_TRUE(Host.Session.StartServer());
    Joiner.Session.SetPeerAddress("127.0.0.1");
    Joiner.Session.SetPort(Host.Session.ListeningPort());
    ASSERT_TRUE(Joiner.Session.ConnectToServer());
    ASSERT_TRUE(Host.Timer->WaitForLines(lines + 2));  // the joiner is announced
    Host.Session.Generate(static_cast<std::uint64_t>(round) * 2 + 1);
    Joiner.Session.Generate(static_cast<std::uint64_t>(round) * 2 + 2);

    std::atomic<int> turn{0};
    std::thread hostPlayer([&] { Play(Host, static_cast<std::uint64_t>(round) + 100, turn, hostStartsFirst ? 0 : 1); });
    std::thread joinerPlayer(
        [&] { Play(Joiner, static_cast<std::uint64_t>(round) + 200, turn, hostStartsFirst ? 1 : 0); });
    hostPlayer.join();
    joinerPlayer.join();

    const TGameEnd hostEnd = Host.Session.GameEnd();
    const TGameEnd joinerEnd = Joiner.Session.GameEnd();
    ASSERT_TRUE((hostEnd == TGameEnd::Won && joinerEnd == TGameEnd::Lost) ||
                (hostEnd == TGameEnd::Lost && joinerEnd == TGameEnd::Won))
        << "ends " << static_cast<int>(hostEnd) << " " << static_cast<int>(joinerEnd) << "; started "
        << Host.Session.GameStarted() << Joiner.Session.GameStarted() << ", turn " << Host.Session.Status().MyTurn
        << Joiner.Session.Status().MyTurn << ", fired " << Host.Fired << " " << Joiner.Fired << ", applied "
        << Host.Applied << " " << Joiner.Applied;
    // Every beep of a copy is a shot of the other's, and the winner's victory.
    ASSERT_TRUE(WaitUntil([&] { return Joiner.Applied.load() == Host.Fired.load() + Joiner.Victories.load(); }));
    ASSERT_TRUE(WaitUntil([&] { return Host.Applied.load() == Joiner.Fired.load() + Host.Victories.load(); }));
    EXPECT_EQ(Host.Victories + Joiner.Victories, 1);
    // Each copy's picture of the opponent's fleet is the opponent's own board.
    for (auto [shooter, target] : {std::pair{&Host, &Joiner}, std::pair{&Joiner, &Host}}) {
      std::scoped_lock locks(shooter->Session.MapLock(), target->Session.MapLock());
      const TGameMap& known = shooter->Session.EnemyMap();
      const TGameMap& own = target->Session.OwnMap();
      for (int x = 1; x <= BoardSize; ++x) {
        for (int y = 1; y <= BoardSize; ++y) {
          ASSERT_EQ(known.Cell(x, y), own.Cell(x, y)) << x << "," << y;
          if (own.Opened[x][y]) {
            ASSERT_TRUE(known.Opened[x][y]) << x << "," << y;
          }
        }
      }
    }
    Host.Session.Leave();
    Joiner.Session.CloseConnections();
  }
}

}  // namespace
