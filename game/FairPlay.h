// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fair play between two copies of Velmora, the part that judges (the values
// and payloads it speaks of are in FairPayloads.h): each side
// commits to its fleet at Start with a hash of the fleet and a secret salt,
// answers the other's shots itself, and reveals fleet and salt at the end.
// Here: the salt, the commitment, the answer a defender owes, and the check
// of a reveal against the commitment, the rules and every answer given.
//
// The commitment is libsodium's generic hash (BLAKE2b) with 32 bytes of
// output over a domain tag, the 100 cells and the salt; the salt is 16 bytes
// (128 bits) from the system's random source (randombytes_buf). Without the
// salt, the other side could try every legal fleet against the hash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "FairPayloads.h"
#include "GameTypes.h"

namespace fair {

// False when libsodium cannot start (no random source): fair play is then
// not offered.
bool Available();

// A fresh salt from the system's random source.
TSalt NewSalt();

// The commitment to `fleet` (its cells only; a fleet with hits commits to
// the cells as they are).
TCommitment Commit(const TGameMap& fleet, const TSalt& salt);

// The answer the defender owes for a shot at (x, y), on its own board with
// the earlier shots already applied (cells hit are sbsDead); applies the shot
// to `board`. A shot at a cell already hit, or off the board, is answered as
// it was before (a miss that changes nothing).
TAnswer AnswerShot(TGameMap& board, int x, int y);

// What was false in an opponent's reveal.
enum class TLie : std::uint8_t {
  None,         // the reveal holds up
  Commitment,   // fleet and salt do not give the commitment made at Start
  IllegalFleet, // the revealed fleet breaks the rules
  Answer,       // an answer disagrees with the revealed fleet
};

struct TVerdict {
  TLie Lie = TLie::None;
  // For TLie::Answer: which answer (its index among `answers`), and the
  // answer the revealed fleet owed instead.
  std::size_t Index = 0;
  TAnswer Owed{};
};

// Checks a reveal: the commitment, the rules, then every answer the
// opponent gave, in order, against the revealed fleet.
TVerdict CheckReveal(const TCommitment& commitment, const TGameMap& revealed, const TSalt& salt,
                     const std::vector<TAnswer>& answers);

}  // namespace fair
