// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The secret two copies of Velmora agree on when fair play begins, and the
// proofs of it that let a broken game resume with the same two players
// only (Protocol.h, "LINK" and "RESUME").
//
// Each side makes a fresh X25519 key pair for the game and sends its public
// key (LINK). libsodium's key exchange turns the two into two keys, one for
// each direction, that only the two sides know: someone who saw both public
// keys on the wire learns nothing of them. On a new connection each side
// proves it holds its direction's key with a keyed hash over its role, both
// sides' fresh challenges and the count it reports, so a proof seen once is
// worth nothing again, and a count cannot be changed on the way.
#pragma once

#include <array>
#include <cstdint>

#include "GameTypes.h"
#include "ResumePayloads.h"

namespace resume {

enum class TRole : std::uint8_t { Host, Joiner };

// One side's keys for one game.
class TLinkKeys {
 public:
  // A fresh key pair (nothing works when the library could not start).
  TLinkKeys();
  ~TLinkKeys();
  TLinkKeys(const TLinkKeys&) = delete;
  TLinkKeys& operator=(const TLinkKeys&) = delete;

  const TPublicKey& Public() const { return Public_; }
  // The peer's public key: the direction keys follow. False when the key
  // is unusable (then nothing can be proven).
  bool Agree(TRole own, const TPublicKey& peer);
  bool Agreed() const { return Agreed_; }
  const TPublicKey& Peer() const { return Peer_; }

  // The proof this side (`Own` role) gives; and the check of the peer's.
  TProof Prove(const TChallenge& joiners, const TChallenge& hosts, std::uint32_t count) const;
  bool Check(const TProof& proof, const TChallenge& joiners, const TChallenge& hosts, std::uint32_t count) const;

 private:
  TProof Mac(TRole role, const std::uint8_t* key, const TChallenge& joiners, const TChallenge& hosts,
             std::uint32_t count) const;

  TRole Own_ = TRole::Host;
  bool Agreed_ = false;
  TPublicKey Public_{};
  std::array<std::uint8_t, 32> Secret_{};  // wiped once the keys are agreed
  TPublicKey Peer_{};
  std::array<std::uint8_t, 32> Send_{};     // proves this side
  std::array<std::uint8_t, 32> Receive_{};  // checks the peer
};

TChallenge NewChallenge();

}  // namespace resume
