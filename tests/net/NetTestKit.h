// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the networking tests: a session with recorders for its hooks,
// a thread that plays the game window's timer, and raw-socket peers (the
// shared ones of tests/support) on loopback.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "Fleet.h"
#include "FleetEdit.h"
#include "RawPeer.h"
#include "Session.h"
#include "SessionUnderTest.h"
#include "Socket.h"
#include "TextBlock.h"

namespace nettest {

using namespace testsupport;

// True when the shot went out and was resolved.
inline bool Fired(TShotOutcome outcome) { return ShotWentOut(outcome); }

// A driven connection's receive sink: takes every chat-log line at once, as
// a window's step would; the session sends the step's messages itself.
class TLineTaker final : public TReceiveSink {
 public:
  bool Post(const TBlock& line) override {
    Lines.push_back(BlockToText(line));
    return true;
  }
  void Beep() override {}
  void Wake() override {}
  std::vector<std::string> Lines;
};

// A joiner's end, connected to a listening game.
// Start, for tests that play on a board of their own (all water, a few
// cells, hits already taken): Start takes only a legal fleet, so a legal
// one stands on the board while Start sends it, and the test's board is put
// back once it has gone. The opponent then fires at the test's board.
inline TActionOutcome PressStartOnBoard(TSessionUnderTest& session) {
  TGameState& s = session.State;
  TGameMap board{};
  {
    std::lock_guard<std::mutex> lock(s.MapLock);
    board = s.OwnMap;
  }
  if (IsFleetLegal(board)) return session.PressStart();  // sent as it is
  TGameMap fleet{};
  GenerateFleet(fleet, 1);
  {
    std::lock_guard<std::mutex> lock(s.MapLock);
    std::memcpy(s.OwnMap.Cells, fleet.Cells, sizeof fleet.Cells);
  }
  const TActionOutcome outcome = session.PressStart();
  std::lock_guard<std::mutex> lock(s.MapLock);
  std::memcpy(s.OwnMap.Cells, board.Cells, sizeof board.Cells);
  return outcome;
}

// Every cell of a board, in `seed`'s order: where a test player fires.
inline std::vector<std::pair<int, int>> ShuffledCells(std::uint64_t seed) {
  std::vector<std::pair<int, int>> cells;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y) cells.emplace_back(x, y);
  std::shuffle(cells.begin(), cells.end(), std::mt19937_64(seed));
  return cells;
}

inline TRawPeer ConnectTo(std::uint16_t port) {
  TRawPeer peer;
  EXPECT_TRUE(peer.Connect(port)) << std::strerror(errno);
  return peer;
}

// A raw listening socket on a free loopback port, for the joining side.
class TRawHost {
 public:
  explicit TRawHost(int backlog = 4) { Port_ = Listener_.Listen(backlog); }
  std::uint16_t Port() const { return Port_; }
  bool HasPending(std::chrono::milliseconds wait = 0ms) const { return Listener_.HasPending(wait); }
  TRawPeer Accept() {
    if (!Listener_.HasPending(kDeadline)) return TRawPeer();
    return TRawPeer(accept4(Listener_.ListenerHandle(), nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  TRawPeer Listener_;
  std::uint16_t Port_ = 0;
};

// Plays the game window's 100 ms timer on its own thread: takes each line
// from the session's mailbox (much faster than every 100 ms, to keep tests
// quick).
class TTimer {
 public:
  explicit TTimer(TSession& session) : Session_(session), Thread([this] { Run(); }) {}
  ~TTimer() {
    Stop = true;
    Thread.join();
  }

  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Taken;
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Taken.size();
  }
  bool WaitForLines(std::size_t n) const { return WaitUntil([&] { return Count() >= n; }); }

  // While paused a posted line stays in the mailbox. Once Pause(true) has
  // returned, no take is under way.
  void Pause(bool paused) {
    std::lock_guard<std::mutex> lock(TakeMutex);
    Paused = paused;
  }

 private:
  void Run() {
    while (!Stop) {
      {
        std::lock_guard<std::mutex> take(TakeMutex);
        if (!Paused) {
          Session_.TakeChatLine([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(Mutex);
            Taken.push_back(line);
          });
        }
      }
      std::this_thread::sleep_for(1ms);
    }
  }

  TSession& Session_;
  std::mutex TakeMutex;
  mutable std::mutex Mutex;
  std::vector<std::string> Taken;
  std::atomic<bool> Stop{false};
  bool Paused = false;
  std::thread Thread;
};

// The send bound of these tests: short, so that no test waits out the real
// one; a peer that reads never comes near it.
inline constexpr std::chrono::milliseconds kTestSendBound{500};

// Every networking test starts from a new session with recorders for its
// hooks and a timer taking its lines, and ends with the connection closed.
// Its raw peers speak the original protocol, and so does the session (fair
// play with another copy of Velmora has tests of its own).
class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TNetBounds bounds;
    bounds.Send = kTestSendBound;
    Session.SetBounds(bounds);
    Session.SetFairPlay(false);
    Session.SetHooks({[this] { ++Beeps; },
                      [this] {
                        BeepsAtVictory = Beeps.load();
                        ++Victories;
                      },
                      [this] {
                        if (Session.Status().OpponentReady && !Session.LinePending()) ++WakesOnReady;
                      }});
    Timer.emplace(Session);
  }

  void TearDown() override {
    Session.CloseConnections();
    EXPECT_FALSE(Session.NetworkThreadRunning());
    Timer.reset();
  }

  // Closes the connection as Cancel does (without EXIT); its thread has
  // ended when this returns.
  void EndConnection() { Session.CloseConnections(); }

  // The port the session listens on.
  std::uint16_t HostPort() const { return Session.ListeningPort(); }

  // Hosts on a free port and lets a raw joiner greet; returns once both
  // announcement lines have been taken.
  TRawPeer HostAndJoin(std::string_view name = "Peer", std::size_t chunk = BlockSize) {
    const std::size_t before = Timer->Count();
    S.Port = 0;
    EXPECT_TRUE(Session.StartServer());
    TRawPeer joiner = ConnectTo(HostPort());
    EXPECT_TRUE(joiner.Greet(name, chunk));
    EXPECT_TRUE(Timer->WaitForLines(before + 2));
    return joiner;
  }

  // A started game with a raw joiner: hosts, lets the joiner greet, presses
  // Start (the own fleet as the board holds it), and the joiner sends
  // `fleet`. Returns once the game has started, with the host to fire and
  // the own fleet read off the joiner's end.
  TRawPeer HostStartedGame(const TCells& fleet = LegalFleet()) {
    TRawPeer joiner = HostAndJoin();
    const std::size_t before = Timer->Count();
    const TActionOutcome start = PressStartOnBoard(Session);
    EXPECT_TRUE(start.Sent);
    EXPECT_EQ(joiner.ReadText(), "MAP");
    EXPECT_TRUE(joiner.Read());
    EXPECT_TRUE(joiner.SendMap(fleet));
    EXPECT_TRUE(Timer->WaitForLines(before + 2));  // the offer and the start
    EXPECT_TRUE(WaitUntil([&] { return Session.GameStarted(); }));
    EXPECT_TRUE(Session.Status().MyTurn) << "the host fires first";
    return joiner;
  }

  // After a miss of the player's, the raw opponent misses too, at (x, y) of
  // the own board, so that the turn comes back; its shot beeps once.
  void TakeTurnBack(TRawPeer& joiner, std::uint8_t x = 1, std::uint8_t y = 1) {
    if (Session.Status().MyTurn) return;
    const int beeps = Beeps.load();
    ASSERT_TRUE(joiner.SendBomb(x, y));
    ASSERT_TRUE(WaitUntil([&] { return Session.Status().MyTurn && Beeps.load() > beeps; }));
    ++ShotsTaken;
  }

  // The player misses at the first water cell not yet fired at, so that the
  // raw opponent has the turn; the opponent reads the shot.
  void PassTurn(TRawPeer& opponent) {
    if (!Session.Status().MyTurn) return;
    int x = 1, y = 1;
    {
      std::lock_guard<std::mutex> lock(S.MapLock);
      while (S.EnemyMap.Opened[x][y] || S.EnemyMap.Cell(x, y) == sbsYes) {
        if (++x > BoardSize) {
          x = 1;
          ASSERT_LE(++y, BoardSize) << "no water left to miss at";
        }
      }
    }
    ASSERT_EQ(Session.Fire(x, y), TShotOutcome::Miss);
    ASSERT_EQ(opponent.ReadText(), "BOMB");
    ASSERT_TRUE(opponent.Read());
  }

  // Joins a raw host; returns the host's end after the two handshake blocks.
  TRawPeer JoinRawHost(TRawHost& host, std::string_view name = "Joiner") {
    S.PeerAddress = "127.0.0.1";
    S.Port = host.Port();
    S.PlayerName = std::string(name);
    EXPECT_TRUE(Session.ConnectToServer());
    TRawPeer peer = host.Accept();
    EXPECT_EQ(peer.Read(), Block("Vlm 1.0"));
    EXPECT_EQ(peer.Read(), Block(name));
    return peer;
  }

  // The lines taken since `from`.
  std::vector<std::string> LinesFrom(std::size_t from) const {
    const auto all = Timer->Lines();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
  }

  TSessionUnderTest Session;
  TGameState& S = Session.State;
  std::atomic<int> Beeps{0};
  std::atomic<int> Victories{0};
  std::atomic<int> BeepsAtVictory{-1};
  // Wakes seen while the opponent's fleet was announced but its line not yet posted.
  std::atomic<int> WakesOnReady{0};
  int ShotsTaken = 0;  // the opponent's shots that TakeTurnBack had it fire
  std::optional<TTimer> Timer;
};

}  // namespace nettest
