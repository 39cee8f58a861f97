// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The headless player's loop: whole games of two loops over loopback, one
// driven by a script; the same seeds playing the same game; leaving, by a
// script or by the caller; the computer's fresh seed; rounds on one
// connection; a fleet that breaks the rules refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ComputerPlayer.h"
#include "Cp1251.h"
#include "PlayerLoop.h"
#include "PlayerScript.h"
#include "RawPeer.h"
#include "Texts.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using players::TPlayerLoop;
using players::TPlayerOptions;
using players::TPlayerResult;

// Long enough for a loaded sanitizer build; a hang still fails.
constexpr auto kGameLimit = std::chrono::milliseconds(60000);

// Every event a loop reports, as one line of text (UTF-8), in order.
class TRecorder : public players::TPlayerObserver {
 public:
  void OnListening(std::uint16_t) override { Add("LISTENING"); }
  void OnConnected() override { Add("CONNECTED"); }
  void OnChatLine(const std::string& line) override { Add("LINE " + Cp1251ToUtf8(line)); }
  void OnLocalLine(const std::string& line) override { Add("LOCAL " + Cp1251ToUtf8(line)); }
  void OnStart() override { Add("START"); }
  void OnGameStarted() override { Add("GAMESTARTED"); }
  void OnShot(int x, int y, TShotOutcome outcome) override {
    const bool hit = outcome == TShotOutcome::Hit || outcome == TShotOutcome::Sunk || outcome == TShotOutcome::Won;
    const bool miss = outcome == TShotOutcome::Miss;
    Add("FIRE " + Cell(x, y) + (hit ? " HIT" : miss ? " MISS" : " REFUSED"));
  }
  void OnIncoming(int x, int y, bool hit) override { Add("INCOMING " + Cell(x, y) + (hit ? " HIT" : " MISS")); }
  void OnLost() override { Add("LOST"); }
  void OnLeave() override { Add("LEAVE"); }
  void OnBadStep(const std::string& line) override { Add("BAD " + line); }
  void OnRoundOver(int round, bool won) override { Add("OVER " + std::to_string(round) + (won ? " WIN" : " LOST")); }
  void OnRound(int round) override { Add("ROUND " + std::to_string(round)); }

  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> lock(Lock_);
    return Events_;
  }
  // The events that start with `prefix`, in order.
  std::vector<std::string> With(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const std::string& e : Events())
      if (e.rfind(prefix, 0) == 0) found.push_back(e);
    return found;
  }
  long Count(std::string_view event) const {
    const auto events = Events();
    return std::count(events.begin(), events.end(), event);
  }
  std::ptrdiff_t IndexOf(std::string_view prefix) const {
    const auto events = Events();
    for (std::size_t i = 0; i < events.size(); ++i)
      if (events[i].rfind(prefix, 0) == 0) return static_cast<std::ptrdiff_t>(i);
    return -1;
  }

 private:
  static std::string Cell(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
  void Add(std::string event) {
    std::lock_guard<std::mutex> lock(Lock_);
    Events_.push_back(std::move(event));
  }
  mutable std::mutex Lock_;
  std::vector<std::string> Events_;
};

TPlayerOptions Player(const char* nameUtf8, std::uint64_t fleetSeed, std::uint64_t shotSeed) {
  TPlayerOptions o;
  o.Name = Utf8ToCp1251(nameUtf8);
  o.FleetSeed = fleetSeed;
  o.ShotSeed = shotSeed;
  o.LeaveWhenWon = true;  // so that the loser's loop ends too: the winner leaves
  return o;
}

players::TScript Script(const char* text) {
  std::istringstream in(text);
  return players::ReadScript(in);
}

// Two loops, host and joiner, connected over loopback and playing.
struct TGame {
  TRecorder HostLog;
  TRecorder JoinLog;
  std::unique_ptr<TPlayerLoop> Host;
  std::unique_ptr<TPlayerLoop> Join;

  void Begin(TPlayerOptions host, TPlayerOptions join) {
    Host = std::make_unique<TPlayerLoop>(std::move(host), &HostLog);
    ASSERT_TRUE(Host->Host(0));
    Join = std::make_unique<TPlayerLoop>(std::move(join), &JoinLog);
    ASSERT_TRUE(Join->Join("127.0.0.1", Host->ListeningPort()));
    Host->Play();
    Join->Play();
  }
  // Both loops end by themselves.
  void Finish() {
    ASSERT_TRUE(Host->WaitFinished(kGameLimit)) << "the host's loop never ended";
    ASSERT_TRUE(Join->WaitFinished(kGameLimit)) << "the joiner's loop never ended";
  }
};

bool SameCells(const TGameMap& a, const TGameMap& b) { return std::memcmp(a.Cells, b.Cells, sizeof a.Cells) == 0; }

// The shots one side fired, as the other side's own board saw them land.
std::vector<std::string> Landed(const TRecorder& shooter) {
  std::vector<std::string> shots;
  for (std::string s : shooter.With("FIRE ")) {
    if (s.ends_with(" REFUSED")) continue;
    shots.push_back("INCOMING" + s.substr(4));
  }
  std::sort(shots.begin(), shots.end());
  return shots;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(PlayerLoop, AScriptedJoinerPlaysAWholeGameAgainstAnAutomaticHost) {
  TGame game;
  TPlayerOptions join = Player("Гость", 15, 16);
  join.AutoFire = false;  // only once the script says so
  join.Script = Script(
      "chat готов\n"
      "start\n"
      "fire 1 1\n"
      "launch\n"
      "auto\n");
  ASSERT_NO_FATAL_FAILURE(game.Begin(Player("Хозяин", 13, 14), std::move(join)));
  ASSERT_NO_FATAL_FAILURE(game.Finish());

  const TRecorder& h = game.HostLog;
  const TRecorder& j = game.JoinLog;
  // The script ran in order: the chat line, Start, the chosen shot, the
  // line that is no command; then the loop fired by itself.
  EXPECT_EQ(h.Count("LINE Гость: готов"), 1);
  ASSERT_FALSE(j.With("FIRE ").empty());
  EXPECT_EQ(j.With("FIRE ")[0].substr(0, 8), "FIRE 1 1");
  EXPECT_LT(j.IndexOf("START"), j.IndexOf("FIRE "));
  EXPECT_LT(j.IndexOf("FIRE "), j.IndexOf("BAD launch"));
  EXPECT_GT(j.With("FIRE ").size(), 1u) << "auto: it fires by itself after the script";
  EXPECT_EQ(h.With("LINE ").at(0), "LINE С вами готов сыграть игрок...");
  EXPECT_EQ(h.With("LINE ").at(1), "LINE Гость");

  // One winner; the winner left once, and the loser read that it did.
  const TPlayerResult hr = game.Host->Result();
  const TPlayerResult jr = game.Join->Result();
  ASSERT_TRUE((hr == TPlayerResult::Won && jr == TPlayerResult::Lost) ||
              (hr == TPlayerResult::Lost && jr == TPlayerResult::Won));
  const TRecorder& winner = hr == TPlayerResult::Won ? h : j;
  const TRecorder& loser = hr == TPlayerResult::Won ? j : h;
  EXPECT_EQ(winner.Count("LEAVE"), 1);
  EXPECT_EQ(loser.Count("LEAVE"), 0);
  EXPECT_EQ(loser.Count("LOST"), 1);
  EXPECT_EQ(loser.Count("LINE Оппонент вышел из игры."), 1);

  // Both sides agree on both fleets and on every shot.
  const players::TBoards hb = game.Host->Boards();
  const players::TBoards jb = game.Join->Boards();
  EXPECT_TRUE(SameCells(hb.Enemy, jb.Own));
  EXPECT_TRUE(SameCells(jb.Enemy, hb.Own));
  EXPECT_EQ(Landed(h), Sorted(j.With("INCOMING ")));
  EXPECT_EQ(Landed(j), Sorted(h.With("INCOMING ")));
  EXPECT_EQ(static_cast<std::size_t>(game.Host->Shots()), h.With("FIRE ").size());
  EXPECT_EQ(static_cast<std::size_t>(game.Join->Shots()), j.With("FIRE ").size());
}

// Replaying a game needs only its seeds: the same seeds give the same fleets
// and the same shots on both sides, whatever the timing; another fleet seed
// gives another fleet.
TEST(PlayerLoop, TheSameSeedsPlayTheSameGame) {
  auto play = [](std::uint64_t hostFleet, TGame& game) {
    TPlayerOptions host = Player("Хозяин", hostFleet, 102);
    host.Level = bot::TBotLevel::Normal;
    ASSERT_NO_FATAL_FAILURE(game.Begin(std::move(host), Player("Гость", 201, 202)));
    ASSERT_NO_FATAL_FAILURE(game.Finish());
  };
  TGame first, again, other;
  ASSERT_NO_FATAL_FAILURE(play(101, first));
  ASSERT_NO_FATAL_FAILURE(play(101, again));
  ASSERT_NO_FATAL_FAILURE(play(103, other));
  EXPECT_EQ(first.HostLog.With("FIRE "), again.HostLog.With("FIRE "));
  EXPECT_EQ(first.JoinLog.With("FIRE "), again.JoinLog.With("FIRE "));
  EXPECT_TRUE(SameCells(first.Host->Boards().Own, again.Host->Boards().Own));
  EXPECT_TRUE(SameCells(first.Join->Boards().Own, again.Join->Boards().Own));
  EXPECT_EQ(first.Host->Result(), again.Host->Result());

  TGameMap a = first.Host->Boards().Own, b = other.Host->Boards().Own;
  for (TGameMap* m : {&a, &b})  // the fleets as placed, before the shots
    for (auto& column : m->Cells)
      for (auto& cell : column)
        if (cell == sbsDead) cell = sbsYes;
  EXPECT_FALSE(SameCells(a, b));
}

// A script's exit leaves the game: the opponent reads that it left, and both
// loops end by themselves without a result. Leaving again says nothing more.
TEST(PlayerLoop, AScriptsExitEndsTheGameOnBothSides) {
  TGame game;
  TPlayerOptions join = Player("Гость", 3, 4);
  join.AutoFire = false;
  join.Script = Script("start\nexit\nchat never sent\n");
  TPlayerOptions host = Player("Хозяин", 1, 2);
  host.AutoFire = false;
  // The host does not press Start meanwhile: a fleet sent to a joiner that
  // has just closed its end races with reading its EXIT.
  host.StartDelay = kGameLimit;
  ASSERT_NO_FATAL_FAILURE(game.Begin(std::move(host), std::move(join)));
  ASSERT_NO_FATAL_FAILURE(game.Finish());
  EXPECT_EQ(game.JoinLog.Count("LEAVE"), 1);
  EXPECT_EQ(game.HostLog.Count("LINE Оппонент вышел из игры."), 1) << ::testing::PrintToString(game.HostLog.Events());
  EXPECT_EQ(game.HostLog.Count("LINE Гость: never sent"), 0);
  EXPECT_EQ(game.Host->Result(), TPlayerResult::None);
  EXPECT_EQ(game.Join->Result(), TPlayerResult::None);
  game.Join->Leave();
  EXPECT_EQ(game.JoinLog.Count("LEAVE"), 1);
}

// Stopped while it waits for a joiner: the loop ends where it is; leaving
// then is heard once, however often it is asked for.
TEST(PlayerLoop, StopAndLeaveWhileWaitingForAJoiner) {
  TRecorder log;
  TPlayerLoop loop(Player("Хозяин", 1, 2), &log);
  ASSERT_TRUE(loop.Host(0));
  EXPECT_NE(loop.ListeningPort(), 0);
  loop.Play();
  EXPECT_FALSE(loop.WaitFinished(50ms)) << "nobody joined: it waits";
  loop.Stop();
  EXPECT_TRUE(loop.Finished());
  loop.Leave();
  loop.Leave();
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"LISTENING", "LEAVE"}));
}

TEST(ComputerPlayer, DrawsAFreshSeedUnlessGivenOne) {
  const players::TComputerPlayer a({}), b({});
  EXPECT_NE(a.Seed(), b.Seed());
  players::TComputerOptions fixed;
  fixed.Seed = 42;
  EXPECT_EQ(players::TComputerPlayer(fixed).Seed(), 42u);
}

// Three rounds on one connection: each is over on both sides with one
// winner, each next one begins on both with the score told, and the loser
// of a round fires first in the next (the host in the first).
TEST(PlayerLoop, RoundsOnOneConnectionTheLoserFiringFirst) {
  TGame game;
  TPlayerOptions host = Player("Хозяин", 41, 42), join = Player("Гость", 43, 44);
  host.Rounds = join.Rounds = 3;
  game.Begin(std::move(host), std::move(join));
  game.Finish();
  const auto hostOver = game.HostLog.With("OVER"), joinOver = game.JoinLog.With("OVER");
  ASSERT_EQ(hostOver.size(), 3u);
  ASSERT_EQ(joinOver.size(), 3u);
  EXPECT_EQ(game.HostLog.With("ROUND"), (std::vector<std::string>{"ROUND 2", "ROUND 3"}));
  EXPECT_EQ(game.JoinLog.With("ROUND"), (std::vector<std::string>{"ROUND 2", "ROUND 3"}));
  // Who acted first in each round, and the score lines, on the host's side.
  std::vector<std::string> first, scores;
  bool looking = true;
  for (const std::string& e : game.HostLog.Events()) {
    if (e.rfind("ROUND", 0) == 0) looking = true;
    if (looking && (e.rfind("FIRE", 0) == 0 || e.rfind("INCOMING", 0) == 0)) {
      first.push_back(e.substr(0, e.find(' ')));
      looking = false;
    }
    if (e.find("Новая партия") != std::string::npos) scores.push_back(e.substr(e.find(' ') + 1));
  }
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], "FIRE") << "the host fires first in the first round";
  std::vector<std::string> expectedScores;
  int hostWins = 0;
  for (int round = 1; round <= 3; ++round) {
    const std::string n = std::to_string(round);
    const bool hostWon = hostOver[static_cast<std::size_t>(round - 1)] == "OVER " + n + " WIN";
    hostWins += hostWon;
    EXPECT_EQ(joinOver[static_cast<std::size_t>(round - 1)], "OVER " + n + (hostWon ? " LOST" : " WIN"));
    if (round == 3) break;
    EXPECT_EQ(first[static_cast<std::size_t>(round)], hostWon ? "INCOMING" : "FIRE") << "round " << round + 1;
    expectedScores.push_back("Новая партия. Счёт " + std::to_string(hostWins) + ":" + std::to_string(round - hostWins) +
                             (hostWon ? ", первым стреляет оппонент." : ", вы стреляете первым."));
  }
  EXPECT_EQ(scores, expectedScores);
  EXPECT_EQ(game.HostLog.Count("LEAVE") + game.JoinLog.Count("LEAVE"), 1) << "the last winner leaves";
}

}  // namespace

namespace {

// A joiner that sends a fleet breaking the rules (here all water) never
// gets a started game from a headless host: the host refuses the fleet, says
// so, and never fires.
TEST(PlayerLoop, AHostNeverStartsAGameOnAnIllegalFleet) {
  TRecorder log;
  TPlayerOptions options = Player("Хост", 3, 4);
  options.StartDelay = std::chrono::milliseconds(0);
  TPlayerLoop host(std::move(options), &log);
  ASSERT_TRUE(host.Host(0));
  host.Play();
  testsupport::TRawPeer joiner;
  ASSERT_TRUE(joiner.Connect(host.ListeningPort()));
  ASSERT_TRUE(joiner.Greet("Raw"));
  ASSERT_EQ(joiner.ReadText(), "MAP") << "the host presses Start by itself";
  ASSERT_TRUE(joiner.Read());
  ASSERT_TRUE(joiner.SendMap(testsupport::TCells{}));
  ASSERT_TRUE(joiner.SendChat("marker"));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return log.Count("LINE marker") == 1; }));
  const std::string refused = "LINE " + Cp1251ToUtf8(Texts::IllegalFleet());
  EXPECT_EQ(log.Count(refused), 1);
  EXPECT_EQ(log.Count("GAMESTARTED"), 0);
  EXPECT_TRUE(log.With("FIRE").empty());
  host.Leave();
  EXPECT_EQ(joiner.ReadText(), "EXIT") << "nothing but the host's leaving came after its fleet";
}

}  // namespace
