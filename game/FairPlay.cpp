// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The commitment, the answers and the check of a reveal.
#include "FairPlay.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "FleetEdit.h"
#include "Shots.h"

namespace fair {

namespace {

// Keeps a commitment of this program apart from any other hash of 100 bytes.
constexpr char DomainTag[] = "Velmora fleet commitment 1";

}  // namespace

bool Available() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

TSalt NewSalt() {
  TSalt salt{};
  if (Available()) randombytes_buf(salt.data(), salt.size());
  return salt;
}

TCommitment Commit(const TGameMap& fleet, const TSalt& salt) {
  TCommitment out{};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, out.size());
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(DomainTag), sizeof DomainTag - 1);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(fleet.Cells), sizeof fleet.Cells);
  crypto_generichash_update(&state, salt.data(), salt.size());
  crypto_generichash_final(&state, out.data(), out.size());
  return out;
}

TAnswer AnswerShot(TGameMap& board, int x, int y) {
  TAnswer answer;
  answer.X = static_cast<std::uint8_t>(x);
  answer.Y = static_cast<std::uint8_t>(y);
  if (!OnBoard(x, y) || board.Cell(x, y) != sbsYes) return answer;  // water, or hit before
  board.Cell(x, y) = sbsDead;
  if (!IsShipSunk(board, x, y)) {
    answer.Kind = TShotKind::Hit;
    return answer;
  }
  answer.Kind = TShotKind::Sunk;
  answer.SunkCount = static_cast<std::uint8_t>(ShipCellsThrough(board, x, y, answer.SunkCells));
  answer.Last = AllShipsDead(board);
  return answer;
}

TVerdict CheckReveal(const TCommitment& commitment, const TGameMap& revealed, const TSalt& salt,
                     const std::vector<TAnswer>& answers) {
  TVerdict verdict;
  const TCommitment made = Commit(revealed, salt);
  if (sodium_memcmp(made.data(), commitment.data(), made.size()) != 0) {
    verdict.Lie = TLie::Commitment;
    return verdict;
  }
  if (!IsFleetLegal(revealed)) {
    verdict.Lie = TLie::IllegalFleet;
    return verdict;
  }
  // The answers again, on the revealed fleet, in the order they were given.
  TGameMap board{};
  std::memcpy(board.Cells, revealed.Cells, sizeof board.Cells);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const TAnswer owed = AnswerShot(board, answers[i].X, answers[i].Y);
    if (!(owed == answers[i])) {
      verdict.Lie = TLie::Answer;
      verdict.Index = i;
      verdict.Owed = owed;
      return verdict;
    }
  }
  return verdict;
}

}  // namespace fair
