// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The payloads of fair play, encoded and decoded.
#include "FairPayloads.h"

#include <algorithm>
#include <cstring>

namespace fair {

bool operator==(const TAnswer& a, const TAnswer& b) {
  // SunkCount is compared here, so the count taken from a below holds for b as well.
  if (a.X != b.X || a.Y != b.Y || a.Kind != b.Kind || a.SunkCount != b.SunkCount || a.Last != b.Last) return false;
  // The same cells, in any order.
  const std::size_t count = std::min<std::size_t>(a.SunkCount, a.SunkCells.size());
  for (std::size_t k = 0; k < count; ++k) {
    bool found = false;
    for (std::size_t j = 0; j < count && !found; ++j)
      found = a.SunkCells[k].X == b.SunkCells[j].X && a.SunkCells[k].Y == b.SunkCells[j].Y;
    if (!found) return false;
  }
  return true;
}

TBlock CommitPayload(const TCommitment& commitment) { return LeadingBytesPayload(commitment); }

// Unlike the other two decoders this one cannot refuse: any 32 bytes form a commitment, and the
// rest of the block is ignored.
TCommitment DecodeCommit(const TBlock& payload) { return LeadingBytes<CommitmentBytes>(payload); }

TBlock AnswerPayload(const TAnswer& answer) {
  TBlock block{};
  block[layout::AnswerX] = answer.X;
  block[layout::AnswerY] = answer.Y;
  block[layout::AnswerKind] = static_cast<std::uint8_t>(answer.Kind);
  block[layout::AnswerLast] = answer.Last ? 1 : 0;
  // A count left over in a miss or a hit goes out as 0, because DecodeAnswer refuses cells with
  // those kinds.
  const std::uint8_t count = answer.Kind == TShotKind::Sunk ? answer.SunkCount : 0;
  block[layout::AnswerCount] = count;
  // Cell k takes bytes 5 + 2k and 6 + 2k, so the second cell lands in bytes 7 and 8.
  for (std::size_t k = 0; k < count && k < answer.SunkCells.size(); ++k) {
    block[layout::AnswerCells + 2 * k] = static_cast<std::uint8_t>(answer.SunkCells[k].X);
    block[layout::AnswerCells + 2 * k + 1] = static_cast<std::uint8_t>(answer.SunkCells[k].Y);
  }
  return block;
}

// The answer is filled in while the checks run, so after false it may hold part of a refused
// block.
bool DecodeAnswer(const TBlock& payload, TAnswer& answer) {
  answer = TAnswer{};
  answer.X = payload[layout::AnswerX];
  answer.Y = payload[layout::AnswerY];
  // These bounds come before the cast to TShotKind and before the loop, which they keep inside the
  // four SunkCells.
  if (payload[layout::AnswerKind] > 2 || payload[layout::AnswerLast] > 1 ||
      payload[layout::AnswerCount] > answer.SunkCells.size())
    return false;
  answer.Kind = static_cast<TShotKind>(payload[layout::AnswerKind]);
  answer.Last = payload[layout::AnswerLast] == 1;
  answer.SunkCount = payload[layout::AnswerCount];
  const bool sunk = answer.Kind == TShotKind::Sunk;
  // Sunk and a nonzero count must come together: a hit with 2 cells fails, and so does a sunk ship
  // with none.
  if (sunk != (answer.SunkCount > 0) || (answer.Last && !sunk)) return false;
  for (std::size_t k = 0; k < answer.SunkCount; ++k) {
    const int x = payload[layout::AnswerCells + 2 * k], y = payload[layout::AnswerCells + 2 * k + 1];
    if (!OnBoard(x, y)) return false;
    answer.SunkCells[k] = TBoardCell{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
  }
  return OnBoard(answer.X, answer.Y);
}

TBlock RevealPayload(const TGameMap& fleet, const TSalt& salt) {
  TBlock block{};
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y)
      block[layout::RevealCells + static_cast<std::size_t>((x - 1) * BoardSize + (y - 1))] = fleet.Cell(x, y) != sbsNone ? 1 : 0;
  // The salt follows the 100 cells directly, in bytes 100..115.
  std::memcpy(block.data() + layout::RevealSalt, salt.data(), salt.size());
  return block;
}

// Only the cell values are checked here, not the placing of the ships or the match with a
// commitment. Both outputs are overwritten even when it returns false.
bool DecodeReveal(const TBlock& payload, TGameMap& fleet, TSalt& salt) {
  fleet = TGameMap{};
  std::memcpy(salt.data(), payload.data() + layout::RevealSalt, salt.size());
  for (std::size_t i = 0; i < MapPayloadCells; ++i) {
    const std::uint8_t cell = payload[layout::RevealCells + i];
    if (cell > 1) return false;
    // Undoes the x-major order of RevealPayload: byte 23 becomes Cells[2][3], which is cell (3,
    // 4).
    fleet.Cells[i / BoardSize][i % BoardSize] = static_cast<TShipBlokState>(cell);
  }
  return true;
}

}  // namespace fair
