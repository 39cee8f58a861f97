// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The payloads of resuming a broken game between two copies of Velmora
// (LINK and the three RESUME steps; the layout at the top of Protocol.h):
// the values they carry and their pure encoders and decoders, with every
// offset named once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "GameTypes.h"

namespace resume {

using TPublicKey = std::array<std::uint8_t, 32>;
using TChallenge = std::array<std::uint8_t, 16>;
using TProof = std::array<std::uint8_t, 32>;

// A count as the proofs and the payloads carry it: four bytes, little-endian.
void PutCount(std::uint8_t* at, std::uint32_t count);
std::uint32_t GetCount(const std::uint8_t* at);

// Where the payloads keep what they carry.
namespace layout {
inline constexpr std::size_t CountBytes = 4;
inline constexpr std::size_t LinkKey = 0;
inline constexpr std::size_t HelloChallenge = 0;
inline constexpr std::size_t HelloKey = HelloChallenge + std::tuple_size_v<TChallenge>;
inline constexpr std::size_t ReplyChallenge = 0;
inline constexpr std::size_t ReplyProof = ReplyChallenge + std::tuple_size_v<TChallenge>;
inline constexpr std::size_t ReplyCount = ReplyProof + std::tuple_size_v<TProof>;
inline constexpr std::size_t ProofProof = 0;
inline constexpr std::size_t ProofCount = ProofProof + std::tuple_size_v<TProof>;
static_assert(HelloKey + std::tuple_size_v<TPublicKey> <= BlockSize);
static_assert(ReplyCount + CountBytes <= BlockSize && ReplyCount == 48);
static_assert(ProofCount + CountBytes <= BlockSize && ProofCount == 32);
}  // namespace layout

TBlock LinkPayload(const TPublicKey& key);
TPublicKey DecodeLink(const TBlock& payload);

struct TJoinerHello {
  TChallenge Challenge{};
  TPublicKey Key{};
};
TBlock HelloPayload(const TJoinerHello& hello);
TJoinerHello DecodeHello(const TBlock& payload);

struct THostReply {
  TChallenge Challenge{};
  TProof Proof{};
  std::uint32_t Count = 0;
};
TBlock ReplyPayload(const THostReply& reply);
THostReply DecodeReply(const TBlock& payload);

struct TJoinerProof {
  TProof Proof{};
  std::uint32_t Count = 0;
};
TBlock ProofPayload(const TJoinerProof& proof);
TJoinerProof DecodeProof(const TBlock& payload);

}  // namespace resume
