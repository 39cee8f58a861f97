// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fair play between two copies of Velmora, the part that judges: each side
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

#include "GameTypes.h"

namespace fair {

inline constexpr std::size_t SaltBytes = 16;
inline constexpr std::size_t CommitmentBytes = 32;
using TSalt = std::array<std::uint8_t, SaltBytes>;
using TCommitment = std::array<std::uint8_t, CommitmentBytes>;

// False when libsodium cannot start (no random source): fair play is then
// not offered.
bool Available();

// A fresh salt from the system's random source.
TSalt NewSalt();

// The commitment to `fleet` (its cells only; a fleet with hits commits to
// the cells as they are).
TCommitment Commit(const TGameMap& fleet, const TSalt& salt);

enum class TAnswerKind : std::uint8_t { Miss, Hit, Sunk };

// A defender's answer to one shot: the cell, what it did, and for a sunk ship
// its cells (so that the shooter can open the water around it); Last when
// it sank the last ship.
struct TAnswer {
  std::uint8_t X = 0, Y = 0;
  TAnswerKind Kind = TAnswerKind::Miss;
  std::array<TBoardCell, 4> SunkCells{};
  std::uint8_t SunkCount = 0;
  bool Last = false;
};

// The same answer: cell, kind, the sunk ship's cells (those that count, in
// any order) and Last.
bool operator==(const TAnswer& a, const TAnswer& b);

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

// ---- the payloads of COMMIT, ANSWER and REVEAL (layout in Protocol.h) ----

TBlock CommitPayload(const TCommitment& commitment);
TCommitment DecodeCommit(const TBlock& payload);
TBlock AnswerPayload(const TAnswer& answer);
// False when the block is no answer at all: a kind other than 0..2, more
// than four cells, cells with a kind other than sunk, a cell off the board,
// or Last without a sunk ship.
bool DecodeAnswer(const TBlock& payload, TAnswer& answer);
// The fleet's cells as 0 / 1 (a hit cell counts as ship) and the salt.
TBlock RevealPayload(const TGameMap& fleet, const TSalt& salt);
// False when a cell byte is neither 0 nor 1: no fleet of the rules.
bool DecodeReveal(const TBlock& payload, TGameMap& fleet, TSalt& salt);

}  // namespace fair
