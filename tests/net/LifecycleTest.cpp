// Network threads that outlive their connection: hosting again at once while
// the old thread is still finishing, and the end of the program whatever a
// thread is doing.
#include <gtest/gtest.h>

#include "NetTestKit.h"
#include "Texts.h"

namespace {

using namespace nettest;

// The old thread is caught in each of its states when the player cancels
// (SendExit + CloseConnections) and hosts again at once on the same port.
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
        Port = 0;
        ASSERT_TRUE(StartServer());
      } else {
        oldJoiner = HostAndJoin("Old");
      }
      const std::uint32_t port = HostPort();
      if (state == Old::Posting) {
        // The old thread waits in the mailbox with a line nobody has taken.
        Timer->Pause(true);
        ASSERT_TRUE(oldJoiner.Send("TEXT"));
        ASSERT_TRUE(oldJoiner.Send("stale line"));
        ASSERT_TRUE(WaitUntil([] { return MessagePending.load(); }));
      }
      if (state == Old::PostingFleet) {
        MapSent = true;
        Timer->Pause(true);
        TBlock oldFleet{};
        oldFleet[1] = sbsYes;
        ASSERT_TRUE(oldJoiner.Send("MAP"));
        ASSERT_TRUE(oldJoiner.Send(oldFleet));
        ASSERT_TRUE(WaitUntil([] { return MessagePending.load(); }));
      }

      SendExit();
      CloseConnections();
      Port = port;
      ASSERT_TRUE(StartServer()) << "the port must be free again at once";
      if (oldJoiner.Valid()) {
        // Whatever the old joiner still sends must go nowhere.
        TBlock fleet{};
        fleet.fill(sbsYes);
        oldJoiner.Send("MAP");
        oldJoiner.Send(fleet);
        oldJoiner.Send("TEXT");
        oldJoiner.Send("from the old game");
      }
      Timer->Pause(false);
      if (state == Old::PostingFleet) {
        // Its line is dropped unseen, and the game it would start is over.
        ASSERT_TRUE(WaitUntil([] { return LiveNetworkThreads() == 1; }));
        EXPECT_FALSE(GameStarted.load());
        MapSent = false;  // the new game window is shown
      }

      TRawPeer joiner = TRawPeer::Connect(static_cast<std::uint16_t>(port));
      ASSERT_TRUE(joiner.Greet("New"));
      TBlock fleet{};
      fleet[0] = sbsYes;
      ASSERT_TRUE(joiner.Send("MAP"));
      ASSERT_TRUE(joiner.Send(fleet));
      ASSERT_TRUE(Timer->WaitForLines(before + (state == Old::Accepting ? 3 : 5)));
      ASSERT_TRUE(WaitUntil([] { return LiveNetworkThreads() == 1; })) << "the old thread must end";

      const std::vector<std::string> expectOld =
          state == Old::Accepting ? std::vector<std::string>{} : std::vector<std::string>{Texts::PlayerReady(), "Old"};
      std::vector<std::string> expected = expectOld;
      for (const auto& line : {Texts::PlayerReady(), std::string("New"), Texts::OpponentOffers()}) expected.push_back(line);
      EXPECT_EQ(LinesFrom(before), expected);
      EXPECT_FALSE(Disconnected.load()) << "the old thread must not end the new connection";
      EXPECT_NE(GameSocket.load(), NoSocket);
      EXPECT_TRUE(OpponentReady.load());
      {
        std::lock_guard<std::mutex> lock(MapLock);
        EXPECT_EQ(EnemyMap.Cell(1, 1), sbsYes);
        EXPECT_EQ(EnemyMap.Cell(1, 2), sbsNone) << "the old joiner's fleet must not land";
      }
      if (oldJoiner.Valid()) {
        EXPECT_EQ(oldJoiner.Read(), Block("EXIT"));
        EXPECT_FALSE(oldJoiner.Read()) << "the old connection is closed";
      }
      ASSERT_TRUE(SendText("ping"));
      EXPECT_EQ(joiner.Read(), Block("TEXT"));
      EXPECT_EQ(joiner.Read(), Block("ping"));

      EndConnection();
      ResetGameState();
    }
  }
}

// Joining again at once, while the old client thread still finishes.
TEST_F(NetTest, JoiningAgainAtOnceIsNeverTouchedByTheOldThread) {
  TRawHost host;
  TRawPeer old = JoinRawHost(host, "A");
  SendExit();
  CloseConnections();
  TRawPeer fresh = JoinRawHost(host, "B");
  old.Send("TEXT");
  old.Send("old");
  ASSERT_TRUE(WaitUntil([] { return LiveNetworkThreads() == 1; }));
  ASSERT_TRUE(fresh.Send("TEXT"));
  ASSERT_TRUE(fresh.Send("new"));
  ASSERT_TRUE(Timer->WaitForLines(1));
  EXPECT_EQ(Timer->Lines(), (std::vector<std::string>{"new"}));
  EXPECT_FALSE(Disconnected.load());
  ASSERT_TRUE(SendText("ping"));
  EXPECT_EQ(fresh.Read(), Block("TEXT"));
}

// ShutdownNetwork ends every thread, wherever it waits, within its bounded
// wait, so the process can exit cleanly.
TEST_F(NetTest, ShutdownEndsTheThreadsWhereverTheyWait) {
  enum class State { Accepting, Receiving, Posting, JoinerReceiving };
  for (const State state : {State::Accepting, State::Receiving, State::Posting, State::JoinerReceiving}) {
    SCOPED_TRACE(static_cast<int>(state));
    TRawHost host;
    TRawPeer peer;
    switch (state) {
      case State::Accepting:
        Port = 0;
        ASSERT_TRUE(StartServer());
        break;
      case State::Receiving:
        peer = HostAndJoin();
        break;
      case State::Posting:
        peer = HostAndJoin();
        Timer->Pause(true);  // the game window is gone: nobody takes the line
        ASSERT_TRUE(peer.Send("TEXT"));
        ASSERT_TRUE(peer.Send("unread"));
        ASSERT_TRUE(WaitUntil([] { return MessagePending.load(); }));
        break;
      case State::JoinerReceiving:
        peer = JoinRawHost(host);
        break;
    }
    ASSERT_EQ(LiveNetworkThreads(), 1);
    Timer->Pause(true);
    ShutdownNetwork();
    EXPECT_EQ(LiveNetworkThreads(), 0);
    ResetGameState();  // the mailbox reopens for the next case
    Timer->Pause(false);
  }
}

}  // namespace
