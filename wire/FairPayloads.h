// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The payloads of fair play between two copies of Velmora (COMMIT, ANSWER,
// REVEAL; the layout at the top of Protocol.h): the values they carry and
// their pure encoders and decoders, with every offset named once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "GameTypes.h"
#include "Protocol.h"

namespace fair {

inline constexpr std::size_t SaltBytes = 16;
inline constexpr std::size_t CommitmentBytes = 32;
using TSalt = std::array<std::uint8_t, SaltBytes>;
using TCommitment = std::array<std::uint8_t, CommitmentBytes>;

// A defender's answer to one shot: the cell, what it did, and for a sunk ship
// its cells (so that the shooter can open the water around it); Last when
// it sank the last ship.
struct TAnswer {
  std::uint8_t X = 0, Y = 0;
  TShotKind Kind = TShotKind::Miss;
  std::array<TBoardCell, 4> SunkCells{};
  std::uint8_t SunkCount = 0;
  bool Last = false;
};

// The same answer: cell, kind, the sunk ship's cells (those that count, in
// any order) and Last.
bool operator==(const TAnswer& a, const TAnswer& b);

// Where the payloads keep what they carry.
namespace layout {
inline constexpr std::size_t CommitmentAt = 0;
inline constexpr std::size_t AnswerX = 0, AnswerY = 1, AnswerKind = 2, AnswerLast = 3, AnswerCount = 4;
inline constexpr std::size_t AnswerCells = 5;  // x, y pairs of a sunk ship
inline constexpr std::size_t RevealCells = 0;  // as MAP lays them out
inline constexpr std::size_t RevealSalt = RevealCells + MapPayloadCells;
static_assert(CommitmentAt + CommitmentBytes <= BlockSize);
static_assert(AnswerCells + 2 * 4 <= BlockSize);
static_assert(RevealSalt + SaltBytes <= BlockSize);
}  // namespace layout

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
