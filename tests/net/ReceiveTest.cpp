// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The receiving side against a raw-socket peer on loopback: the host's
// greeting check and announcement, every message of the receive loop, and
// how the loop ends.
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Cp1251.h"
#include "Connection.h"
#include "NetTestKit.h"
#include "Texts.h"

namespace {

using namespace nettest;

TEST_F(NetTest, HandshakeInAnyPiecesAnnouncesTheJoinerAndTheHostSendsNothingBack) {
  const std::string name = Utf8ToCp1251("Капитан Немо");
  for (const std::size_t chunk : {std::size_t{256}, std::size_t{1}, std::size_t{7}}) {
    SCOPED_TRACE(chunk);
    const std::size_t before = Timer->Count();
    TRawPeer joiner = HostAndJoin(name, chunk);
    EXPECT_EQ(LinesFrom(before), (std::vector<std::string>{Texts::PlayerReady(), name}));
    EXPECT_NE(Session.GameSocket(), NoSocket);
    // The first thing the joiner ever reads is what the host sends later.
    ASSERT_TRUE(Session.SendText("hello"));
    EXPECT_EQ(joiner.Read(), Block("TEXT"));
    EXPECT_EQ(joiner.Read(), Block("hello"));
    EndConnection();
  }
}

TEST_F(NetTest, AWrongOrMissingGreetingIsRefusedSilentlyAndTheNextJoinerIsAccepted) {
  TBlock unterminated = Block("Vlm 1.0");
  unterminated[7] = 'x';
  TBlock full{};
  full.fill('V');
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;  // sent, then the joiner stops sending
  };
  auto bytes = [](const TBlock& b, std::size_t n = BlockSize) { return std::vector<std::uint8_t>(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); };
  const Case cases[] = {
      {"trailing blank", bytes(Block("Vlm 1.0 "))},
      {"other version", bytes(Block("Vlm 1.1"))},
      {"other case", bytes(Block("vlm 1.0"))},
      {"empty block", bytes(TBlock{})},
      {"no zero after the word", bytes(unterminated)},
      {"256 bytes without a zero", bytes(full)},
      {"a name instead", bytes(Block("Peer"))},
      {"no data at all", {}},
      {"half a greeting", bytes(Block("Vlm 1.0"), 100)},
  };
  S.Port = 0;
  ASSERT_TRUE(Session.StartServer());
  const std::uint16_t port = HostPort();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRawPeer joiner = ConnectTo(port);
    ASSERT_TRUE(joiner.SendBytes(c.bytes.data(), c.bytes.size()));
    joiner.EndSending();
    EXPECT_TRUE(joiner.SeesClosed()) << "the refused joiner must find the connection closed, with nothing sent";
    EXPECT_TRUE(WaitUntil([&] { return Session.GameSocket() == NoSocket; }));
  }
  EXPECT_EQ(Timer->Count(), 0u) << "a refusal shows nothing";
  TRawPeer good = ConnectTo(port);
  ASSERT_TRUE(good.Greet("Second"));
  ASSERT_TRUE(Timer->WaitForLines(2));
  EXPECT_EQ(Timer->Lines(), (std::vector<std::string>{Texts::PlayerReady(), "Second"}));
  EXPECT_FALSE(Session.Status().Disconnected);
}

TEST_F(NetTest, ChatLinesArriveAsSentAndUnknownCommandsAreDropped) {
  for (const std::size_t chunk : {std::size_t{256}, std::size_t{1}}) {
    SCOPED_TRACE(chunk);
    TRawPeer joiner = HostAndJoin("Peer", chunk);
    const std::size_t before = Timer->Count();
    const std::string longLine(300, 'a');
    TBlock noZero{};
    noZero.fill('b');
    const std::string hello = Utf8ToCp1251("Peer: Привет!\r\nКак дела?");
    const std::vector<TBlock> stream = {
        Block("map"),  Block("TEXT"), Block(longLine),  // a 300-byte text can only travel as 256
        Block("MAP "), TBlock{},      Block("TEXT"),    noZero,
        Block("Text"), Block("TEXT"), Block(hello),     Block("EXIT "),
        Block("TEXT"), Block(""),
    };
    for (const TBlock& b : stream) ASSERT_TRUE(joiner.Send(b, chunk));
    ASSERT_TRUE(Timer->WaitForLines(before + 4));
    EXPECT_EQ(LinesFrom(before),
              (std::vector<std::string>{std::string(256, 'a'), std::string(256, 'b'), hello, ""}));
    EXPECT_FALSE(Session.Status().Disconnected);
    EXPECT_EQ(Beeps.load(), 0);
    EndConnection();
  }
}

TEST_F(NetTest, ABombIsAppliedOnlyInsideTheBoard) {
  {
    std::lock_guard<std::mutex> lock(S.MapLock);
    S.OwnMap.Cell(3, 7) = sbsYes;
  }
  TRawPeer joiner = HostStartedGame();
  Session.OwnBoardNeedsRedraw();  // the timer has drawn the board
  struct Case {
    std::uint8_t x, y;
    bool applied;
  };
  const Case cases[] = {{0, 5, false}, {5, 11, false}, {11, 1, false}, {1, 0, false}, {255, 255, false},
                        {3, 7, true},  {10, 10, true}, {1, 1, true}};
  int expectedBeeps = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    PassTurn(joiner);  // the opponent fires in its turn
    TBlock payload{};
    payload.fill(0xFF);  // bytes 2..255 mean nothing
    payload[0] = c.x;
    payload[1] = c.y;
    const std::size_t before = Timer->Count();
    ASSERT_TRUE(joiner.Send("BOMB"));
    ASSERT_TRUE(joiner.Send(payload));
    // A chat line after the shot shows that the shot has been handled.
    ASSERT_TRUE(joiner.Send("TEXT"));
    ASSERT_TRUE(joiner.Send("marker"));
    ASSERT_TRUE(Timer->WaitForLines(before + 1));
    expectedBeeps += c.applied;
    EXPECT_EQ(Beeps.load(), expectedBeeps);
    EXPECT_EQ(S.OwnBoardDrawn.load(), !c.applied);
    Session.OwnBoardNeedsRedraw();
  }
  std::lock_guard<std::mutex> lock(S.MapLock);
  EXPECT_EQ(S.OwnMap.Cell(3, 7), sbsDead);  // hit
  EXPECT_TRUE(S.OwnMap.Opened[3][7] && S.OwnMap.Opened[10][10] && S.OwnMap.Opened[1][1]);
  int opened = 0;
  for (const auto& column : S.OwnMap.Opened)
    for (const bool o : column) opened += o;
  EXPECT_EQ(opened, 3) << "an ignored shot opens nothing";
  EXPECT_TRUE(Session.Status().MyTurn) << "the last two shots were misses";
}

// The 20th hit on the own fleet: the two loss lines, then the beep. The
// name in the second line is the one the connection began with, even if the
// player's name has changed since (the next host or join may rewrite it).
TEST_F(NetTest, TheTwentiethHitPostsTheTwoLossLinesThenBeeps) {
  S.PlayerName = Utf8ToCp1251("Вася");
  TRawPeer joiner = HostStartedGame();
  PassTurn(joiner);
  S.PlayerName = "someone else";
  {
    std::lock_guard<std::mutex> lock(S.MapLock);
    int cells = 0;
    for (int x = 1; x <= BoardSize && cells < 20; x += 2)
      for (int y = 1; y <= BoardSize && cells < 20; ++y, ++cells) S.OwnMap.Cell(x, y) = cells < 19 ? sbsDead : sbsYes;
  }
  const std::size_t before = Timer->Count();
  Timer->Pause(true);
  ASSERT_TRUE(joiner.SendBomb(3, 10));  // the 20th ship cell
  ASSERT_TRUE(WaitUntil([&] { return Session.LinePending(); }));
  EXPECT_EQ(Beeps.load(), 0) << "the beep comes after both lines";
  Timer->Pause(false);
  ASSERT_TRUE(Timer->WaitForLines(before + 2));
  ASSERT_TRUE(WaitUntil([&] { return Beeps.load() == 1; }));
  EXPECT_EQ(LinesFrom(before), (std::vector<std::string>{Utf8ToCp1251("К сожалению вы проиграли..."),
                                                         Utf8ToCp1251("Хреновый из тебя моряк, Вася!  :)")}));
  EXPECT_FALSE(Session.Status().MyTurn);
  EXPECT_EQ(Session.GameEnd(), TGameEnd::Lost);
  EXPECT_FALSE(Session.MayFire());
  std::lock_guard<std::mutex> lock(S.MapLock);
  EXPECT_EQ(S.OwnMap.Cell(3, 10), sbsDead);
}

// A shot the network thread is deciding when the local player leaves is
// decided whole first, one input after the other: the board shows it, the
// opponent reads EXIT after it, and nothing is half done. The boards are
// held until the thread has read the whole shot, so that Leave comes while
// the shot's input is under way.
TEST_F(NetTest, AShotReadAsThePlayerLeavesIsDecidedWholeFirst) {
  TRawPeer joiner = HostStartedGame();
  PassTurn(joiner);  // the shot comes in the opponent's turn, and counts
  std::unique_lock<std::mutex> boards(S.MapLock);
  ASSERT_TRUE(joiner.SendBomb(4, 4));
  const int game = Session.GameSocket();
  ASSERT_TRUE(WaitUntil([&] {
    int unread = -1;
    return ioctl(game, FIONREAD, &unread) == 0 && unread == 0;
  })) << "the thread must read the shot";
  std::thread leaving([&] { Session.Leave(); });  // waits for the shot's input
  boards.unlock();
  leaving.join();
  EXPECT_EQ(joiner.Read(), Block("EXIT"));
  EXPECT_TRUE(Session.Status().Disconnected);
  std::lock_guard<std::mutex> lock(S.MapLock);
  EXPECT_TRUE(S.OwnMap.Opened[4][4]);
}

// Start pressed while the opponent's fleet is announced but its line still
// waits in the mailbox: the press starts the game, and so does the line once
// taken, with the same words on both paths.
TEST_F(NetTest, StartPressedWhileTheOpponentsOfferWaitsInTheMailbox) {
  TRawPeer joiner = HostAndJoin();
  const std::size_t before = Timer->Count();
  Session.Generate(3);
  Timer->Pause(true);
  ASSERT_TRUE(joiner.SendMap(LegalFleet()));
  ASSERT_TRUE(WaitUntil([&] { return Session.LinePending(); }));
  ASSERT_TRUE(Session.Status().OpponentReady);
  const TActionOutcome start = PressStartOnBoard(Session);
  EXPECT_TRUE(start.Sent);
  EXPECT_EQ(start.Lines, (std::vector<std::string>{Texts::StartRequested(), Texts::GameBegun()}));
  EXPECT_TRUE(Session.Status().GameStarted);
  Timer->Pause(false);
  ASSERT_TRUE(Timer->WaitForLines(before + 2));
  EXPECT_EQ(LinesFrom(before), (std::vector<std::string>{Texts::OpponentOffers(), Texts::GameBegun()}));
  EXPECT_EQ(joiner.ReadText(), "MAP");
}

// A stray client that greets and never names itself does not hold up a real
// joiner who came after it: that one is announced, and the stray one is
// closed without a word.
TEST_F(NetTest, ASilentJoinerDoesNotHoldUpTheNextOneAndIsClosed) {
  S.Port = 0;
  ASSERT_TRUE(Session.StartServer());
  TRawPeer silent = ConnectTo(HostPort());
  ASSERT_TRUE(silent.Send("Vlm 1.0"));
  TRawPeer real = ConnectTo(HostPort());
  ASSERT_TRUE(real.Greet("Real"));
  EXPECT_TRUE(silent.SeesClosed(GreetingTimeout + kDeadline)) << "the silent joiner is closed";
  ASSERT_TRUE(Timer->WaitForLines(2));
  EXPECT_EQ(Timer->Lines(), (std::vector<std::string>{Texts::PlayerReady(), "Real"}));
  ASSERT_TRUE(Session.SendText("hi"));
  EXPECT_EQ(real.ReadText(), "TEXT");
}

// One joiner per game: once one is accepted the host listens no more, so a
// third player's connect is refused at once instead of hanging unserved.
TEST_F(NetTest, AThirdPlayersConnectIsRefusedDuringAGame) {
  TRawPeer joiner = HostAndJoin();
  EXPECT_EQ(Session.ListenSocket(), NoSocket);
  TRawPeer third;
  EXPECT_FALSE(third.Connect(HostPort()));
  EXPECT_EQ(errno, ECONNREFUSED);
}

TEST_F(NetTest, AFleetStartsTheGameOnlyAfterTheLocalStartAndTheRestOfItsBlockMeansNothing) {
  TRawPeer joiner = HostAndJoin();
  {
    std::lock_guard<std::mutex> lock(S.MapLock);
    S.EnemyMap.Opened[4][4] = true;  // what is known of the board stays
  }
  ASSERT_TRUE(joiner.Send("MAP", 1));
  ASSERT_TRUE(joiner.Send(FleetBlock(LegalFleet(), 0xEE), 1));
  ASSERT_TRUE(Timer->WaitForLines(3));
  EXPECT_EQ(Timer->Lines().back(), Texts::OpponentOffers());
  EXPECT_TRUE(Session.Status().OpponentReady);
  EXPECT_FALSE(Session.Status().GameStarted) << "the local player has not pressed Start";
  EXPECT_GE(WakesOnReady.load(), 1) << "the window is woken when the fleet arrives";
  const auto holds = [&](const TCells& fleet) {
    std::lock_guard<std::mutex> lock(S.MapLock);
    for (int x = 1; x <= BoardSize; ++x)
      for (int y = 1; y <= BoardSize; ++y)
        if (S.EnemyMap.Cell(x, y) != fleet[static_cast<std::size_t>((x - 1) * 10 + y - 1)]) return false;
    return true;
  };
  EXPECT_TRUE(holds(LegalFleet()));
  {
    std::lock_guard<std::mutex> lock(S.MapLock);
    EXPECT_TRUE(S.EnemyMap.Opened[4][4]);
  }

  // A chat line after the fleet shows that the thread is done with it.
  ASSERT_TRUE(joiner.Send("TEXT"));
  ASSERT_TRUE(joiner.Send("marker"));
  ASSERT_TRUE(Timer->WaitForLines(4));
  EXPECT_FALSE(Session.Status().GameStarted);

  // The local Start goes out and starts the game; a second fleet mid-game
  // replaces the first, with both lines again.
  const TActionOutcome start = PressStartOnBoard(Session);
  EXPECT_EQ(start.Lines, (std::vector<std::string>{Texts::StartRequested(), Texts::GameBegun()}));
  EXPECT_TRUE(Session.Status().GameStarted);
  ASSERT_TRUE(joiner.SendMap(LowerFleet()));
  ASSERT_TRUE(Timer->WaitForLines(6));
  EXPECT_EQ(LinesFrom(4), (std::vector<std::string>{Texts::OpponentOffers(), Texts::GameBegun()}));
  EXPECT_TRUE(WaitUntil([&] { return Session.Status().GameStarted; }));
  EXPECT_TRUE(holds(LowerFleet()));
}

// A fleet that breaks the rules would make a game the player could never
// win: it is refused whatever is wrong with it, with a line that says so,
// and the game does not start, Start pressed or not. A legal fleet sent
// afterwards is taken as usual.
TEST_F(NetTest, AFleetThatBreaksTheRulesIsRefused) {
  const auto with = [](std::initializer_list<std::pair<int, std::uint8_t>> changes) {
    TCells cells = LegalFleet();
    for (const auto& [index, value] : changes) cells[static_cast<std::size_t>(index)] = value;
    return cells;
  };
  struct Case {
    const char* what;
    TCells fleet;
  };
  // (1,1) is byte 0, (1,2) byte 1, (2,1) byte 10; (10,10) byte 99.
  const Case cases[] = {
      {"all water", TCells{}},
      {"a ship missing (the single at (10,5))", with({{94, 0}})},
      {"a ship too many (a single at (10,10))", with({{99, 1}})},
      {"two ships touching at a corner", with({{94, 0}, {2 * 10 + 5, 1}})},
      {"a bent ship (the four with a cell under its second)", with({{3 * 10, 0}, {1 * 10 + 1, 1}})},
      {"a cell already hit", with({{0, sbsDead}})},
      {"a cell of no meaning", with({{99, 7}})},
      {"every byte a ship", [] {
         TCells all{};
         all.fill(1);
         return all;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session.CloseConnections();
    Session.BeginGame();  // nothing of the case before on the boards
    TRawPeer joiner = HostAndJoin();
    const std::size_t before = Timer->Count();
    const bool startFirst = &c - cases >= 4;  // either order of Start and the fleet
    if (startFirst) {
      ASSERT_TRUE(PressStartOnBoard(Session).Sent);
      ASSERT_EQ(joiner.ReadText(), "MAP");
      ASSERT_TRUE(joiner.Read());
    }
    ASSERT_TRUE(joiner.SendMap(c.fleet));
    ASSERT_TRUE(Timer->WaitForLines(before + 1));
    EXPECT_EQ(LinesFrom(before), (std::vector<std::string>{Texts::IllegalFleet()}));
    EXPECT_FALSE(Session.Status().OpponentReady);
    EXPECT_FALSE(Session.Status().GameStarted);
    EXPECT_FALSE(Session.MayFire());
    {
      std::lock_guard<std::mutex> lock(S.MapLock);
      const TGameMap empty{};
      EXPECT_EQ(std::memcmp(S.EnemyMap.Cells, empty.Cells, sizeof empty.Cells), 0) << "nothing of it is kept";
    }
    // The opponent's shots count for nothing in a game that has not started.
    ASSERT_TRUE(joiner.SendBomb(3, 3));
    ASSERT_TRUE(joiner.SendChat("marker"));
    ASSERT_TRUE(Timer->WaitForLines(before + 2));
    EXPECT_FALSE(Session.Status().GameStarted);
    // A legal fleet afterwards is taken.
    if (!startFirst) {
      ASSERT_TRUE(PressStartOnBoard(Session).Sent);
      ASSERT_EQ(joiner.ReadText(), "MAP");
      ASSERT_TRUE(joiner.Read());
    }
    ASSERT_TRUE(joiner.SendMap(LegalFleet()));
    EXPECT_TRUE(WaitUntil([&] { return Session.Status().GameStarted; }));
  }
}

TEST_F(NetTest, ExitIsShownAndEndsTheConnection) {
  TRawPeer joiner = HostAndJoin();
  // In one send, so that the host cannot have gone before the last block.
  std::vector<std::uint8_t> stream;
  for (const char* word : {"EXIT", "TEXT", "late"}) {  // the chat line is never read
    const TBlock b = Block(word);
    stream.insert(stream.end(), b.begin(), b.end());
  }
  ASSERT_TRUE(joiner.SendBytes(stream.data(), stream.size(), stream.size()));
  ASSERT_TRUE(WaitUntil([&] { return !Session.NetworkThreadRunning(); }));
  EXPECT_EQ(LinesFrom(2), (std::vector<std::string>{Texts::OpponentLeft()}));
  EXPECT_EQ(Session.GameSocket(), NoSocket);
  EXPECT_TRUE(Session.Status().Disconnected);
  EXPECT_EQ(Session.ListenSocket(), NoSocket) << "the host stopped listening when the joiner came";
  EXPECT_FALSE(Session.SendText("anyone?"));
  EXPECT_TRUE(joiner.SeesClosed());
}

TEST_F(NetTest, APeerThatVanishesIsReportedOnceAndNothingHalfReceivedIsApplied) {
  struct Case {
    const char* what;
    std::vector<TBlock> blocks;
    std::size_t extraBytes;  // of the next block, before the peer closes
  };
  const Case cases[] = {
      {"between TEXT and its line", {Block("TEXT")}, 0},
      {"between MAP and its fleet", {Block("MAP")}, 0},
      {"between BOMB and its cell", {Block("BOMB")}, 0},
      {"in the middle of a fleet", {Block("MAP")}, 100},
      {"in the middle of a command", {}, 2},
      {"with nothing pending", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> lock(S.MapLock);
      S.OwnMap.Cell(1, 1) = sbsYes;
    }
    Session.CloseConnections();  // the listening socket of the case before
    // A started game in the opponent's turn: a whole shot would count.
    const std::size_t before = Timer->Count();
    TRawPeer joiner = HostStartedGame();
    PassTurn(joiner);
    for (const TBlock& b : c.blocks) ASSERT_TRUE(joiner.Send(b));
    TBlock partial{};
    partial.fill(1);  // a fleet of ships, a shot at (1,1)
    ASSERT_TRUE(joiner.SendBytes(partial.data(), c.extraBytes));
    joiner.Close();
    ASSERT_TRUE(WaitUntil([&] { return !Session.NetworkThreadRunning(); }));
    ASSERT_TRUE(Timer->WaitForLines(before + 5));
    EXPECT_EQ(LinesFrom(before + 4), (std::vector<std::string>{Texts::ConnectionLost()}));
    EXPECT_EQ(Session.GameSocket(), NoSocket);
    EXPECT_TRUE(Session.Status().Disconnected);
    EXPECT_EQ(Session.GameEnd(), TGameEnd::ConnectionLost);
    EXPECT_FALSE(Session.MayFire());
    EXPECT_EQ(Beeps.load(), 0);
    std::lock_guard<std::mutex> lock(S.MapLock);
    EXPECT_EQ(S.OwnMap.Cell(1, 1), sbsYes);
    const TCells fleet = LegalFleet();  // the one of the start
    for (int x = 1; x <= BoardSize; ++x)
      for (int y = 1; y <= BoardSize; ++y)
        ASSERT_EQ(S.EnemyMap.Cell(x, y), fleet[static_cast<std::size_t>((x - 1) * 10 + y - 1)]) << "no half fleet lands";
  }
}

TEST_F(NetTest, TheJoinerSeesNothingAtTheHandshakeAndReceivesLikeTheHost) {
  TRawHost host;
  TRawPeer peer = JoinRawHost(host);
  EXPECT_EQ(Timer->Count(), 0u);
  EXPECT_FALSE(Session.Status().Disconnected);
  EXPECT_FALSE(Session.Status().MyTurn) << "the host fires first";
  // Start here first, then the host's fleet: the game starts on this side.
  ASSERT_TRUE(PressStartOnBoard(Session).Sent);
  EXPECT_EQ(peer.ReadText(), "MAP");
  ASSERT_TRUE(peer.Read());
  ASSERT_TRUE(peer.SendMap(LegalFleet()));
  ASSERT_TRUE(peer.Send("TEXT", 1));
  ASSERT_TRUE(peer.Send("Host: hi", 1));
  ASSERT_TRUE(peer.Send("BOMB"));
  TBlock shot{};
  shot[0] = 2;
  shot[1] = 2;
  ASSERT_TRUE(peer.Send(shot));
  ASSERT_TRUE(peer.Send("EXIT"));
  ASSERT_TRUE(WaitUntil([&] { return !Session.NetworkThreadRunning(); }));
  EXPECT_EQ(Timer->Lines(), (std::vector<std::string>{Texts::OpponentOffers(), Texts::GameBegun(), "Host: hi",
                                                      Texts::OpponentLeft()}));
  EXPECT_EQ(Beeps.load(), 1);
  EXPECT_TRUE(Session.Status().MyTurn) << "the host missed";
  EXPECT_EQ(Session.GameEnd(), TGameEnd::OpponentLeft);
  EXPECT_EQ(Session.GameSocket(), NoSocket);
  EXPECT_TRUE(Session.Status().Disconnected);
}

}  // namespace
