// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A connection's thread ends with it: hosting or joining again at once never
// meets the old thread, and closing ends the thread wherever it waits.
#include <gtest/gtest.h>

#include "Connection.h"
#include "FreshState.h"
#include "NetTestKit.h"
#include "Texts.h"

namespace {

using namespace nettest;

// The old thread is caught in each of its states when the player cancels
// (Session.SendExit + Session.CloseConnections) and hosts again at once on the same port.
TEST_F(NetTest, HostingAgainAtOnceIsNeverTouchedByTheOldThread) {
  // PostingFleet: the old thread announces a fleet, with the local Start
  // done, and would go on to start the game.
  enum class Old { Accepting, Receiving, Posting, PostingFleet };
  for (int round = 0; round < 5; ++round) {
    for (const Old state : {Old::Accepting, Old::Receiving, Old::Posting, Old::PostingFleet}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", state " + std::to_string(static_cast<int>(state)));
      const std::size_t before = Timer->Count();
      TRawPeer oldJoiner;
      if (state == Old::Accepting) {
        S.Port = 0;
        ASSERT_TRUE(Session.StartServer());
      } else {
        oldJoiner = HostAndJoin("Old");
      }
      const std::uint32_t port = HostPort();
      if (state == Old::Posting) {
        // The old thread waits in the mailbox with a line nobody has taken.
        Timer->Pause(true);
        ASSERT_TRUE(oldJoiner.Send("TEXT"));
        ASSERT_TRUE(oldJoiner.Send("stale line"));
        ASSERT_TRUE(WaitUntil([&] { return Session.LinePending(); }));
      }
      if (state == Old::PostingFleet) {
        Session.Generate(5);
        ASSERT_TRUE(PressStartOnBoard(Session).Sent);
        EXPECT_EQ(oldJoiner.ReadText(), "MAP");
        ASSERT_TRUE(oldJoiner.Read());
        Timer->Pause(true);
        TBlock oldFleet{};
        oldFleet[1] = sbsYes;
        ASSERT_TRUE(oldJoiner.Send("MAP"));
        ASSERT_TRUE(oldJoiner.Send(oldFleet));
        ASSERT_TRUE(WaitUntil([&] { return Session.LinePending(); }));
      }

      Session.SendExit();
      Session.CloseConnections();
      S.Port = port;
      ASSERT_TRUE(Session.StartServer()) << "the port must be free again at once";
      if (oldJoiner.Valid()) {
        // Whatever the old joiner still sends must go nowhere: a legal
        // fleet one row lower than the new joiner's, with a ship at (1,2).
        oldJoiner.SendMap(LowerFleet());
        oldJoiner.Send("TEXT");
        oldJoiner.Send("from the old game");
      }
      Timer->Pause(false);
      if (state == Old::PostingFleet) {
        // Its line is dropped unseen, and the game it would start is over.
        ASSERT_TRUE(WaitUntil([&] { return Session.NetworkThreadRunning(); }));
        EXPECT_FALSE(Session.Status().GameStarted);
        EXPECT_FALSE(Session.Status().MapSent) << "the new game begins with nothing exchanged";
      }

      TRawPeer joiner = ConnectTo(static_cast<std::uint16_t>(port));
      ASSERT_TRUE(joiner.Greet("New"));
      ASSERT_TRUE(joiner.SendMap(LegalFleet()));
      ASSERT_TRUE(Timer->WaitForLines(before + (state == Old::Accepting ? 3 : 5)));
      ASSERT_TRUE(WaitUntil([&] { return Session.NetworkThreadRunning(); })) << "the new game's thread runs";

      const std::vector<std::string> expectOld =
          state == Old::Accepting ? std::vector<std::string>{} : std::vector<std::string>{Texts::PlayerReady(), "Old"};
      std::vector<std::string> expected = expectOld;
      for (const auto& line : {Texts::PlayerReady(), std::string("New"), Texts::OpponentOffers()}) expected.push_back(line);
      EXPECT_EQ(LinesFrom(before), expected);
      EXPECT_FALSE(Session.Status().Disconnected) << "the old thread must not end the new connection";
      EXPECT_NE(Session.GameSocket(), NoSocket);
      EXPECT_TRUE(Session.Status().OpponentReady);
      {
        std::lock_guard<std::mutex> lock(S.MapLock);
        EXPECT_EQ(S.EnemyMap.Cell(1, 1), sbsYes);
        EXPECT_EQ(S.EnemyMap.Cell(1, 2), sbsNone) << "the old joiner's fleet must not land";
      }
      if (oldJoiner.Valid()) {
        EXPECT_EQ(oldJoiner.Read(), Block("EXIT"));
        EXPECT_FALSE(oldJoiner.Read()) << "the old connection is closed";
      }
      ASSERT_TRUE(Session.SendText("ping"));
      EXPECT_EQ(joiner.Read(), Block("TEXT"));
      EXPECT_EQ(joiner.Read(), Block("ping"));

      EndConnection();
      FreshState(S);
    }
  }
}

// Joining again at once, while the old client thread still finishes.
TEST_F(NetTest, JoiningAgainAtOnceIsNeverTouchedByTheOldThread) {
  TRawHost host;
  TRawPeer old = JoinRawHost(host, "A");
  Session.SendExit();
  Session.CloseConnections();
  // The old thread has ended: its connection is closed, after the EXIT.
  EXPECT_EQ(old.Read(), Block("EXIT"));
  EXPECT_TRUE(old.SeesClosed());
  TRawPeer fresh = JoinRawHost(host, "B");
  ASSERT_TRUE(WaitUntil([&] { return Session.NetworkThreadRunning(); })) << "the new game's thread runs";
  ASSERT_TRUE(fresh.Send("TEXT"));
  ASSERT_TRUE(fresh.Send("new"));
  ASSERT_TRUE(Timer->WaitForLines(1));
  EXPECT_EQ(Timer->Lines(), (std::vector<std::string>{"new"}));
  EXPECT_FALSE(Session.Status().Disconnected);
  ASSERT_TRUE(Session.SendText("ping"));
  EXPECT_EQ(fresh.Read(), Block("TEXT"));
}

// Closing the connection ends its thread, wherever it waits, before it
// returns, so the process can always exit cleanly: the peer sees the
// connection closed, a host's port takes no one any more, and nothing of it
// is shown (the local player left).
TEST_F(NetTest, ClosingEndsTheThreadWhereverItWaits) {
  enum class State { Accepting, Receiving, Posting, JoinerReceiving };
  for (const State state : {State::Accepting, State::Receiving, State::Posting, State::JoinerReceiving}) {
    SCOPED_TRACE(static_cast<int>(state));
    TRawHost host;
    TRawPeer peer;
    switch (state) {
      case State::Accepting:
        S.Port = 0;
        ASSERT_TRUE(Session.StartServer());
        break;
      case State::Receiving:
        peer = HostAndJoin();
        break;
      case State::Posting:
        peer = HostAndJoin();
        Timer->Pause(true);  // the game window is gone: nobody takes the line
        ASSERT_TRUE(peer.Send("TEXT"));
        ASSERT_TRUE(peer.Send("unread"));
        ASSERT_TRUE(WaitUntil([&] { return Session.LinePending(); }));
        break;
      case State::JoinerReceiving:
        peer = JoinRawHost(host);
        break;
    }
    const std::uint16_t port = HostPort();
    ASSERT_TRUE(Session.NetworkThreadRunning());
    Timer->Pause(true);
    const std::size_t lines = Timer->Count();
    Session.CloseConnections();  // returns once the thread is joined
    if (peer.Valid()) {
      EXPECT_TRUE(peer.SeesClosed());
    }
    if (state == State::Accepting) {
      TRawPeer late;
      EXPECT_FALSE(late.Connect(port)) << "the listening socket is closed";
    }
    // A line already in the slot stays there to be taken; nothing more comes.
    EXPECT_EQ(Session.ConnectionEnded(), state != State::Posting);
    EXPECT_EQ(Timer->Count(), lines) << "the local player left: no line";
    FreshState(S);
    Timer->Pause(false);
  }
}

// A thread member is given a thread only when it holds none: a second
// network thread on one connection stops the program at once, with a word,
// instead of being joined silently (and forever) or leaking.
TEST(ConnectionDeathTest, ASecondNetworkThreadOnOneConnectionStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TMailbox mailbox;
        TConnection connection(mailbox, "x");
        connection.Start([](TConnection& c) { c.Pause(std::chrono::seconds(10)); });
        connection.Start([](TConnection&) {});
      },
      "still runs");
}

}  // namespace
