// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The payloads of resuming a broken game, encoded and decoded.
#include "ResumePayloads.h"

#include <cstring>

#include "Protocol.h"

namespace resume {

// Shifting the value, not copying its memory, makes the bytes the same on any host: 0x01020304 is
// stored as 04 03 02 01. The caller must provide room for layout::CountBytes bytes at the pointer.
void PutCount(std::uint8_t* at, std::uint32_t count) {
  for (std::size_t i = 0; i < layout::CountBytes; ++i) at[i] = static_cast<std::uint8_t>(count >> (8 * i));
}

std::uint32_t GetCount(const std::uint8_t* at) {
  std::uint32_t count = 0;
  // The cast comes before the shift because a bare byte would promote to signed int, and a top
  // byte of 0x80 or more shifted by 24 would reach the sign bit.
  for (std::size_t i = 0; i < layout::CountBytes; ++i) count |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return count;
}

TBlock LinkPayload(const TPublicKey& key) { return LeadingBytesPayload(key); }

// The payload carries no length, so the size of the key type alone decides how many bytes are
// taken.
TPublicKey DecodeLink(const TBlock& payload) { return LeadingBytes<std::tuple_size_v<TPublicKey>>(payload); }

TBlock HelloPayload(const TJoinerHello& hello) {
  // Zeroed first, so the bytes the two copies don't reach, from 48 on, have a fixed value.
  TBlock block{};
  std::memcpy(block.data() + layout::HelloChallenge, hello.Challenge.data(), hello.Challenge.size());
  std::memcpy(block.data() + layout::HelloKey, hello.Key.data(), hello.Key.size());
  return block;
}

// Every block decodes to some hello; judging the values is left to the caller.
TJoinerHello DecodeHello(const TBlock& payload) {
  TJoinerHello hello;
  std::memcpy(hello.Challenge.data(), payload.data() + layout::HelloChallenge, hello.Challenge.size());
  std::memcpy(hello.Key.data(), payload.data() + layout::HelloKey, hello.Key.size());
  return hello;
}

TBlock ReplyPayload(const THostReply& reply) {
  TBlock block{};
  std::memcpy(block.data() + layout::ReplyChallenge, reply.Challenge.data(), reply.Challenge.size());
  std::memcpy(block.data() + layout::ReplyProof, reply.Proof.data(), reply.Proof.size());
  // The count follows the 16-byte challenge and the 32-byte proof, filling bytes 48 to 51.
  PutCount(block.data() + layout::ReplyCount, reply.Count);
  return block;
}

THostReply DecodeReply(const TBlock& payload) {
  THostReply reply;
  std::memcpy(reply.Challenge.data(), payload.data() + layout::ReplyChallenge, reply.Challenge.size());
  std::memcpy(reply.Proof.data(), payload.data() + layout::ReplyProof, reply.Proof.size());
  // Must use the same offset and byte order as ReplyPayload, or the two sides read different
  // counts.
  reply.Count = GetCount(payload.data() + layout::ReplyCount);
  return reply;
}

TBlock ProofPayload(const TJoinerProof& proof) {
  TBlock block{};
  std::memcpy(block.data() + layout::ProofProof, proof.Proof.data(), proof.Proof.size());
  // With no challenge ahead of the proof, the count sits at 32 here, not at 48 as in the reply.
  PutCount(block.data() + layout::ProofCount, proof.Count);
  return block;
}

// Reads only the first 36 bytes and ignores the rest.
TJoinerProof DecodeProof(const TBlock& payload) {
  TJoinerProof proof;
  std::memcpy(proof.Proof.data(), payload.data() + layout::ProofProof, proof.Proof.size());
  proof.Count = GetCount(payload.data() + layout::ProofCount);
  return proof;
}

}  // namespace resume
