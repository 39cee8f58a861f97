// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fair play between two copies of Velmora, at the protocol's level.
//
// A session against an opponent the test plays by hand, over a driven
// connection (the very flow, encoding and receive step of a socket, on the
// test's thread): each way a defender can lie is caught, and counted as its
// loss. Then the finding out, over real sockets against raw peers that
// speak the original protocol: they never see anything new.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Cp1251.h"
#include "FairPlay.h"
#include "Fleet.h"
#include "FleetEdit.h"
#include "NetTestKit.h"
#include "Session.h"
#include "SessionUnderTest.h"
#include "TextBlock.h"
#include "Texts.h"

namespace {

using namespace nettest;

// What the session sends, as whole messages.
class TOutbox final : public TTransport {
 public:
  TOutbox() { Decoder.AllowFairWords(true); }
  TSendResult Send(const TBlock& block) override {
    const TMessage m = Decoder.FeedBlock(block);
    if (m.Command != TCommand::Unknown) Messages.push_back(m);
    return TSendResult::Sent;
  }
  TWireDecoder Decoder;
  std::deque<TMessage> Messages;
};

TGameMap FleetOf(std::uint64_t seed) {
  TGameMap map{};
  GenerateFleet(map, seed);
  return map;
}

std::vector<std::pair<int, int>> CellsOf(const TGameMap& map, TShipBlokState state) {
  std::vector<std::pair<int, int>> cells;
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      if (map.Cell(x, y) == state) cells.emplace_back(x, y);
  return cells;
}

// The raw peers' legal test fleet as a board.
TGameMap LegalBoard() {
  TGameMap map{};
  for (const auto& [x, y] : LegalFleetCells()) map.Cell(x, y) = sbsYes;
  return map;
}

TMessage Message(TCommand command, const TBlock& payload = {}) {
  TMessage m;
  m.Command = command;
  m.Payload = payload;
  return m;
}

// Host A is the session; the test is joiner B, by hand.
struct THandPlayed {
  TSessionUnderTest A;
  TOutbox Out;
  TLineTaker Log;
  std::vector<TGameEvent> Events;
  std::vector<TCommand> Sent;  // every command A sent, in order

  THandPlayed() {
    A.SetPlayerName("A");
    A.SetEventListener([this](const TGameEvent& e) { Events.push_back(e); });
    A.DriveOver(Out, true, true);
  }
  // A's next message, which must be `command`.
  TMessage Next(TCommand command) {
    EXPECT_FALSE(Out.Messages.empty()) << "A sent nothing";
    if (Out.Messages.empty()) return {};
    const TMessage m = Out.Messages.front();
    Out.Messages.pop_front();
    Sent.push_back(m.Command);
    EXPECT_EQ(m.Command, command);
    return m;
  }
  void Give(TCommand command, const TBlock& payload = {}) { A.Deliver(Message(command, payload), Log); }
  bool Told(TEventKind kind) const {
    return std::any_of(Events.begin(), Events.end(), [kind](const TGameEvent& e) { return e.Kind == kind; });
  }
  std::string CheatLine() const {
    for (const TGameEvent& e : Events)
      if (e.Kind == TEventKind::OpponentCheated) return e.Line;
    return {};
  }

  // Offer, acceptance, both commitments: the game starts with A to fire.
  void Begin(const TGameMap& committed, const fair::TSalt& salt) {
    Next(TCommand::Fair);
    Give(TCommand::Fair);
    ASSERT_EQ(A.PlayMode(), TPlayMode::Fair);
    ASSERT_TRUE(A.PlaceFleet(LegalBoard()));
    ASSERT_TRUE(A.PressStart().Sent);
    Next(TCommand::Commit);
    Give(TCommand::Commit, fair::CommitPayload(fair::Commit(committed, salt)));
    ASSERT_TRUE(A.GameStarted());
    ASSERT_TRUE(A.MayFire());
  }
  // A fires at (x, y); B answers as `board` (B's board as it answers) says.
  void ShootAt(int x, int y, TGameMap& board) {
    ASSERT_EQ(A.Fire(x, y), TShotOutcome::Awaiting);
    EXPECT_FALSE(A.MayFire()) << "no second shot before the answer";
    const TMessage bomb = Next(TCommand::Bomb);
    ASSERT_EQ(bomb.Payload[0], x);
    ASSERT_EQ(bomb.Payload[1], y);
    Give(TCommand::Answer, fair::AnswerPayload(fair::AnswerShot(board, x, y)));
  }
  // B fires at every ship cell of A's: A answers each, and reveals at the end.
  void BSinksA() {
    TGameMap mine = LegalBoard();
    for (const auto& [x, y] : CellsOf(mine, sbsYes)) {
      ASSERT_FALSE(A.MayFire());
      TBlock bomb{};
      bomb[0] = static_cast<std::uint8_t>(x);
      bomb[1] = static_cast<std::uint8_t>(y);
      Give(TCommand::Bomb, bomb);
      fair::TAnswer given;
      ASSERT_TRUE(fair::DecodeAnswer(Next(TCommand::Answer).Payload, given));
      EXPECT_TRUE(given == fair::AnswerShot(mine, x, y)) << "A answers truly";
    }
  }
};

// B's fleet as committed and revealed, and the fleet B answers with.
const TGameMap& Committed() {
  static const TGameMap fleet = FleetOf(2);
  return fleet;
}

TEST(Fair, AnHonestRoundKeepsEachFleetWithItsOwnerUntilTheReveal) {
  for (const bool aWins : {true, false}) {
    SCOPED_TRACE(aWins ? "A wins" : "B wins");
    THandPlayed p;
    const fair::TSalt salt = fair::NewSalt();
    ASSERT_NO_FATAL_FAILURE(p.Begin(Committed(), salt));
    TGameMap b = Committed();
    {
      std::lock_guard<std::mutex> lock(p.A.MapLock());
      EXPECT_TRUE(CellsOf(p.A.EnemyMap(), sbsYes).empty()) << "A knows nothing of B's fleet";
    }
    if (aWins) {
      for (const auto& [x, y] : CellsOf(Committed(), sbsYes)) ASSERT_NO_FATAL_FAILURE(p.ShootAt(x, y, b));
      EXPECT_EQ(p.A.GameEnd(), TGameEnd::Won);
    } else {
      const auto [wx, wy] = CellsOf(Committed(), sbsNone).front();
      ASSERT_NO_FATAL_FAILURE(p.ShootAt(wx, wy, b));
      ASSERT_NO_FATAL_FAILURE(p.BSinksA());
      EXPECT_EQ(p.A.GameEnd(), TGameEnd::Lost);
    }
    // A's reveal holds up against what A committed to and answered.
    TGameMap aFleet{};
    fair::TSalt aSalt{};
    ASSERT_TRUE(fair::DecodeReveal(p.Next(TCommand::Reveal).Payload, aFleet, aSalt));
    EXPECT_EQ(std::memcmp(aFleet.Cells, LegalBoard().Cells, sizeof aFleet.Cells), 0);
    EXPECT_FALSE(p.A.MayOfferAgain()) << "no other round before both fleets are checked";
    EXPECT_EQ(p.A.Score().Own + p.A.Score().Opponent, aWins ? 1 : 0) << "a loss counts once checked";
    p.Give(TCommand::Reveal, fair::RevealPayload(Committed(), salt));
    EXPECT_TRUE(p.Told(TEventKind::FleetRevealed));
    EXPECT_FALSE(p.Told(TEventKind::OpponentCheated));
    EXPECT_EQ(p.A.Score().Own + p.A.Score().Opponent, 1);
    // The revealed ships stand on A's picture of B's board, as in the plain game.
    {
      std::lock_guard<std::mutex> lock(p.A.MapLock());
      for (const auto& [x, y] : CellsOf(Committed(), sbsYes)) EXPECT_NE(p.A.EnemyMap().Cell(x, y), sbsNone);
    }
    EXPECT_EQ(std::count(p.Sent.begin(), p.Sent.end(), TCommand::Map), 0) << "no fleet ever went out whole";
    EXPECT_TRUE(p.A.MayOfferAgain());
  }
}

// Each way a defender can lie, caught: a false answer, a reveal that is not
// what was committed, an illegal fleet, an answer no fleet could give; and a
// winner that leaves or offers another round without a reveal. Each makes
// the round the liar's loss, also when the liar had won it.
TEST(Fair, ALyingDefenderIsCaughtInEachWay) {
  const TGameMap& committed = Committed();
  const TGameMap other = FleetOf(3);
  TGameMap illegal = committed;
  const auto water = CellsOf(committed, sbsNone);
  illegal.Cell(water.back().first, water.back().second) = sbsYes;  // 21 cells
  // A cell that is water in `other` and ship in the committed fleet.
  std::pair<int, int> falseMiss{0, 0};
  for (const auto& [x, y] : CellsOf(committed, sbsYes))
    if (other.Cell(x, y) == sbsNone) falseMiss = {x, y};
  ASSERT_NE(falseMiss.first, 0);

  enum class TEnding { AWins, BWins, BWinsAndLeaves, BWinsAndOffers, ImpossibleAnswer };
  struct TCase {
    const char* what;
    TEnding ending;
    const TGameMap* commit;
    const TGameMap* answer;  // the fleet B answers with
    const TGameMap* reveal;
    bool rightSalt;
    TGameEnd end;       // A's end of the round
    TScore score;
    const char* line;   // in "Оппонент сжульничал: ..." (UTF-8), or none
  };
  const TCase cases[] = {
      {"answers from another fleet, B loses", TEnding::AWins, &committed, &other, &committed, true, TGameEnd::Won,
       {1, 0}, "сжульничал"},
      {"a ship answered as water, B wins", TEnding::BWins, &committed, &other, &committed, true, TGameEnd::Won,
       {1, 0}, "ответил «мимо», а по его флоту — «"},
      {"the reveal is not the commitment", TEnding::BWins, &committed, &committed, &committed, false, TGameEnd::Won,
       {1, 0}, "не тот, что был загадан в начале"},
      {"the fleet breaks the rules", TEnding::BWins, &illegal, &committed, &illegal, true, TGameEnd::Won, {1, 0},
       "не по правилам"},
      {"an answer no fleet gives", TEnding::ImpossibleAnswer, &committed, &committed, &committed, true,
       TGameEnd::Won, {1, 0}, "невозможен"},
      {"the winner leaves without a reveal", TEnding::BWinsAndLeaves, &committed, &committed, &committed, true,
       TGameEnd::Won, {1, 0}, "вышел, не показав свой флот"},
      {"the winner offers another round without a reveal", TEnding::BWinsAndOffers, &committed, &committed,
       &committed, true, TGameEnd::Won, {1, 0}, "предложил новый раунд, не показав свой флот"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    THandPlayed p;
    const fair::TSalt salt = fair::NewSalt();
    ASSERT_NO_FATAL_FAILURE(p.Begin(*c.commit, salt));
    TGameMap b = *c.answer;
    switch (c.ending) {
      case TEnding::AWins:
        for (const auto& [x, y] : CellsOf(*c.answer, sbsYes)) ASSERT_NO_FATAL_FAILURE(p.ShootAt(x, y, b));
        ASSERT_EQ(p.A.GameEnd(), TGameEnd::Won);
        break;
      case TEnding::BWins:
      case TEnding::BWinsAndLeaves:
      case TEnding::BWinsAndOffers: {
        // A's one shot misses (as B says); then B sinks A's whole fleet.
        const auto [x, y] = c.answer == &committed ? CellsOf(committed, sbsNone).front() : falseMiss;
        ASSERT_NO_FATAL_FAILURE(p.ShootAt(x, y, b));
        ASSERT_NO_FATAL_FAILURE(p.BSinksA());
        ASSERT_EQ(p.A.GameEnd(), TGameEnd::Lost);
        break;
      }
      case TEnding::ImpossibleAnswer: {
        // "Sunk" at the first shot, naming a cell never hit as the ship's other half.
        const auto [x, y] = CellsOf(committed, sbsYes).front();
        fair::TAnswer lie;
        lie.X = static_cast<std::uint8_t>(x);
        lie.Y = static_cast<std::uint8_t>(y);
        lie.Kind = TShotKind::Sunk;
        lie.SunkCount = 2;
        lie.SunkCells[0] = TBoardCell{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
        lie.SunkCells[1] = TBoardCell{static_cast<std::uint8_t>(x == 10 ? 9 : x + 1), static_cast<std::uint8_t>(y)};
        ASSERT_EQ(p.A.Fire(x, y), TShotOutcome::Awaiting);
        p.Next(TCommand::Bomb);
        p.Give(TCommand::Answer, fair::AnswerPayload(lie));
        break;
      }
    }
    if (c.ending == TEnding::BWinsAndLeaves) {
      p.Give(TCommand::Exit);
    } else if (c.ending == TEnding::BWinsAndOffers) {
      p.Give(TCommand::Again);
    } else if (c.ending != TEnding::ImpossibleAnswer) {
      p.Next(TCommand::Reveal);  // A shows its own fleet first, whoever won
      fair::TSalt shown = salt;
      if (!c.rightSalt) shown[0] ^= 1;
      p.Give(TCommand::Reveal, fair::RevealPayload(*c.reveal, shown));
    }
    EXPECT_EQ(p.A.GameEnd(), c.end);
    EXPECT_EQ(p.A.Score().Own, c.score.Own);
    EXPECT_EQ(p.A.Score().Opponent, c.score.Opponent);
    ASSERT_NE(c.line, nullptr);
    const std::string line = Cp1251ToUtf8(p.CheatLine());
    const bool unshown = c.ending == TEnding::BWinsAndLeaves || c.ending == TEnding::BWinsAndOffers;
    if (!unshown) {
      EXPECT_TRUE(line.starts_with("Оппонент сжульничал: ")) << line;
    }
    EXPECT_NE(line.find(c.line), std::string::npos) << line;
    EXPECT_NE(std::find(p.Log.Lines.begin(), p.Log.Lines.end(), p.CheatLine()), p.Log.Lines.end())
        << "the chat log says it too";
    EXPECT_FALSE(p.Told(TEventKind::FleetRevealed));
  }
}

// A marked joiner that plays the plain game is told apart: the host's chat
// log says so. With «Только честная игра» a plain game does not start,
// whether Start was pressed before the answer (held) or after it, and the
// player can still chat.
TEST(Fair, APlainGameWithVelmoraIsToldAndOnlyAFairOneStartsWhenAsked) {
  const std::string velmoraButPlain = Texts::VelmoraButPlain();
  const std::string notFair = Texts::NotFairNoStart();
  for (const bool fairOnly : {false, true}) {
    for (const bool startFirst : {false, true}) {
      SCOPED_TRACE(std::string(fairOnly ? "fair only" : "any game") + (startFirst ? ", Start first" : ""));
      TSessionUnderTest a;
      TOutbox out;
      TLineTaker log;
      a.SetPlayerName("A");
      a.SetFairOnly(fairOnly);
      a.DriveOver(out, true, true);
      ASSERT_FALSE(out.Messages.empty());
      EXPECT_EQ(out.Messages.front().Command, TCommand::Fair);
      out.Messages.clear();
      ASSERT_TRUE(a.PlaceFleet(LegalBoard()));
      if (startFirst) {
        EXPECT_TRUE(a.PressStart().Sent) << "held until the answer";
      }
      a.Deliver(Message(TCommand::Plain), log);  // the joiner declines
      EXPECT_EQ(a.PlayMode(), TPlayMode::Plain);
      EXPECT_NE(std::find(log.Lines.begin(), log.Lines.end(), velmoraButPlain), log.Lines.end());
      if (!startFirst) {
        const TActionOutcome start = a.PressStart();
        EXPECT_EQ(start.Sent, !fairOnly);
        EXPECT_EQ(start.Refusal, fairOnly ? TStartRefusal::NotFair : TStartRefusal::None);
        if (fairOnly) {
          EXPECT_EQ(start.Lines, std::vector<std::string>{notFair});
        }
      } else {
        EXPECT_EQ(std::find(log.Lines.begin(), log.Lines.end(), notFair) != log.Lines.end(), fairOnly);
      }
      const bool mapSent = std::any_of(out.Messages.begin(), out.Messages.end(),
                                       [](const TMessage& m) { return m.Command == TCommand::Map; });
      EXPECT_EQ(mapSent, !fairOnly) << "with «Только честная игра» the fleet never goes out whole";
      EXPECT_TRUE(a.SendChat("hi").Sent) << "chat goes on";
      a.Deliver(Message(TCommand::Map, MapPayload(LegalBoard().Cells)), log);
      EXPECT_EQ(a.GameStarted(), !fairOnly);
    }
  }
}

// ---- finding out, over real sockets ----------------------------------------------

class FairNet : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Session.SetFairPlay(true);
    TNetBounds bounds = Session.Bounds();
    bounds.FairOffer = std::chrono::milliseconds(200);
    Session.SetBounds(bounds);
  }
  // The session joins a raw host; the host's end after the handshake, and the name block.
  TRawPeer Join(TRawHost& host, TBlock& name) {
    S.PeerAddress = "127.0.0.1";
    S.Port = host.Port();
    S.PlayerName = "Joiner";
    EXPECT_TRUE(Session.ConnectToServer());
    TRawPeer peer = host.Accept();
    EXPECT_EQ(peer.ReadText(), "Vlm 1.0");
    name = peer.Read().value_or(TBlock{});
    return peer;
  }
};

// A plain host reads the name it would read from any copy (the mark is
// past the name's end), gets the fleet once the joiner stops waiting for a
// word, and plays the plain game.
TEST_F(FairNet, AJoinerMarksItsNameAndPlaysThePlainGameWithAPlainHost) {
  for (const bool hostChatsFirst : {false, true}) {
    SCOPED_TRACE(hostChatsFirst ? "the host chats first" : "the host says nothing");
    TRawHost host;
    TBlock name{};
    TRawPeer peer = Join(host, name);
    EXPECT_EQ(BlockToText(name), "Joiner");
    EXPECT_TRUE(NameBlockMarked(name));
    EXPECT_TRUE(std::all_of(name.begin() + 7, name.begin() + NameMarkOffset, [](std::uint8_t b) { return b == 0; }));
    if (hostChatsFirst) {
      ASSERT_TRUE(peer.SendChat("Host: hi"));
    }
    ASSERT_TRUE(Session.Generate(5));
    ASSERT_TRUE(Session.PressStart().Sent);
    EXPECT_EQ(peer.ReadText(), "MAP");
    ASSERT_TRUE(peer.Read());
    // Published once the input that sent it is decided.
    EXPECT_TRUE(WaitUntil([&] { return Session.PlayMode() == TPlayMode::Plain; }));
    ASSERT_TRUE(peer.SendMap(LegalFleet()));
    ASSERT_TRUE(WaitUntil([&] { return Session.GameStarted(); }));
    Session.CloseConnections();
  }
}

// A host offers fair play only to a joiner that marked its name; a marked
// joiner that began the plain game (its fleet comes) gets it too.
TEST_F(FairNet, AHostOffersOnlyToAMarkedJoiner) {
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "marked" : "unmarked");
    S.Port = 0;
    const std::size_t lines = Timer->Count();
    ASSERT_TRUE(Session.StartServer());
    TRawPeer joiner = ConnectTo(Session.ListeningPort());
    ASSERT_TRUE(joiner.Send("Vlm 1.0"));
    ASSERT_TRUE(joiner.Send(marked ? MarkedNameBlock("J") : Block("J")));
    ASSERT_TRUE(WaitUntil([&] { return Timer->Count() >= lines + 2; }));
    ASSERT_TRUE(Session.Generate(6)) << Session.Status().MapSent << Session.Status().GameStarted;
    ASSERT_TRUE(Session.PressStart().Sent);
    if (marked) {
      EXPECT_EQ(joiner.ReadText(), "FAIR") << "the offer is the first block the joiner reads";
      EXPECT_EQ(Session.PlayMode(), TPlayMode::Undecided);
      ASSERT_TRUE(joiner.SendMap(LegalFleet()));  // it had begun the plain game
    }
    EXPECT_EQ(joiner.ReadText(), "MAP") << "the Start held for the answer goes out as a plain MAP";
    ASSERT_TRUE(joiner.Read());
    // Published once the input that sent it is decided.
    EXPECT_TRUE(WaitUntil([&] { return Session.PlayMode() == TPlayMode::Plain; }));
    if (!marked) {
      ASSERT_TRUE(joiner.SendMap(LegalFleet()));
    }
    ASSERT_TRUE(WaitUntil([&] { return Session.GameStarted(); }));
    Session.CloseConnections();
  }
}

// A defender that is there (its keep-alives come) and does not answer a
// shot loses the round once the answer's bound has run out.
TEST_F(FairNet, ADefenderThatIsThereAndDoesNotAnswerLosesTheRound) {
  TNetBounds bounds = Session.Bounds();
  bounds.Answer = std::chrono::milliseconds(400);
  Session.SetBounds(bounds);
  S.Port = 0;
  ASSERT_TRUE(Session.StartServer());
  TRawPeer joiner = ConnectTo(Session.ListeningPort());
  ASSERT_TRUE(joiner.Send("Vlm 1.0"));
  ASSERT_TRUE(joiner.Send(MarkedNameBlock("J")));
  EXPECT_EQ(joiner.ReadText(), "FAIR");
  ASSERT_TRUE(joiner.Send("FAIR"));
  ASSERT_TRUE(WaitUntil([&] { return Session.PlayMode() == TPlayMode::Fair; }));
  ASSERT_TRUE(Session.Generate(6));
  ASSERT_TRUE(Session.PressStart().Sent);
  std::string word;
  while ((word = joiner.ReadText()) != "COMMIT" && !word.empty()) ASSERT_TRUE(joiner.Read());  // LINK and its key
  ASSERT_TRUE(joiner.Read());
  ASSERT_TRUE(joiner.Send("COMMIT"));
  ASSERT_TRUE(joiner.Send(fair::CommitPayload(fair::Commit(Committed(), fair::NewSalt()))));
  ASSERT_TRUE(WaitUntil([&] { return Session.MayFire(); }));
  ASSERT_EQ(Session.Fire(1, 1), TShotOutcome::Awaiting);
  EXPECT_EQ(joiner.ReadText(), "BOMB");
  ASSERT_TRUE(joiner.Read());
  ASSERT_TRUE(WaitUntil([&] {
    joiner.Send("ALIVE");  // there, and silent about the shot
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Session.GameEnd() != TGameEnd::None;
  }));
  EXPECT_EQ(Session.GameEnd(), TGameEnd::Won);
  EXPECT_EQ(Session.Score().Own, 1);
  ASSERT_TRUE(WaitUntil([&] { return Timer->Count() > 0 && Timer->Lines().back() == Texts::NoAnswerIn(Texts::CellName(1, 1), 1); }));
}

// An offer that comes after the joiner has begun the plain game is
// declined, and the game stays the plain one.
TEST_F(FairNet, ALateOfferIsDeclined) {
  TRawHost host;
  TBlock name{};
  TRawPeer peer = Join(host, name);
  ASSERT_TRUE(Session.Generate(7));
  ASSERT_TRUE(Session.PressStart().Sent);
  EXPECT_EQ(peer.ReadText(), "MAP");
  ASSERT_TRUE(peer.Read());
  ASSERT_TRUE(peer.Send("FAIR"));
  EXPECT_EQ(peer.ReadText(), "PLAIN");
  EXPECT_EQ(Session.PlayMode(), TPlayMode::Plain);
}

}  // namespace
