// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The local shot over a real connection: what Session.Fire sends, what it changes on
// the opponent's board and the turn, and the victory at the 20th hit.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "Fleet.h"
#include "NetTestKit.h"
#include "Shots.h"

namespace {

using namespace nettest;

struct TShip {
  int x, y, len;
  bool horizontal;
};

class FireTest : public NetTest {
 protected:
  void PutShips(const std::vector<TShip>& ships) {
    for (const TShip& s : ships)
      for (int k = 0; k < s.len; ++k) S.EnemyMap.Cell(s.horizontal ? s.x + k : s.x, s.horizontal ? s.y : s.y + k) = sbsYes;
  }

  // The peer reads one shot at (x, y), exactly as the wire carries it.
  static void ExpectShot(TRawPeer& peer, int x, int y) {
    EXPECT_EQ(peer.Read(), Block("BOMB"));
    TBlock payload = Block("BOMB");
    payload[0] = static_cast<std::uint8_t>(x);
    payload[1] = static_cast<std::uint8_t>(y);
    EXPECT_EQ(peer.Read(), payload);
  }

  // Nothing else is on the wire before a marker line sent now.
  void ExpectNothingMore(TRawPeer& peer) {
    ASSERT_TRUE(Session.SendText("sync"));
    EXPECT_EQ(peer.Read(), Block("TEXT"));
    EXPECT_EQ(peer.Read(), Block("sync"));
  }

  std::set<std::pair<int, int>> OpenedCells() {
    std::set<std::pair<int, int>> cells;
    for (int x = 0; x <= BoardSize + 1; ++x)
      for (int y = 0; y <= BoardSize + 1; ++y)
        if (S.EnemyMap.Opened[x][y]) cells.insert({x, y});
    return cells;
  }
};

std::set<std::pair<int, int>> Box(int x1, int y1, int x2, int y2) {
  std::set<std::pair<int, int>> cells;
  for (int x = x1; x <= x2; ++x)
    for (int y = y1; y <= y2; ++y) cells.insert({x, y});
  return cells;
}

TEST_F(FireTest, FireTable) {
  TRawPeer peer = HostStartedGame();
  struct Case {
    const char* what;
    std::vector<TShip> ships;
    std::vector<std::pair<int, int>> deadBefore;  // hit earlier: dead and opened
    int x, y;
    bool result;
    TShipBlokState after;
    bool turn;
    std::set<std::pair<int, int>> opened;  // all opened entries afterwards
  };
  const Case cases[] = {
      {"miss", {{2, 2, 2, true}}, {}, 5, 5, true, sbsNone, false, {{5, 5}}},
      {"hit", {{2, 2, 2, true}}, {}, 2, 2, true, sbsDead, true, {{2, 2}}},
      {"one-cell ship sunk", {{5, 5, 1, true}}, {}, 5, 5, true, sbsDead, true, Box(4, 4, 6, 6)},
      {"sunk along the left edge", {{1, 4, 3, false}}, {{1, 4}, {1, 6}}, 1, 5, true, sbsDead, true, Box(0, 3, 2, 7)},
      {"sunk in the bottom-right corner", {{9, 10, 2, true}}, {{9, 10}}, 10, 10, true, sbsDead, true, Box(8, 9, 11, 11)},
      {"sunk in the top-left corner", {{1, 1, 4, false}}, {{1, 2}, {1, 3}, {1, 4}}, 1, 1, true, sbsDead, true, Box(0, 0, 2, 5)},
      {"a cell fired at before", {{2, 2, 2, true}}, {{2, 2}}, 2, 2, false, sbsDead, true, {{2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> lock(S.MapLock);
      S.EnemyMap = TGameMap{};
      PutShips(c.ships);
      for (const auto& [x, y] : c.deadBefore) {
        S.EnemyMap.Cell(x, y) = sbsDead;
        S.EnemyMap.Opened[x][y] = true;
      }
    }
    TakeTurnBack(peer);  // after the miss of the case before
    EXPECT_EQ(Fired(Session.Fire(c.x, c.y)), c.result);
    if (c.result) ExpectShot(peer, c.x, c.y);
    ExpectNothingMore(peer);
    std::lock_guard<std::mutex> lock(S.MapLock);
    EXPECT_EQ(S.EnemyMap.Cell(c.x, c.y), c.after);
    EXPECT_EQ(Session.Status().MyTurn, c.turn);
    auto opened = c.opened;
    for (const auto& cell : c.deadBefore) opened.insert(cell);
    EXPECT_EQ(OpenedCells(), opened);
  }
  EXPECT_EQ(Victories.load(), 0);
  EXPECT_EQ(Beeps.load(), ShotsTaken) << "hits, sinkings and misses are silent; only the opponent's shots beep";
}

TEST_F(FireTest, TheFourCellShipHitInTheOrderTwoFourOneThreeSinksAtTheLastHit) {
  TRawPeer peer = HostStartedGame();
  {
    std::lock_guard<std::mutex> lock(S.MapLock);
    S.EnemyMap = TGameMap{};
    PutShips({{4, 6, 4, true}});
  }
  const int order[] = {2, 4, 1, 3};
  for (int n = 0; n < 4; ++n) {
    const int x = 4 + order[n] - 1;
    ASSERT_TRUE(Fired(Session.Fire(x, 6)));
    ExpectShot(peer, x, 6);
    std::lock_guard<std::mutex> lock(S.MapLock);
    EXPECT_EQ(OpenedCells().size(), n < 3 ? static_cast<std::size_t>(n + 1) : 18u) << "after hit " << n + 1;
  }
  EXPECT_TRUE(Session.Status().MyTurn);
}

TEST_F(FireTest, TheTwentiethHitWinsOnceAfterTheBeep) {
  TGameMap fleet{};
  GenerateFleet(fleet, 2024);
  TCells cells{};
  std::memcpy(cells.data(), fleet.Cells, cells.size());
  TRawPeer peer = HostStartedGame(cells);
  int hits = 0;
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      if (S.EnemyMap.Cell(x, y) != sbsYes) continue;
      ASSERT_TRUE(Fired(Session.Fire(x, y)));
      ExpectShot(peer, x, y);
      ++hits;
      EXPECT_EQ(Victories.load(), hits == 20 ? 1 : 0) << "hit " << hits;
      EXPECT_EQ(Session.Status().MyTurn, hits < 20);
      EXPECT_EQ(Session.GameEnd(), hits < 20 ? TGameEnd::None : TGameEnd::Won);
    }
  }
  EXPECT_EQ(hits, 20);
  EXPECT_FALSE(Session.MayFire()) << "the game is over";
  EXPECT_EQ(BeepsAtVictory.load(), 1) << "the beep sounds before the dialog";
  EXPECT_EQ(Beeps.load(), 1);
}

// The opponent fires back the moment a miss arrives. Its shot gives the turn
// back, and that must stick: the shooter's own input (its send and the
// cell marked) is decided whole before the reply's, so the reply always
// finds the turn passed. Played several times over.
TEST_F(FireTest, AMissAnsweredAtOnceLeavesTheTurnWithTheShooter) {
  constexpr int kRounds = 5;
  TRawPeer peer = HostStartedGame();
  std::thread opponent([this, &peer] {
    for (int shot = 0; shot < kRounds * BoardSize * BoardSize; ++shot) {
      const auto command = peer.Read();
      // Holding the boards keeps the shooter inside Session.Fire, after its
      // send, until the reply has come: the reply waits for the shot's input.
      std::unique_lock<std::mutex> boards(S.MapLock);
      const auto cell = peer.Read();
      if (!command || !cell) return;
      TBlock reply = Block("BOMB");
      peer.Send(reply);
      reply[0] = 1;
      reply[1] = 1;  // water on the own board: a miss
      peer.Send(reply);
    }
  });
  struct TJoin {
    TSession& session;
    std::thread& thread;
    ~TJoin() {
      session.CloseConnections();  // ends the opponent's reads if the test stops early
      thread.join();
    }
  } join{Session, opponent};

  int shots = 0;
  for (int round = 0; round < kRounds; ++round) {
    {
      std::lock_guard<std::mutex> lock(S.MapLock);
      S.EnemyMap = TGameMap{};
    }
    for (int x = 1; x <= BoardSize; ++x) {
      for (int y = 1; y <= BoardSize; ++y) {
        ASSERT_TRUE(Session.Status().MyTurn) << "shot " << shots;
        ASSERT_TRUE(Fired(Session.Fire(x, y)));
        ++shots;
        ASSERT_TRUE(WaitUntil([&] { return Beeps.load() == shots; }));
      }
    }
  }
  EXPECT_TRUE(Session.Status().MyTurn);
}

// A fleet that arrives again while a shot is on its way may change the cell
// the shot lands on. The turn follows the shot as it is resolved after the
// send, not the cell as it looked before. Whether the new fleet lands before
// the shot is resolved is up to the scheduler, so the shot is fired many
// times over, at a ship that turns into water and at water that turns into
// a ship.
TEST_F(FireTest, AFleetArrivingDuringAShotDecidesTheTurnByTheCellItHits) {
  TRawPeer peer = HostStartedGame();
  int landedInTime = 0;
  const auto end = Clock::now() + 3s;
  for (int round = 0; landedInTime < 3 && Clock::now() < end; ++round) {
    const bool shipBefore = round % 2 == 0;
    {
      std::lock_guard<std::mutex> lock(S.MapLock);
      S.EnemyMap = TGameMap{};
      S.EnemyMap.Cell(5, 5) = shipBefore ? sbsYes : sbsNone;
    }
    TakeTurnBack(peer);
    bool changed = false;
    std::atomic<bool> watching{false};
    std::thread arrival([&] {
      watching = true;
      // Spins until the shot is on its way: the turn passed ahead of an
      // expected miss, or the first bytes of the shot on the wire.
      std::uint8_t byte = 0;
      const auto giveUp = Clock::now() + kDeadline;
      while (Session.Status().MyTurn && recv(peer.Handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0 && Clock::now() < giveUp)
        std::this_thread::yield();
      {
        // As the receive loop copies a new fleet in.
        std::lock_guard<std::mutex> lock(S.MapLock);
        if (!S.EnemyMap.Opened[5][5]) {
          S.EnemyMap.Cell(5, 5) = shipBefore ? sbsNone : sbsYes;
          changed = true;
        }
      }
      peer.Read();
      peer.Read();
    });
    while (!watching.load()) std::this_thread::yield();
    const bool sent = Fired(Session.Fire(5, 5));
    arrival.join();
    ASSERT_TRUE(sent);
    const bool hit = shipBefore != changed;
    ASSERT_EQ(S.EnemyMap.Cell(5, 5), hit ? sbsDead : sbsNone) << "round " << round;
    ASSERT_EQ(Session.Status().MyTurn, hit) << "round " << round << (changed ? ", fleet replaced in time" : "");
    landedInTime += changed;
  }
  EXPECT_GT(landedInTime, 0) << "no fleet ever arrived in time to test the turn";
}

// The peer resets the connection while the network thread waits in the
// mailbox, so the game is still on here: the shot cannot go out, and nothing
// changes, the turn included (a water cell passes it ahead of the send).
TEST_F(FireTest, AShotThatCannotBeSentChangesNothing) {
  TRawPeer peer = HostStartedGame();  // a ship at (3,3), water at (4,4)
  Timer->Pause(true);
  ASSERT_TRUE(peer.SendChat("hold on"));
  ASSERT_TRUE(WaitUntil([&] { return Session.LinePending(); }));
  const linger reset{1, 0};
  ASSERT_EQ(setsockopt(peer.Handle(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
  peer.Close();
  ASSERT_TRUE(WaitUntil([&] {
    pollfd p{Session.GameSocket(), POLLOUT, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
  })) << "the reset must have arrived";
  ASSERT_TRUE(Session.MayFire());
  EXPECT_EQ(Session.Fire(3, 3), TShotOutcome::NotSent);
  EXPECT_EQ(Session.Fire(4, 4), TShotOutcome::NotSent);
  EXPECT_EQ(S.EnemyMap.Cell(3, 3), sbsYes);
  EXPECT_TRUE(OpenedCells().empty());
  EXPECT_TRUE(Session.Status().MyTurn);
  EXPECT_EQ(Victories.load(), 0);
  Timer->Pause(false);
}

}  // namespace
