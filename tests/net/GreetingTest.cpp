// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The host's wait for its joiner against hostile neighbours on loopback:
// silent, trickling, half-greeting and wrong-greeting connections never keep
// a real joiner waiting; the bound of connections waiting to greet; each
// one's own time limit; and closing the wait.
#include <poll.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "Connection.h"
#include "GreetingMultiplexer.h"
#include "NetTestKit.h"
#include "Texts.h"

namespace {

using namespace nettest;

// Each connection's own bound for its greeting, far beyond every wait of
// these tests: a joiner named, or a connection closed, within a test's
// deadline was not waiting for anybody's bound to run out.
constexpr auto FarGreetingBound = std::chrono::minutes(10);

TGreetingMultiplexer::TOptions FarBound() {
  TGreetingMultiplexer::TOptions options;
  options.Timeout = FarGreetingBound;
  return options;
}

// A connection the host never writes to is still open when nothing can be
// read from it, not even the end of the stream.
bool StillOpen(const TRawPeer& peer) {
  pollfd p{peer.Handle(), POLLIN, 0};
  return poll(&p, 1, 0) == 0;
}

// Sends one byte of a block to each of `peers` at a time, 20 ms apart, until
// told to stop: connections that greet far too slowly to finish in time.
class TTrickle {
 public:
  TTrickle(std::vector<TRawPeer>& peers, TBlock block) : Thread_([this, &peers, block] {
      for (std::size_t i = 0; i < block.size() && !Stop_; ++i) {
        for (TRawPeer& peer : peers) peer.SendBytes(&block[i], 1);
        std::this_thread::sleep_for(20ms);
      }
    }) {}
  ~TTrickle() {
    Stop_ = true;
    Thread_.join();
  }

 private:
  std::atomic<bool> Stop_{false};
  std::thread Thread_;
};

// ---- through the session ------------------------------------------------------

// Three neighbours of each hostile kind connect before the real joiner; it is
// announced within a moment of its greeting, and they are closed at once
// (long before their own ten seconds).
TEST_F(NetTest, ARealJoinerBehindHostileConnectionsIsNamedAtOnce) {
  enum class Kind { Silent, Trickling, GreetingOnly, HalfAName };
  for (const Kind kind : {Kind::Silent, Kind::Trickling, Kind::GreetingOnly, Kind::HalfAName}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TNetBounds bounds = Session.Bounds();
    bounds.Greeting = FarGreetingBound;
    Session.SetBounds(bounds);
    const std::size_t before = Timer->Count();
    S.Port = 0;
    ASSERT_TRUE(Session.StartServer());
    std::vector<TRawPeer> neighbours;
    for (int i = 0; i < 3; ++i) {
      neighbours.push_back(ConnectTo(HostPort()));
      if (kind == Kind::GreetingOnly || kind == Kind::HalfAName) {
        ASSERT_TRUE(neighbours.back().Send("Vlm 1.0"));
      }
      if (kind == Kind::HalfAName) {
        ASSERT_TRUE(neighbours.back().SendBytes(Block("Mallory").data(), 100));
      }
    }
    std::optional<TTrickle> trickle;
    if (kind == Kind::Trickling) trickle.emplace(neighbours, Block("Vlm 1.0"));

    const auto connected = Clock::now();
    TRawPeer real = ConnectTo(HostPort());
    ASSERT_TRUE(real.Greet("Real"));
    ASSERT_TRUE(WaitUntil([&] { return Timer->Count() >= before + 2; }))
        << "named only after " << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - connected).count()
        << " ms";
    EXPECT_EQ(LinesFrom(before), (std::vector<std::string>{Texts::PlayerReady(), "Real"}));
    for (TRawPeer& neighbour : neighbours) EXPECT_TRUE(neighbour.SeesClosed()) << "closed at once";
    trickle.reset();

    ASSERT_TRUE(Session.SendText("hi"));
    EXPECT_EQ(real.ReadText(), "TEXT");
    EXPECT_EQ(real.ReadText(), "hi");
    EndConnection();
    EXPECT_EQ(Timer->Count(), before + 2) << "nothing is shown of the others";
  }
}

// Closing while connections wait to greet ends the thread at once, and each
// of them sees its connection end.
TEST_F(NetTest, ClosingWhileConnectionsWaitToGreetClosesThemAll) {
  S.Port = 0;
  ASSERT_TRUE(Session.StartServer());
  std::vector<TRawPeer> waiting;
  for (int i = 0; i < 3; ++i) waiting.push_back(ConnectTo(HostPort()));
  ASSERT_TRUE(waiting[1].Send("Vlm 1.0"));
  Session.CloseConnections();
  EXPECT_FALSE(Session.NetworkThreadRunning());
  for (TRawPeer& peer : waiting) EXPECT_TRUE(peer.SeesClosed());
  EXPECT_EQ(Timer->Count(), 0u);
}

// ---- the multiplexer itself ------------------------------------------------

// A loopback listening socket and a thread that waits on it for the joiner.
class GreetingMultiplexerTest : public ::testing::Test {
 protected:
  void Start(TGreetingMultiplexer::TOptions options = {}) {
    Mux.emplace(options);
    Listening = TSocket(OpenTcpSocket());
    ASSERT_TRUE(Listening && BindLoopback(Listening.Handle(), 0) && ListenOn(Listening.Handle(), ListenBacklog));
    Port = LocalPort(Listening.Handle());
    Thread = std::thread([this] {
      Result = Mux->Wait(Listening.Handle(), Joiner);
      Done = true;
    });
  }

  void TearDown() override {
    if (Mux) Mux->Stop();
    if (Thread.joinable()) Thread.join();
    if (Done && Result == TGreetingMultiplexer::TResult::Joiner) TSocket joiner(Joiner.Socket);  // closed here
  }

  bool Named(std::string_view name, std::chrono::milliseconds limit = kDeadline) {
    if (!WaitUntil([&] { return Done.load(); }, limit)) return false;
    return Result == TGreetingMultiplexer::TResult::Joiner && Text(Joiner.Name) == name;
  }

  std::optional<TGreetingMultiplexer> Mux;
  TSocket Listening;
  std::uint16_t Port = 0;
  std::thread Thread;
  std::atomic<bool> Done{false};
  TGreetingMultiplexer::TResult Result = TGreetingMultiplexer::TResult::Stopped;
  TGreetingMultiplexer::TJoiner Joiner;
};

// Each kind of bad start is closed at once, while a silent connection that
// came first is left alone: its time is not up.
TEST_F(GreetingMultiplexerTest, AWrongStartIsClosedAtOnce) {
  TBlock unterminated = Block("Vlm 1.0");
  unterminated[7] = 'x';
  struct Case {
    const char* what;
    TBlock first;
  };
  const Case cases[] = {
      {"another version", Block("Vlm 1.1")},
      {"a name instead", Block("Bob")},
      {"no zero after the word", unterminated},
      {"a command", Block("BOMB")},
  };
  Start(FarBound());
  TRawPeer silent = ConnectTo(Port);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRawPeer peer = ConnectTo(Port);
    ASSERT_TRUE(peer.Send(c.first));  // and it keeps the connection open
    EXPECT_TRUE(peer.SeesClosed());
  }
  EXPECT_TRUE(StillOpen(silent));
  EXPECT_FALSE(Done.load());
  EXPECT_EQ(Mux->Waiting(), 1u);
}

// Each connection has its own time from its accept: one that greets but
// never names itself, or trickles too slowly, is dropped when its time is
// up; one that came later and greets in time is named.
TEST_F(GreetingMultiplexerTest, AConnectionThatDoesNotFinishInItsTimeIsDropped) {
  TGreetingMultiplexer::TOptions options;
  options.Timeout = 300ms;
  Start(options);
  TRawPeer greetsOnly = ConnectTo(Port);
  ASSERT_TRUE(greetsOnly.Send("Vlm 1.0"));
  std::vector<TRawPeer> slow;
  slow.push_back(ConnectTo(Port));
  TTrickle trickle(slow, Block("Vlm 1.0"));  // 256 bytes at 50 a second
  EXPECT_TRUE(greetsOnly.SeesClosed());
  EXPECT_TRUE(slow[0].SeesClosed());
  EXPECT_FALSE(Done.load());
  EXPECT_EQ(Mux->Stats().Dropped, 2u);

  TRawPeer real = ConnectTo(Port);
  ASSERT_TRUE(real.Greet("Real"));
  EXPECT_TRUE(Named("Real"));
}

// A flood of connections costs the bound and no more: the oldest waiting
// one is closed for each newcomer beyond sixteen, the others stay, and a
// real joiner after the flood is named.
TEST_F(GreetingMultiplexerTest, AtMostSixteenWaitAndTheOldestMakesRoom) {
  Start(FarBound());
  std::vector<TRawPeer> first;
  for (int i = 0; i < 16; ++i) first.push_back(ConnectTo(Port));
  ASSERT_TRUE(WaitUntil([&] { return Mux->Stats().Accepted == 16; }));
  EXPECT_EQ(Mux->Waiting(), 16u);
  for (const TRawPeer& peer : first) EXPECT_TRUE(StillOpen(peer));

  TRawPeer seventeenth = ConnectTo(Port);
  EXPECT_TRUE(first[0].SeesClosed()) << "the oldest makes room";
  ASSERT_TRUE(WaitUntil([&] { return Mux->Stats().Accepted == 17; }));
  EXPECT_EQ(Mux->Waiting(), 16u);
  for (std::size_t i = 1; i < first.size(); ++i) EXPECT_TRUE(StillOpen(first[i])) << i;
  EXPECT_TRUE(StillOpen(seventeenth));

  std::vector<TRawPeer> flood;
  for (int i = 0; i < 200; ++i) flood.push_back(ConnectTo(Port));
  ASSERT_TRUE(WaitUntil([&] { return Mux->Stats().Accepted == 217; }));
  EXPECT_EQ(Mux->Waiting(), 16u);
  EXPECT_EQ(Mux->Stats().Dropped, 201u);
  for (std::size_t i = 0; i < 184; ++i) EXPECT_TRUE(flood[i].SeesClosed()) << i;
  for (std::size_t i = 184; i < flood.size(); ++i) EXPECT_TRUE(StillOpen(flood[i])) << i;

  TRawPeer real = ConnectTo(Port);
  ASSERT_TRUE(real.Greet("Real"));
  EXPECT_TRUE(Named("Real"));
  for (std::size_t i = 184; i < flood.size(); ++i) EXPECT_TRUE(flood[i].SeesClosed()) << i;
}

// A flood of connections that send nothing never pushes out a joiner that
// has begun to greet, however old: the silent ones make room first. Only
// when every waiting one has spoken does the oldest go.
TEST_F(GreetingMultiplexerTest, AJoinerMidwayThroughItsGreetingOutlastsAFlood) {
  Start(FarBound());
  TRawPeer real = ConnectTo(Port);
  ASSERT_TRUE(real.Send("Vlm 1.0"));
  TRawPeer halfBlock = ConnectTo(Port);
  ASSERT_TRUE(halfBlock.SendBytes(Block("Vlm 1.0").data(), 100));
  ASSERT_TRUE(WaitUntil([&] { return Mux->Stats().Accepted == 2; }));
  // Both have been read before the flood comes.
  std::vector<TRawPeer> flood;
  for (int i = 0; i < 200; ++i) flood.push_back(ConnectTo(Port));
  ASSERT_TRUE(WaitUntil([&] { return Mux->Stats().Accepted == 202; }));
  EXPECT_EQ(Mux->Waiting(), 16u);
  EXPECT_TRUE(StillOpen(real)) << "midway through its greeting";
  EXPECT_TRUE(StillOpen(halfBlock)) << "a part of its greeting is a beginning too";
  for (std::size_t i = 0; i < 186; ++i) EXPECT_TRUE(flood[i].SeesClosed()) << i;
  ASSERT_TRUE(real.Send("Real"));
  EXPECT_TRUE(Named("Real"));
}

// When every waiting connection has begun to greet, the oldest makes room.
TEST_F(GreetingMultiplexerTest, WhenAllHaveSpokenTheOldestMakesRoom) {
  TGreetingMultiplexer::TOptions options = FarBound();
  options.MaxPending = 2;
  Start(options);
  std::vector<TRawPeer> speaking;
  for (int i = 0; i < 2; ++i) {
    speaking.push_back(ConnectTo(Port));
    ASSERT_TRUE(speaking.back().Send("Vlm 1.0"));
    ASSERT_TRUE(WaitUntil([&] { return Mux->Stats().Accepted == static_cast<std::uint64_t>(i + 1); }));
  }
  ASSERT_TRUE(WaitUntil([&] { return Mux->Waiting() == 2u; }));
  TRawPeer third = ConnectTo(Port);
  EXPECT_TRUE(speaking[0].SeesClosed());
  EXPECT_TRUE(StillOpen(speaking[1]));
  ASSERT_TRUE(speaking[1].Send("Second"));
  EXPECT_TRUE(Named("Second"));
}

// Waiting for a joiner coming back, only a RESUME message is taken (its
// payload handed over); a greeting or any other word is closed at once.
TEST_F(GreetingMultiplexerTest, ComingBackTakesOnlyAResume) {
  TGreetingMultiplexer::TOptions options;
  options.Resume = true;
  Start(options);
  TRawPeer greeter = ConnectTo(Port);
  ASSERT_TRUE(greeter.Greet("Stranger"));
  EXPECT_TRUE(greeter.SeesClosed());
  TRawPeer chatter = ConnectTo(Port);
  ASSERT_TRUE(chatter.SendChat("hello"));
  EXPECT_TRUE(chatter.SeesClosed());
  TRawPeer back = ConnectTo(Port);
  TBlock hello{};
  hello[0] = 7;
  hello[255] = 9;
  ASSERT_TRUE(back.Send("RESUME") && back.Send(hello));
  ASSERT_TRUE(WaitUntil([&] { return Done.load(); }));
  ASSERT_EQ(Result, TGreetingMultiplexer::TResult::Joiner);
  EXPECT_EQ(Joiner.Name, hello);
}

// A wait with a deadline ends at it.
TEST_F(GreetingMultiplexerTest, AWaitWithADeadlineEndsAtIt) {
  TGreetingMultiplexer mux;
  TSocket listening(OpenTcpSocket());
  ASSERT_TRUE(listening && BindLoopback(listening.Handle(), 0) && ListenOn(listening.Handle(), ListenBacklog));
  TGreetingMultiplexer::TJoiner joiner;
  EXPECT_EQ(mux.Wait(listening.Handle(), joiner, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)),
            TGreetingMultiplexer::TResult::TimeUp);
}

// Only the two handshake blocks are read: what the joiner sends right after
// its name, even in the same packet, is left for the game.
TEST_F(GreetingMultiplexerTest, WhatFollowsTheNameStaysForTheGame) {
  Start();
  TRawPeer real = ConnectTo(Port);
  std::vector<std::uint8_t> burst;
  for (const char* text : {"Vlm 1.0", "Real", "TEXT", "first line"}) {
    const TBlock b = Block(text);
    burst.insert(burst.end(), b.begin(), b.end());
  }
  ASSERT_TRUE(real.SendBytes(burst.data(), burst.size(), burst.size()));
  ASSERT_TRUE(Named("Real"));
  TBlock block{};
  ASSERT_EQ(ReceiveAll(Joiner.Socket, block.data(), block.size()), TReadResult::Block);
  EXPECT_EQ(Text(block), "TEXT");
  ASSERT_EQ(ReceiveAll(Joiner.Socket, block.data(), block.size()), TReadResult::Block);
  EXPECT_EQ(Text(block), "first line");
}

// Stop wakes the wait at once and shuts every waiting connection down; a
// later wait returns at once too.
TEST_F(GreetingMultiplexerTest, StopEndsTheWaitAndShutsTheWaitingDown) {
  Start();
  std::vector<TRawPeer> waiting;
  for (int i = 0; i < 3; ++i) waiting.push_back(ConnectTo(Port));
  ASSERT_TRUE(waiting[2].Send("Vlm 1.0"));
  ASSERT_TRUE(WaitUntil([&] { return Mux->Waiting() == 3; }));
  Mux->Stop();
  ASSERT_TRUE(WaitUntil([&] { return Done.load(); }));
  EXPECT_EQ(Result, TGreetingMultiplexer::TResult::Stopped);
  for (TRawPeer& peer : waiting) EXPECT_TRUE(peer.SeesClosed());
  TGreetingMultiplexer::TJoiner again;
  EXPECT_EQ(Mux->Wait(Listening.Handle(), again), TGreetingMultiplexer::TResult::Stopped);
}

// A listening socket shut down under the wait ends it: it never accepts again.
TEST_F(GreetingMultiplexerTest, AListeningSocketThatFailsEndsTheWait) {
  Start();
  TRawPeer waiting = ConnectTo(Port);
  ASSERT_TRUE(WaitUntil([&] { return Mux->Waiting() == 1; }));
  ShutdownSocket(Listening.Handle());
  ASSERT_TRUE(WaitUntil([&] { return Done.load(); }));
  EXPECT_EQ(Result, TGreetingMultiplexer::TResult::Closed);
}

}  // namespace
