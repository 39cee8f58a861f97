// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A broken connection between two copies of Velmora, over real sockets on
// loopback. Broken again and again while both play, the game goes on where
// it stood each time, every shot and chat line applied exactly once, to one
// winner and one loser. Only this game's joiner can come back to the host,
// only this game's host can take the joiner back, and the wait ends at its
// bound as a lost connection ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "NetTestKit.h"
#include "Protocol.h"
#include "ResumeLink.h"
#include "Socket.h"
#include "Texts.h"

namespace {

using namespace nettest;

bool HasWinner(TGameEnd end) { return end == TGameEnd::Won || end == TGameEnd::Lost; }

struct TCopy {
  TSessionUnderTest Session;
  std::optional<TTimer> Timer;
  std::atomic<int> Broken{0}, Resumed{0}, Lost{0}, OwnShots{0}, OpponentShots{0}, Fired{0};

  explicit TCopy(const char* name) {
    Session.SetPlayerName(name);
    Session.SetEventListener([this](const TGameEvent& e) {
      switch (e.Kind) {
        case TEventKind::ConnectionBroken:
          EXPECT_EQ(e.Seconds, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(Session.Bounds().Resume).count()));
          ++Broken;
          break;
        case TEventKind::ConnectionResumed:
          ++Resumed;
          break;
        case TEventKind::ConnectionLost:
          ++Lost;
          break;
        case TEventKind::OwnShot:
          ++OwnShots;
          break;
        case TEventKind::OpponentShot:
          ++OpponentShots;
          break;
        default:
          break;
      }
    });
    Timer.emplace(Session);
  }
  ~TCopy() {
    Session.CloseConnections();
    Timer.reset();
  }
  std::size_t LinesEqualTo(const std::string& line) const {
    const std::vector<std::string> lines = Timer->Lines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }
};

// A connection to `port` once something listens there (the host listens
// again a moment after it saw the break).
TRawPeer Dial(std::uint16_t port) {
  TRawPeer peer;
  EXPECT_TRUE(WaitUntil([&] { return peer.Connect(port); }));
  return peer;
}

// Host and joiner of one fair game, with `resume` as the bound of the wait
// and `bounds` for the rest.
void Connect(TCopy& host, TCopy& joiner, std::chrono::milliseconds resume, TNetBounds bounds = {}) {
  for (TCopy* c : {&host, &joiner}) {
    bounds.Send = kTestSendBound;
    bounds.Resume = resume;
    c->Session.SetBounds(bounds);
  }
  ASSERT_TRUE(host.Session.StartServerLocal());
  joiner.Session.SetPeerAddress("127.0.0.1");
  joiner.Session.SetPort(host.Session.ListeningPort());
  ASSERT_TRUE(joiner.Session.ConnectToServer());
  ASSERT_TRUE(WaitUntil([&] {
    return host.Session.PlayMode() == TPlayMode::Fair && joiner.Session.PlayMode() == TPlayMode::Fair;
  }));
  // Each side's LINK goes out before its first message.
  EXPECT_FALSE(host.Session.Resumable());
  ASSERT_TRUE(host.Session.SendChat("hello").Sent);
  ASSERT_TRUE(joiner.Session.SendChat("hello").Sent);
  ASSERT_TRUE(WaitUntil([&] { return host.Session.Resumable() && joiner.Session.Resumable(); }));
}

// Fires whenever it may, at `seed`'s order of the cells, a moment apart,
// until the game has a winner.
void Play(TCopy& c, std::uint64_t seed) {
  const std::vector<std::pair<int, int>> cells = ShuffledCells(seed);
  std::size_t next = 0;
  const auto end = Clock::now() + kDeadline;
  while (c.Session.GameEnd() == TGameEnd::None && Clock::now() < end && next < cells.size()) {
    if (!c.Session.MayFire()) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      continue;
    }
    const auto [x, y] = cells[next++];
    const TShotOutcome outcome = c.Session.Fire(x, y);
    if (outcome == TShotOutcome::Refused) continue;  // opened around a sunk ship
    EXPECT_EQ(outcome, TShotOutcome::Awaiting) << "a fair shot waits for its answer, kept through any break";
    ++c.Fired;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(Resume, AGameBrokenAgainAndAgainGoesOnWhereItStood) {
  TCopy host("Host"), joiner("Guest");
  Connect(host, joiner, std::chrono::minutes(2));
  ASSERT_TRUE(host.Session.Generate(21));
  ASSERT_TRUE(joiner.Session.Generate(22));
  ASSERT_TRUE(host.Session.PressStart().Sent);
  ASSERT_TRUE(joiner.Session.PressStart().Sent);
  ASSERT_TRUE(WaitUntil([&] { return host.Session.GameStarted() && joiner.Session.GameStarted(); }));

  std::thread hostPlays([&] { Play(host, 1); });
  std::thread joinerPlays([&] { Play(joiner, 2); });
  constexpr int Breaks = 3;
  for (int k = 0; k < Breaks; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(WaitUntil([&] { return host.OwnShots + joiner.OwnShots >= 12 * (k + 1); }));
    // A reset as both sides see it: the host's end of the stream goes.
    shutdown(host.Session.GameSocket(), SHUT_RDWR);
    ASSERT_TRUE(WaitUntil([&] { return host.Broken == k + 1 && joiner.Broken == k + 1; }));
    // The players chat meanwhile; the lines wait with the rest.
    EXPECT_TRUE(host.Session.SendChat("away " + std::to_string(k)).Sent);
    EXPECT_TRUE(joiner.Session.SendChat("back " + std::to_string(k)).Sent);
    ASSERT_TRUE(WaitUntil([&] { return host.Resumed == k + 1 && joiner.Resumed == k + 1; }));
  }
  hostPlays.join();
  joinerPlays.join();

  ASSERT_TRUE(WaitUntil([&] {
    return HasWinner(host.Session.GameEnd()) && HasWinner(joiner.Session.GameEnd());
  }));
  EXPECT_NE(host.Session.GameEnd(), joiner.Session.GameEnd()) << "one winner, one loser";
  // Every shot went out once, was answered once and applied once.
  ASSERT_TRUE(WaitUntil([&] { return host.OwnShots == host.Fired && joiner.OwnShots == joiner.Fired; }));
  EXPECT_EQ(host.OwnShots, joiner.OpponentShots);
  EXPECT_EQ(joiner.OwnShots, host.OpponentShots);
  for (int k = 0; k < Breaks; ++k) {
    EXPECT_TRUE(WaitUntil([&] { return joiner.LinesEqualTo("Host: away " + std::to_string(k)) == 1; })) << k;
    EXPECT_TRUE(WaitUntil([&] { return host.LinesEqualTo("Guest: back " + std::to_string(k)) == 1; })) << k;
  }
  for (TCopy* c : {&host, &joiner}) {
    EXPECT_EQ(c->LinesEqualTo(Texts::ConnectionBroken(120)), static_cast<std::size_t>(Breaks));
    EXPECT_EQ(c->LinesEqualTo(Texts::ConnectionResumed()), static_cast<std::size_t>(Breaks));
    EXPECT_EQ(c->Lost, 0);
    EXPECT_TRUE(c->Session.Connected());
  }

  // Across rounds: the next one begins, breaks, and goes on with its number
  // and the score; the loser of the last one fires first.
  ASSERT_TRUE(WaitUntil([&] { return host.Session.MayOfferAgain() && joiner.Session.MayOfferAgain(); }));
  ASSERT_TRUE(host.Session.OfferAgain().Sent);
  ASSERT_TRUE(joiner.Session.OfferAgain().Sent);
  ASSERT_TRUE(WaitUntil([&] { return host.Session.Round() == 2 && joiner.Session.Round() == 2; }));
  const TScore score = host.Session.Score();
  ASSERT_TRUE(host.Session.Generate(23));
  ASSERT_TRUE(host.Session.PressStart().Sent);
  shutdown(joiner.Session.GameSocket(), SHUT_RDWR);
  ASSERT_TRUE(WaitUntil([&] { return host.Resumed == Breaks + 1 && joiner.Resumed == Breaks + 1; }));
  ASSERT_TRUE(joiner.Session.Generate(24));
  ASSERT_TRUE(joiner.Session.PressStart().Sent);
  ASSERT_TRUE(WaitUntil([&] { return host.Session.GameStarted() && joiner.Session.GameStarted(); }));
  EXPECT_EQ(host.Session.Round(), 2);
  EXPECT_EQ(joiner.Session.Round(), 2);
  EXPECT_EQ(host.Session.Score().Own, score.Own);
  EXPECT_EQ(joiner.Session.Score().Opponent, score.Own);
  EXPECT_NE(host.Session.MayFire(), joiner.Session.MayFire()) << "one side's turn";
  EXPECT_EQ(joiner.Session.MayFire(), score.Own == 1) << "the last round's loser fires first";
}

// The opponent leaves (EXIT, then its end closes) while this side's
// network thread is busy; this side's sends then fail against the closed
// end. What had arrived is still read: the opponent left, and the game is
// not kept waiting for a resume.
TEST(Resume, AnExitThatCameBeforeAFailedSendIsStillRead) {
  TCopy host("Host"), joiner("Guest");
  Connect(host, joiner, std::chrono::minutes(2));
  ASSERT_TRUE(WaitUntil([&] { return host.LinesEqualTo("Guest: hello") == 1; }));
  host.Timer->Pause(true);  // the next line waits in the mailbox, and so does the network thread
  ASSERT_TRUE(joiner.Session.SendChat("bye").Sent);
  joiner.Session.Leave();
  // The host chats on until one of its sends has met the closed end (the
  // line is kept for a resume, the game socket shut down).
  ASSERT_TRUE(WaitUntil([&] {
    EXPECT_TRUE(host.Session.SendChat("still there?").Sent) << "kept for a resume";
    pollfd p{host.Session.GameSocket(), 0, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0;
  }));
  host.Timer->Pause(false);
  ASSERT_TRUE(WaitUntil([&] { return host.LinesEqualTo(Texts::OpponentLeft()) == 1; }));
  EXPECT_EQ(host.Broken, 0);
  EXPECT_EQ(host.LinesEqualTo("Guest: bye"), 1u);
}

// A RESUME block injected into a running game (by a relay, say) is
// dropped and not counted among the messages applied: counted, the joiner
// would claim one of the host's messages more than the host ever sent, and
// the game could not resume after the next break.
TEST(Resume, ARESUMEInARunningGameLeavesTheCountsRight) {
  TCopy host("Host"), joiner("Guest");
  Connect(host, joiner, std::chrono::seconds(20));
  ASSERT_TRUE(WaitUntil([&] { return joiner.LinesEqualTo("Host: hello") == 1; }));
  const TBlock resume = CommandBlock(Texts::CmdResume);
  const TBlock payload{};
  for (const TBlock* block : {&resume, &payload})
    ASSERT_EQ(send(host.Session.GameSocket(), block->data(), block->size(), MSG_NOSIGNAL), 256);
  ASSERT_TRUE(host.Session.SendChat("after").Sent);
  ASSERT_TRUE(WaitUntil([&] { return joiner.LinesEqualTo("Host: after") == 1; }));
  shutdown(host.Session.GameSocket(), SHUT_RDWR);
  ASSERT_TRUE(WaitUntil([&] { return host.Resumed == 1 && joiner.Resumed == 1; }));
  EXPECT_EQ(host.Lost + joiner.Lost, 0);
  ASSERT_TRUE(host.Session.SendChat("again").Sent);
  ASSERT_TRUE(WaitUntil([&] { return joiner.LinesEqualTo("Host: again") == 1; }));
  EXPECT_EQ(joiner.LinesEqualTo("Host: after"), 1u) << "nothing applied twice";
}

// While a fair game is on, a side that has sent nothing for a while says
// it is there (ALIVE); a side that hears nothing at all for longer takes the
// connection as broken, as if the other program had stopped (here its
// network thread is held in its mailbox, which a stopped process would not
// even get to), and once the other goes on, the game resumes.
TEST(Resume, AStuckOpponentIsNoticedAndTheGameResumesWhenItGoesOn) {
  TCopy host("Host"), joiner("Guest");
  TNetBounds bounds;
  bounds.KeepAlive = std::chrono::milliseconds(100);
  bounds.Silence = std::chrono::milliseconds(1500);
  Connect(host, joiner, std::chrono::seconds(20), bounds);
  ASSERT_TRUE(host.Session.Generate(21));
  ASSERT_TRUE(joiner.Session.Generate(22));
  ASSERT_TRUE(host.Session.PressStart().Sent);
  ASSERT_TRUE(joiner.Session.PressStart().Sent);
  ASSERT_TRUE(WaitUntil([&] { return host.Session.GameStarted() && joiner.Session.GameStarted(); }));

  // Quiet players: each side's keep-alive goes out, and neither breaks.
  ASSERT_TRUE(WaitUntil([&] { return BlockToText(host.Session.LastBlockSent()) == Texts::CmdAlive; }));
  ASSERT_TRUE(WaitUntil([&] { return BlockToText(joiner.Session.LastBlockSent()) == Texts::CmdAlive; }));
  const auto quiet = Clock::now() + 3 * bounds.Silence;
  while (Clock::now() < quiet && host.Broken == 0 && joiner.Broken == 0) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(host.Broken, 0);
  EXPECT_EQ(joiner.Broken, 0);

  // The joiner stops: its network thread waits on a line nobody takes.
  joiner.Timer->Pause(true);
  ASSERT_TRUE(host.Session.SendChat("are you there?").Sent);
  ASSERT_TRUE(WaitUntil([&] { return host.Broken == 1; })) << "silence is noticed";
  // It goes on: it finds the connection gone and comes back.
  joiner.Timer->Pause(false);
  ASSERT_TRUE(WaitUntil([&] { return host.Resumed == 1 && joiner.Resumed == 1; }));
  EXPECT_EQ(host.Lost, 0);
  EXPECT_EQ(joiner.LinesEqualTo("Host: are you there?"), 1u) << "the line came once";
  ASSERT_TRUE(host.Session.MayFire());
  EXPECT_EQ(host.Session.Fire(1, 1), TShotOutcome::Awaiting);
  ASSERT_TRUE(WaitUntil([&] { return host.OwnShots == 1; })) << "the game goes on";
}

// The host waits alone: strangers that come meanwhile, with a greeting or a
// RESUME that is not this game's joiner's, are closed without a byte, and
// the wait ends at its bound with the line «Связь с оппонентом потеряна.».
TEST(Resume, OnlyThisGamesJoinerMayComeBack) {
  TCopy host("Host"), joiner("Guest");
  Connect(host, joiner, std::chrono::milliseconds(2500));
  const std::uint16_t port = host.Session.ListeningPort();
  joiner.Session.CloseConnections();  // gone without a word
  ASSERT_TRUE(WaitUntil([&] { return host.Broken == 1; }));
  EXPECT_TRUE(host.Session.Suspended());
  EXPECT_TRUE(host.Session.Connected()) << "the game is kept";
  EXPECT_FALSE(host.Session.MayFire());

  TRawPeer greeter = Dial(port);
  ASSERT_TRUE(greeter.Greet("Stranger"));
  EXPECT_TRUE(greeter.SeesClosed());
  TRawPeer wrongKey = Dial(port);
  resume::TJoinerHello hello;
  hello.Challenge = resume::NewChallenge();
  hello.Key[0] = 1;
  ASSERT_TRUE(wrongKey.Send("RESUME") && wrongKey.Send(resume::HelloPayload(hello)));
  EXPECT_TRUE(wrongKey.SeesClosed()) << "no reply, not even the host's challenge";
  EXPECT_EQ(host.Session.GameSocket(), NoSocket) << "nobody took the joiner's place";
  EXPECT_EQ(host.Resumed, 0);

  ASSERT_TRUE(WaitUntil([&] { return host.Lost == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return host.LinesEqualTo(Texts::ConnectionLost()) == 1; }));
  EXPECT_FALSE(host.Session.Connected());
  TRawPeer late;
  EXPECT_FALSE(late.Connect(port)) << "the port listens no more";
}

// The joiner dials back where the host was; whoever answers there must
// prove it is this game's host, or it is dropped unanswered. The player may
// leave at any moment of the wait.
TEST(Resume, OnlyThisGamesHostMayTakeTheJoinerBack) {
  TCopy host("Host"), joiner("Guest");
  Connect(host, joiner, std::chrono::minutes(2));
  const std::uint16_t port = host.Session.ListeningPort();
  host.Session.CloseConnections();
  ASSERT_TRUE(WaitUntil([&] { return joiner.Broken == 1; }));

  // An impostor takes the host's port and answers the joiner's RESUME.
  TSocket listening(OpenTcpSocket());
  ASSERT_TRUE(listening && SetReuseAddress(listening.Handle()) && BindLoopback(listening.Handle(), port) &&
              ListenOn(listening.Handle(), 4));
  pollfd wait{listening.Handle(), POLLIN, 0};
  ASSERT_EQ(poll(&wait, 1, static_cast<int>(kDeadline.count())), 1);
  TRawPeer impostor(accept4(listening.Handle(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_EQ(impostor.ReadText(), "RESUME");
  const auto hello = impostor.Read();
  ASSERT_TRUE(hello);
  resume::THostReply reply;
  reply.Challenge = resume::NewChallenge();
  reply.Count = 0;
  ASSERT_TRUE(impostor.Send("RESUME") && impostor.Send(resume::ReplyPayload(reply)));
  EXPECT_TRUE(impostor.SeesClosed()) << "no proof of its own, no count: dropped";
  EXPECT_EQ(joiner.Resumed, 0);
  EXPECT_TRUE(joiner.Session.Suspended());

  joiner.Session.Leave();  // «Отмена» during the wait
  EXPECT_FALSE(joiner.Session.NetworkThreadRunning());
  EXPECT_FALSE(joiner.Session.Connected());
}

}  // namespace
