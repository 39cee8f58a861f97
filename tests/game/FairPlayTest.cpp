// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The judge of fair play: the commitment binds the fleet and the salt; the
// answers a defender owes; a reveal that holds up, and a lying defender
// caught in each way (a reveal that does not match the commitment, an
// illegal revealed fleet, an answer the revealed fleet contradicts).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FairPlay.h"
#include "Fleet.h"
#include "FleetEdit.h"

namespace {

using namespace fair;

TGameMap Fleet(std::uint64_t seed) {
  TGameMap fleet{};
  GenerateFleet(fleet, seed);
  return fleet;
}

// The defender's answers to every cell, row by row, until the last ship
// sank: an honest game's record.
std::vector<TAnswer> AnswersToEveryCell(const TGameMap& fleet) {
  TGameMap board = fleet;
  std::vector<TAnswer> answers;
  for (int y = 1; y <= BoardSize; ++y)
    for (int x = 1; x <= BoardSize; ++x) {
      answers.push_back(AnswerShot(board, x, y));
      if (answers.back().Last) return answers;
    }
  return answers;
}

TEST(FairPlay, TheCommitmentBindsTheFleetAndTheSalt) {
  ASSERT_TRUE(Available());
  const TSalt salt = NewSalt();
  EXPECT_NE(salt, NewSalt()) << "each salt is drawn afresh";
  EXPECT_NE(salt, TSalt{});
  const TGameMap fleet = Fleet(1);
  EXPECT_EQ(Commit(fleet, salt), Commit(fleet, salt));
  EXPECT_NE(Commit(fleet, salt), Commit(Fleet(2), salt));
  TSalt other = salt;
  other[0] ^= 1;
  EXPECT_NE(Commit(fleet, salt), Commit(fleet, other));
  // The opened marks are no part of a fleet.
  TGameMap opened = fleet;
  opened.Opened[3][3] = true;
  EXPECT_EQ(Commit(opened, salt), Commit(fleet, salt));
}

TEST(FairPlay, TheDefenderAnswersEachShotAsItsBoardSays) {
  // A single at (1,1) among the generated ships is not certain: build one.
  TGameMap fleet{};
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {3, 1}, {4, 1}, {3, 3}, {4, 3}, {5, 3}})
    fleet.Cell(x, y) = sbsYes;
  TGameMap board = fleet;
  EXPECT_EQ(AnswerShot(board, 2, 2).Kind, TShotKind::Miss);
  const TAnswer single = AnswerShot(board, 1, 1);
  EXPECT_EQ(single.Kind, TShotKind::Sunk);
  EXPECT_EQ(single.SunkCount, 1);
  EXPECT_FALSE(single.Last);
  EXPECT_EQ(AnswerShot(board, 1, 1).Kind, TShotKind::Miss) << "a cell hit before changes nothing";
  EXPECT_EQ(AnswerShot(board, 4, 3).Kind, TShotKind::Hit);
  EXPECT_EQ(AnswerShot(board, 3, 3).Kind, TShotKind::Hit);
  const TAnswer three = AnswerShot(board, 5, 3);
  EXPECT_EQ(three.Kind, TShotKind::Sunk);
  ASSERT_EQ(three.SunkCount, 3);
  EXPECT_EQ(three.SunkCells[0].X, 3);
  EXPECT_EQ(three.SunkCells[2].X, 5);
  EXPECT_EQ(AnswerShot(board, 0, 5).Kind, TShotKind::Miss) << "off the board";
  // The whole of a generated fleet: the last sinking says so.
  const std::vector<TAnswer> all = AnswersToEveryCell(Fleet(7));
  ASSERT_FALSE(all.empty());
  EXPECT_TRUE(all.back().Last);
  int hits = 0;
  for (const TAnswer& a : all) hits += a.Kind != TShotKind::Miss;
  EXPECT_EQ(hits, FleetCells);
}

// An honest reveal holds up; each kind of lie is named, and for a false
// answer, which one and what was owed.
TEST(FairPlay, ALyingDefenderIsCaughtInEachWay) {
  const TGameMap fleet = Fleet(11);
  const TSalt salt = NewSalt();
  const TCommitment commitment = Commit(fleet, salt);
  const std::vector<TAnswer> honest = AnswersToEveryCell(fleet);
  ASSERT_EQ(CheckReveal(commitment, fleet, salt, honest).Lie, TLie::None);

  // The first miss and the first hit of the honest record.
  std::size_t miss = 0, hit = 0;
  while (honest[miss].Kind != TShotKind::Miss) ++miss;
  while (honest[hit].Kind == TShotKind::Miss) ++hit;

  struct Case {
    const char* what;
    std::function<void(TGameMap& fleet, TSalt& salt, TCommitment& commitment, std::vector<TAnswer>& answers)> lie;
    TLie caught;
    std::size_t index;  // for TLie::Answer
  };
  const Case cases[] = {
      {"another fleet revealed", [](TGameMap& f, TSalt&, TCommitment&, std::vector<TAnswer>&) { f = Fleet(12); },
       TLie::Commitment, 0},
      {"another salt revealed", [](TGameMap&, TSalt& s, TCommitment&, std::vector<TAnswer>&) { s[5] ^= 0x40; },
       TLie::Commitment, 0},
      {"an illegal fleet, committed to as it is",
       [](TGameMap& f, TSalt& s, TCommitment& c, std::vector<TAnswer>&) {
         f = TGameMap{};  // nothing to hit: every answer a miss
         c = Commit(f, s);
       },
       TLie::IllegalFleet, 0},
      {"a miss answered where a ship stood",
       [hit](TGameMap&, TSalt&, TCommitment&, std::vector<TAnswer>& a) {
         a[hit].Kind = TShotKind::Miss;
         a[hit].SunkCount = 0;
         a[hit].SunkCells = {};
         a[hit].Last = false;
       },
       TLie::Answer, hit},
      {"a hit answered on water",
       [miss](TGameMap&, TSalt&, TCommitment&, std::vector<TAnswer>& a) { a[miss].Kind = TShotKind::Hit; },
       TLie::Answer, miss},
      {"the last sinking withheld",
       [](TGameMap&, TSalt&, TCommitment&, std::vector<TAnswer>& a) { a.back().Last = false; }, TLie::Answer,
       honest.size() - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGameMap revealed = fleet;
    TSalt revealedSalt = salt;
    TCommitment made = commitment;
    std::vector<TAnswer> answers = honest;
    c.lie(revealed, revealedSalt, made, answers);
    const TVerdict verdict = CheckReveal(made, revealed, revealedSalt, answers);
    EXPECT_EQ(verdict.Lie, c.caught);
    if (c.caught == TLie::Answer) {
      EXPECT_EQ(verdict.Index, c.index);
      EXPECT_EQ(verdict.Owed, honest[c.index]) << "what the revealed fleet owed";
    }
  }
}

}  // namespace
