// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The commitment, the answers and the check of a reveal.
#include "FairPlay.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "FleetEdit.h"
#include "Protocol.h"
#include "Shots.h"

namespace fair {

namespace {

// Keeps a commitment of this program apart from any other hash of 100 bytes.
constexpr char DomainTag[] = "Velmora fleet commitment 1";

}  // namespace

bool Available() {
  // sodium_init returns 0 on first success, 1 if it had already run and -1 on failure, so 1 counts
  // as ready too.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

TSalt NewSalt() {
  TSalt salt{};
  if (Available()) randombytes_buf(salt.data(), salt.size());
  return salt;
}

// The hash covers the raw cell bytes, and a hit changes them, so the fleet has to be hashed before
// a shot lands on it.
TCommitment Commit(const TGameMap& fleet, const TSalt& salt) {
  TCommitment out{};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, out.size());
  // The - 1 leaves out the string's closing zero. Both sides must feed tag, cells and salt in this
  // order, or an honest reveal fails.
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(DomainTag), sizeof DomainTag - 1);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(fleet.Cells), sizeof fleet.Cells);
  crypto_generichash_update(&state, salt.data(), salt.size());
  crypto_generichash_final(&state, out.data(), out.size());
  return out;
}

bool operator==(const TAnswer& a, const TAnswer& b) {
  if (a.X != b.X || a.Y != b.Y || a.Kind != b.Kind || a.SunkCount != b.SunkCount || a.Last != b.Last) return false;
  // The same cells, in any order.
  const std::size_t count = std::min<std::size_t>(a.SunkCount, a.SunkCells.size());
  // Searching one way is enough while a's cells all differ, since both counts are equal.
  // CheckReveal and ApplyAnswer have the answer worked out locally on the left; keep it there.
  for (std::size_t k = 0; k < count; ++k) {
    bool found = false;
    for (std::size_t j = 0; j < count && !found; ++j)
      found = a.SunkCells[k].X == b.SunkCells[j].X && a.SunkCells[k].Y == b.SunkCells[j].Y;
    if (!found) return false;
  }
  return true;
}

TAnswer AnswerShot(TGameMap& board, int x, int y) {
  TAnswer answer;
  answer.X = static_cast<std::uint8_t>(x);
  answer.Y = static_cast<std::uint8_t>(y);
  if (!OnBoard(x, y) || board.Cell(x, y) != sbsYes) return answer;  // water, or hit before
  // Marked before the sunk test so that this shot counts: with a ship on (3, 4) and (3, 5), the
  // first shot gives Hit, the second Sunk with SunkCount 2.
  board.Cell(x, y) = sbsDead;
  if (!IsShipSunk(board, x, y)) {
    answer.Kind = TAnswerKind::Hit;
    return answer;
  }
  answer.Kind = TAnswerKind::Sunk;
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
  // Legality comes before the replay, so AnswerShot meets no ship longer than the four cells
  // SunkCells holds.
  if (!IsFleetLegal(revealed)) {
    verdict.Lie = TLie::IllegalFleet;
    return verdict;
  }
  // The answers again, on the revealed fleet, in the order they were given.
  TGameMap board{};
  // AnswerShot marks hits, and what a cell owes depends on the shots before it, so one scratch
  // copy serves the whole list.
  std::memcpy(board.Cells, revealed.Cells, sizeof board.Cells);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const TAnswer owed = AnswerShot(board, answers[i].X, answers[i].Y);
    // If Hit was given for both cells of a two-cell ship, the second owed Sunk, and Index is 1.
    if (!(owed == answers[i])) {
      verdict.Lie = TLie::Answer;
      verdict.Index = i;
      verdict.Owed = owed;
      return verdict;
    }
  }
  return verdict;
}

TBlock CommitPayload(const TCommitment& commitment) { return LeadingBytesPayload(commitment); }

TCommitment DecodeCommit(const TBlock& payload) { return LeadingBytes<CommitmentBytes>(payload); }

namespace {
constexpr std::size_t CellsAt = 5;  // the sunk ship's cells start here
}  // namespace

TBlock AnswerPayload(const TAnswer& answer) {
  TBlock block{};
  block[0] = answer.X;
  block[1] = answer.Y;
  block[2] = static_cast<std::uint8_t>(answer.Kind);
  block[3] = answer.Last ? 1 : 0;
  // DecodeAnswer refuses cells with any kind but Sunk. Three cells fill bytes 5 to 10; the rest
  // stays zero.
  const std::uint8_t count = answer.Kind == TAnswerKind::Sunk ? answer.SunkCount : 0;
  block[4] = count;
  for (std::size_t k = 0; k < count && k < answer.SunkCells.size(); ++k) {
    block[CellsAt + 2 * k] = static_cast<std::uint8_t>(answer.SunkCells[k].X);
    block[CellsAt + 2 * k + 1] = static_cast<std::uint8_t>(answer.SunkCells[k].Y);
  }
  return block;
}

bool DecodeAnswer(const TBlock& payload, TAnswer& answer) {
  answer = TAnswer{};
  answer.X = payload[0];
  answer.Y = payload[1];
  // Checked before the cast and the loop: a count of at most 4 keeps the reads within bytes 5 to
  // 12 and the writes inside SunkCells.
  if (payload[2] > 2 || payload[3] > 1 || payload[4] > answer.SunkCells.size()) return false;
  answer.Kind = static_cast<TAnswerKind>(payload[2]);
  answer.Last = payload[3] == 1;
  answer.SunkCount = payload[4];
  const bool sunk = answer.Kind == TAnswerKind::Sunk;
  if (sunk != (answer.SunkCount > 0) || (answer.Last && !sunk)) return false;
  for (std::size_t k = 0; k < answer.SunkCount; ++k) {
    const int x = payload[CellsAt + 2 * k], y = payload[CellsAt + 2 * k + 1];
    if (!OnBoard(x, y)) return false;
    answer.SunkCells[k] = TBoardCell{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
  }
  return OnBoard(answer.X, answer.Y);
}

TBlock RevealPayload(const TGameMap& fleet, const TSalt& salt) {
  TBlock block{};
  // Cell (3, 4) lands at byte 2 * 10 + 3 = 23, which DecodeReveal puts back at Cells[2][3]. The
  // two must keep the same order, or the hash no longer matches.
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      block[static_cast<std::size_t>((x - 1) * BoardSize + (y - 1))] = fleet.Cell(x, y) != sbsNone ? 1 : 0;
  std::memcpy(block.data() + 100, salt.data(), salt.size());
  return block;
}

bool DecodeReveal(const TBlock& payload, TGameMap& fleet, TSalt& salt) {
  fleet = TGameMap{};
  std::memcpy(salt.data(), payload.data() + 100, salt.size());
  for (std::size_t i = 0; i < 100; ++i) {
    // Keeps the cast below to water or ship. On false, the salt and the cells before the bad byte
    // are already written, so the caller must drop both.
    if (payload[i] > 1) return false;
    fleet.Cells[i / BoardSize][i % BoardSize] = static_cast<TShipBlokState>(payload[i]);
  }
  return true;
}

}  // namespace fair
