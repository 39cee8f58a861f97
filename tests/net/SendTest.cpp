// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What goes out: the joiner's handshake and every sender, byte by byte as a
// raw-socket host reads them; the set-up's address rules; the socket layer's
// connect that gives up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/un.h>

#include <cstddef>

#include "Cp1251.h"
#include "Fleet.h"
#include "FleetEdit.h"
#include "Connection.h"
#include "NetTestKit.h"
#include "Texts.h"
#include "SessionUnderTest.h"

namespace {

using namespace nettest;

// A listening local stream socket (an abstract name: no file) and a way to
// connect to it. Over a local stream socket a short block is taken whole or
// not at all, so where a send stops is known to the block.
struct TLocalPair {
  int Listener = -1;
  sockaddr_un Address{};
  socklen_t Length = 0;

  TLocalPair() {
    static int serial = 0;
    Listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Address.sun_family = AF_UNIX;
    const std::string name = "velmora-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    std::memcpy(Address.sun_path + 1, name.data(), name.size());
    Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(Listener, reinterpret_cast<const sockaddr*>(&Address), Length) != 0 || listen(Listener, 4) != 0) {
      close(Listener);
      Listener = -1;
    }
  }
  // How many blocks such a socket takes before it is full, the other end
  // reading nothing: the same for every socket of the kind on this system.
  static int Capacity() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    const TBlock block{};
    int blocks = 0;
    while (send(ends[0], block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL) == 256) ++blocks;
    close(ends[0]);
    close(ends[1]);
    return blocks;
  }
  int Connect() const {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(s, reinterpret_cast<const sockaddr*>(&Address), Length) != 0) {
      close(s);
      return -1;
    }
    return s;
  }
};

TEST_F(NetTest, EverySenderPutsItsBlocksOnTheWireByteForByte) {
  TRawHost host;
  const std::string name = Utf8ToCp1251("Юнга");
  TRawPeer peer = JoinRawHost(host, name);  // checks the greeting and the name block

  // TEXT: a 300-byte line goes out as its first 256 bytes, which Session.LastBlockSent() keeps.
  std::string line(300, 'x');
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(Session.SendText(line));
  EXPECT_EQ(peer.Read(), Block("TEXT"));
  const auto text = peer.Read();
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(text->begin(), text->end()), line.substr(0, 256));
  EXPECT_EQ(Session.LastBlockSent(), *text);

  // MAP, at Start: the 100 cells in storage order, then zeros.
  ASSERT_TRUE(Session.Generate(42));
  ASSERT_TRUE(Session.PressStart().Sent);
  EXPECT_EQ(peer.Read(), Block("MAP"));
  const auto map = peer.Read();
  ASSERT_TRUE(map);
  EXPECT_EQ(std::memcmp(map->data(), S.OwnMap.Cells, 100), 0);
  for (std::size_t i = 100; i < BlockSize; ++i) ASSERT_EQ((*map)[i], 0) << i;

  // BOMB (3, 7), once the host's fleet (all water) is here and the host has
  // missed: the payload is written over the command block.
  ASSERT_TRUE(peer.SendMap(LegalFleet()));
  ASSERT_TRUE(WaitUntil([&] { return Session.GameStarted(); }));
  std::uint8_t water = 1;
  while (S.OwnMap.Cell(water, 1) == sbsYes) ++water;  // no shot has come yet: the board is still
  ASSERT_TRUE(peer.SendBomb(water, 1));
  ASSERT_TRUE(WaitUntil([&] { return Session.MayFire(); }));
  ASSERT_EQ(Session.Fire(3, 7), TShotOutcome::Miss);
  TBlock bomb{};
  std::memcpy(bomb.data(), "BOMB", 4);
  EXPECT_EQ(peer.Read(), bomb);
  TBlock cell{};
  cell[0] = 0x03;
  cell[1] = 0x07;
  cell[2] = 0x4D;
  cell[3] = 0x42;
  EXPECT_EQ(peer.Read(), cell);

  Session.SendExit();
  EXPECT_EQ(peer.Read(), Block("EXIT"));
  EXPECT_EQ(Session.LastBlockSent(), Block("EXIT"));
}

// A fleet placed by hand is taken only while it keeps the rules and has not
// gone out; Start then sends exactly that fleet.
TEST_F(NetTest, AFleetPlacedByHandIsTheFleetStartSends) {
  TRawHost host;
  TRawPeer peer = JoinRawHost(host);
  EXPECT_FALSE(Session.FleetEditable()) << "before any Generate the board is empty";

  Session.Generate(42);
  EXPECT_TRUE(Session.FleetEditable());
  TGameMap fleet{};
  {
    std::lock_guard<std::mutex> lock(S.MapLock);
    fleet = S.OwnMap;
    S.OwnMap.Opened[2][2] = S.EnemyMap.Opened[3][3] = true;  // left from an earlier game
  }
  // The first one-cell ship that may stand elsewhere goes there.
  std::optional<TGameMap> moved;
  for (int x = 1; x <= BoardSize && !moved; ++x)
    for (int y = 1; y <= BoardSize && !moved; ++y)
      if (const auto ship = ShipAt(fleet, x, y); ship && ship->Length == 1)
        for (int tx = 1; tx <= BoardSize && !moved; ++tx)
          for (int ty = 1; ty <= BoardSize && !moved; ++ty)
            if (tx != x || ty != y) moved = MoveShip(fleet, *ship, tx, ty);
  ASSERT_TRUE(moved);

  TGameMap broken = *moved;
  broken.Cell(1, 1) = broken.Cell(1, 1) == sbsYes ? sbsNone : sbsYes;
  EXPECT_FALSE(Session.PlaceFleet(broken));
  EXPECT_FALSE(Session.PlaceFleet(TGameMap{}));
  {
    std::lock_guard<std::mutex> lock(S.MapLock);
    EXPECT_EQ(std::memcmp(S.OwnMap.Cells, fleet.Cells, 100), 0) << "a refused fleet changes nothing";
  }
  {
    // A hit on the own board (a shot that came early) is never wiped out.
    std::lock_guard<std::mutex> lock(S.MapLock);
    S.OwnMap.Cell(5, 5) = sbsDead;
  }
  EXPECT_FALSE(Session.PlaceFleet(*moved));
  {
    std::lock_guard<std::mutex> lock(S.MapLock);
    EXPECT_EQ(S.OwnMap.Cell(5, 5), sbsDead);
    S.OwnMap.Cell(5, 5) = fleet.Cell(5, 5);
  }
  ASSERT_TRUE(Session.PlaceFleet(*moved));
  {
    std::lock_guard<std::mutex> lock(S.MapLock);
    EXPECT_EQ(std::memcmp(S.OwnMap.Cells, moved->Cells, 100), 0);
    EXPECT_FALSE(S.OwnMap.Opened[2][2]);
    EXPECT_FALSE(S.EnemyMap.Opened[3][3]);
  }

  const TActionOutcome start = Session.PressStart();
  ASSERT_TRUE(start.Sent);
  EXPECT_EQ(peer.Read(), Block("MAP"));
  const auto sent = peer.Read();
  ASSERT_TRUE(sent);
  EXPECT_EQ(std::memcmp(sent->data(), moved->Cells, 100), 0);

  // Once sent, the fleet stays as it went out.
  EXPECT_FALSE(Session.FleetEditable());
  EXPECT_FALSE(Session.PlaceFleet(fleet));
  std::lock_guard<std::mutex> lock(S.MapLock);
  EXPECT_EQ(std::memcmp(S.OwnMap.Cells, moved->Cells, 100), 0);
}

TEST_F(NetTest, SendersFailWithoutAConnectionAndAfterThePeerHasGone) {
  // Never connected: nothing goes anywhere.
  EXPECT_FALSE(Session.SendText("x"));
  ASSERT_TRUE(Session.Generate(1));
  EXPECT_FALSE(Session.PressStart().Sent);
  Session.SendExit();
  Session.CloseConnections();  // nothing open: only raises S.Disconnected
  Session.CloseConnections();
  EXPECT_TRUE(Session.Status().Disconnected);
  EXPECT_EQ(Session.GameSocket(), NoSocket);

  // The peer resets the connection: sends fail (no SIGPIPE ends the test),
  // the receive loop ends and says the connection was lost.
  TRawHost host;
  TRawPeer peer = JoinRawHost(host);
  peer.Close();
  ASSERT_TRUE(Timer->WaitForLines(1));
  EXPECT_EQ(Timer->Lines(), (std::vector<std::string>{Texts::ConnectionLost()}));
  ASSERT_TRUE(WaitUntil([&] { return !Session.NetworkThreadRunning(); }));
  EXPECT_EQ(Session.GameSocket(), NoSocket);
  EXPECT_FALSE(Session.SendText("x"));
  EXPECT_FALSE(Session.PressStart().Sent);
  Session.SendExit();
}

TEST_F(NetTest, ASendOnASocketThePeerHasClosedFailsWithoutSignal) {
  TRawHost host;
  TRawPeer peer = JoinRawHost(host);
  // The network thread waits in the mailbox, so it has not noticed the end
  // yet and GameSocket still holds the dead connection.
  Timer->Pause(true);
  ASSERT_TRUE(peer.Send("TEXT"));
  ASSERT_TRUE(peer.Send("hold on"));
  ASSERT_TRUE(WaitUntil([&] { return Session.LinePending(); }));
  peer.Close();
  bool failed = false;
  for (int i = 0; i < 1000 && !failed; ++i) failed = !Session.SendText("anyone?");
  EXPECT_TRUE(failed);
  // Whether the reset met a command block (nothing of the message left: the
  // socket stays until the thread notices) or its payload (the message was
  // cut: the connection ends here), the loss is reported once, below.
  Timer->Pause(false);
  ASSERT_TRUE(WaitUntil([&] { return !Session.NetworkThreadRunning(); }));
  EXPECT_EQ(Timer->Lines(), (std::vector<std::string>{"hold on", Texts::ConnectionLost()}));
}

TEST(Address, ParsingTable) {
  struct Case {
    const char* text;
    bool valid;
    std::uint32_t address;
  };
  const Case cases[] = {
      {"192.168.0.5", true, 0xC0A80005},
      {"127.0.0.1", true, 0x7F000001},
      {"255.255.255.255", true, 0xFFFFFFFF},
      {"0.0.0.0", true, 0},
      {"192.168.000.010", true, 0xC0A8000A},  // leading zeros are decimal, never octal
      {"010.0.0.1", true, 0x0A000001},
      {"", false, 0},
      {"localhost", false, 0},
      {"1.2.3", false, 0},
      {"1.2.3.4.5", false, 0},
      {"1.2.3.4.", false, 0},
      {"1..2.3", false, 0},
      {".1.2.3", false, 0},
      {"1.2.3.", false, 0},
      {"256.0.0.1", false, 0},
      {"1.2.3.300", false, 0},
      {"99999999999.1.1.1", false, 0},
      {" 1.2.3.4", false, 0},
      {"1.2.3.4 ", false, 0},
      {"1. 2.3.4", false, 0},
      {"+1.2.3.4", false, 0},
      {"1.-2.3.4", false, 0},
      {"0x7f.0.0.1", false, 0},
      {"1,2.3.4", false, 0},
      {"example.com", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t address = 12345;
    EXPECT_EQ(ParseAddress(c.text, address), c.valid) << '"' << c.text << '"';
    EXPECT_EQ(address, c.address) << '"' << c.text << '"';
  }
}

// A peer that stops reading: once the transport is full, a send gives up
// within its bound instead of holding the player, and leaving still works.
TEST_F(NetTest, ASendToAPeerThatNeverReadsFailsWithinItsBound) {
  TRawPeer joiner = HostAndJoin();
  const std::string line(250, 'x');
  const auto start = Clock::now();
  bool failed = false;
  for (int i = 0; i < 200000 && !failed; ++i) failed = !Session.SendText(line);
  EXPECT_TRUE(failed) << "the buffers never filled";
  EXPECT_LT(Clock::now() - start, kTestSendBound + kDeadline) << "the send was not bounded";
  Session.Leave();
  EXPECT_FALSE(Session.NetworkThreadRunning());
}

// A message goes out whole or the connection ends. The peer stops reading,
// and the host sends chat lines until one fails (each failure waits out the
// send bound). The stream is arranged so that the first failure meets a
// command block: nothing of that message left, "Ошибка передачи...", and the
// game goes on. The peer then reads one block, room for one: the next line's
// command goes out, its payload cannot, and the connection ends as lost: on
// this side with its line, on the other as the end of the stream right after
// that command, never with a later block where the payload should be.
TEST_F(NetTest, AMessageCutAfterItsCommandEndsTheConnectionAsLost) {
  const int capacity = TLocalPair::Capacity();
  ASSERT_GT(capacity, 4);
  TLocalPair pair;
  ASSERT_TRUE(Session.ServeListeningSocket(pair.Listener));
  TRawPeer joiner(pair.Connect());
  ASSERT_TRUE(joiner.Greet("Peer"));
  ASSERT_TRUE(Timer->WaitForLines(2));
  const bool shifted = capacity % 2 == 1;  // an even room left: full between two messages
  if (shifted) {
    const TBlock noop = Block("NOOP");
    ASSERT_EQ(send(Session.GameSocket(), noop.data(), noop.size(), MSG_NOSIGNAL), 256);
  }

  int whole = 0;
  TActionOutcome failed;
  for (;; ++whole) {
    failed = Session.SendChat("x");
    if (!failed.Sent) break;
  }
  EXPECT_EQ(whole, (capacity - (shifted ? 1 : 0)) / 2);
  EXPECT_EQ(failed.Lines, (std::vector<std::string>{Texts::SendFailed()}));
  EXPECT_TRUE(Session.Connected()) << "nothing of the message left: the game goes on";
  EXPECT_EQ(Session.GameEnd(), TGameEnd::None);

  std::vector<std::string> stream = {joiner.ReadText()};  // room for exactly one block
  failed = Session.SendChat("y");
  EXPECT_FALSE(failed.Sent);
  EXPECT_TRUE(failed.Lines.empty()) << "a cut message says nothing of its own: the connection reports the loss";
  ASSERT_TRUE(Timer->WaitForLines(3));
  EXPECT_EQ(Timer->Lines().back(), Texts::ConnectionLost());
  EXPECT_EQ(Session.GameEnd(), TGameEnd::ConnectionLost);
  EXPECT_FALSE(Session.Connected());
  ASSERT_TRUE(WaitUntil([&] { return !Session.NetworkThreadRunning(); }));
  EXPECT_EQ(Timer->Count(), 3u) << "the loss is reported once";

  // The other side: whole messages, then one command, then the end.
  while (const auto block = joiner.Read()) stream.push_back(Text(*block));
  if (shifted) {
    ASSERT_EQ(stream.front(), "NOOP");
    stream.erase(stream.begin());
  }
  ASSERT_EQ(stream.size(), static_cast<std::size_t>(2 * whole + 1));
  for (int i = 0; i < whole; ++i) {
    EXPECT_EQ(stream[static_cast<std::size_t>(2 * i)], "TEXT");
    EXPECT_EQ(stream[static_cast<std::size_t>(2 * i + 1)], ": x");
  }
  EXPECT_EQ(stream.back(), "TEXT");
}

// Two real copies over a local stream socket. The joiner's window stops
// taking lines, so its network thread stops reading once it holds one, and
// the host's chat lines fill the connection until a send fails; the stream
// is arranged so that this cuts a message right after its command. Both
// copies then end the connection as lost, and the joiner shows every line
// that went out whole, and nothing else.
TEST_F(NetTest, ACutSendEndsTheConnectionAsLostOnBothSides) {
  const int capacity = TLocalPair::Capacity();
  ASSERT_GT(capacity, 4);
  TLocalPair pair;
  ASSERT_TRUE(Session.ServeListeningSocket(pair.Listener));
  TSessionUnderTest joiner;
  TTimer joinerTimer(joiner);
  joiner.SetPlayerName("J");
  ASSERT_TRUE(joiner.JoinOverSocket(pair.Connect()));
  // The joiner is Velmora too (its name is marked), and fair play is off here.
  ASSERT_TRUE(Timer->WaitForLines(3));
  EXPECT_EQ(Timer->Lines()[2], Texts::VelmoraButPlain());
  // The joiner's thread takes the first line and waits with it: from now on
  // it reads nothing.
  joinerTimer.Pause(true);
  ASSERT_TRUE(Session.SendChat("first").Sent);
  ASSERT_TRUE(WaitUntil([&] { return joiner.LinePending(); }));
  if (capacity % 2 == 0) {  // an odd room left: full right after a command
    const TBlock noop = Block("NOOP");  // the joiner drops an unknown command
    ASSERT_EQ(send(Session.GameSocket(), noop.data(), noop.size(), MSG_NOSIGNAL), 256);
  }
  std::vector<std::string> whole = {": first"};
  TActionOutcome outcome;
  for (int i = 0;; ++i) {
    const std::string typed = "line " + std::to_string(i);
    outcome = Session.SendChat(typed);
    if (!outcome.Sent) break;
    whole.push_back(": " + typed);
  }
  EXPECT_TRUE(outcome.Lines.empty()) << "cut, not refused whole";
  ASSERT_TRUE(Timer->WaitForLines(4));
  EXPECT_EQ(Timer->Lines().back(), Texts::ConnectionLost());
  EXPECT_EQ(Session.GameEnd(), TGameEnd::ConnectionLost);

  joinerTimer.Pause(false);
  whole.push_back(Texts::ConnectionLost());
  ASSERT_TRUE(joinerTimer.WaitForLines(whole.size()));
  ASSERT_TRUE(WaitUntil([&] { return !joiner.NetworkThreadRunning(); }));
  EXPECT_EQ(joinerTimer.Lines(), whole);
  EXPECT_EQ(joiner.GameEnd(), TGameEnd::ConnectionLost);
}

// 0.0.0.0 would reach this machine: a raw host on loopback shows whether any
// connection was made at all.
TEST_F(NetTest, AnInvalidAddressNeverConnects) {
  TRawHost host;
  S.Port = host.Port();
  for (const char* text : {"", "localhost", "1.2.3", "1.2.3.4.5", "1..2.3", " 127.0.0.1", "127.0.0.1 ", "+127.0.0.1",
                           "127.0.0.256", "0.0.0.0", "0x7f.0.0.1", "255.255.255.255"}) {
    SCOPED_TRACE(text);
    S.PeerAddress = text;
    EXPECT_FALSE(Session.ConnectToServer());
    EXPECT_FALSE(host.HasPending());
    EXPECT_FALSE(Session.NetworkThreadRunning());
    EXPECT_TRUE(Session.Status().Disconnected);
  }
  // S.Port 0 never connects either.
  S.PeerAddress = "127.0.0.1";
  S.Port = 0;
  EXPECT_FALSE(Session.ConnectToServer());
  // A failed set-up leaves its socket for Session.CloseConnections to close.
  EXPECT_NE(Session.GameSocket(), NoSocket);
  Session.CloseConnections();
  EXPECT_EQ(Session.GameSocket(), NoSocket);

  // Leading zeros are decimal: this is 127.0.0.1.
  S.PeerAddress = "127.000.000.001";
  S.Port = host.Port() | 0x10000u;  // only the low 16 bits count
  EXPECT_TRUE(Session.ConnectToServer());
  EXPECT_TRUE(host.HasPending(kDeadline));
}

// A host whose accept queue is full answers nothing: the connect stays under
// way without holding the caller, and giving up ends it at once, long
// before the connect's own time-out.
TEST_F(NetTest, AConnectUnderWayCanBeGivenUp) {
  TRawHost host(0);
  std::vector<int> queued;
  bool full = false;
  for (int i = 0; i < 10 && !full; ++i) {  // the queue holds a few, depending on the system
    queued.push_back(OpenTcpSocket());
    full = !ConnectWithTimeout(queued.back(), 0x7F000001, host.Port(), 300ms);
  }
  ASSERT_TRUE(full);
  S.PeerAddress = "127.0.0.1";
  S.Port = host.Port();
  const auto start = Clock::now();
  ASSERT_TRUE(Session.BeginConnect());
  EXPECT_TRUE(Session.ConnectPending()) << "the connect returned at once";
  Session.CloseConnections();
  EXPECT_FALSE(Session.ConnectPending());
  EXPECT_LT(Clock::now() - start, ConnectTimeout) << "giving up waited for the connect's own time-out";
  EXPECT_FALSE(Session.FinishConnect());
  for (const int s : queued) close(s);
}

TEST(Socket, AConnectThatGetsNoAnswerGivesUpAndLeavesTheSocketBlocking) {
  // A listener with a full queue drops further attempts without a word, as
  // an address where nobody answers does.
  TRawHost host(0);
  const int queued = OpenTcpSocket();
  ASSERT_TRUE(ConnectWithTimeout(queued, 0x7F000001, host.Port(), 2s));
  std::vector<int> sockets;
  bool gaveUp = false;
  for (int i = 0; i < 8 && !gaveUp; ++i) {  // the queue holds a few, depending on the system
    const int s = OpenTcpSocket();
    sockets.push_back(s);
    const auto start = Clock::now();
    gaveUp = !ConnectWithTimeout(s, 0x7F000001, host.Port(), 300ms);
    if (gaveUp) {
      EXPECT_GE(Clock::now() - start, 250ms);
      EXPECT_EQ(fcntl(s, F_GETFL) & O_NONBLOCK, 0);
    }
  }
  EXPECT_TRUE(gaveUp);
  for (const int s : sockets) close(s);
  close(queued);
}

}  // namespace
