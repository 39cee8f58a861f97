// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The resume keys and proofs, on libsodium.
#include "ResumeLink.h"

#include <sodium.h>

#include <cstring>

#include "FairPlay.h"  // fair::Available: the library's start

namespace resume {

namespace {

constexpr char HostTag[] = "Velmora resume host 1";
constexpr char JoinerTag[] = "Velmora resume joiner 1";

}  // namespace

TLinkKeys::TLinkKeys() {
  static_assert(crypto_kx_PUBLICKEYBYTES == 32 && crypto_kx_SECRETKEYBYTES == 32 && crypto_kx_SESSIONKEYBYTES == 32);
  static_assert(crypto_auth_hmacsha512256_BYTES == 32 && crypto_auth_hmacsha512256_KEYBYTES == 32);
  if (fair::Available()) crypto_kx_keypair(Public_.data(), Secret_.data());
}

TLinkKeys::~TLinkKeys() {
  sodium_memzero(Secret_.data(), Secret_.size());
  sodium_memzero(Send_.data(), Send_.size());
  sodium_memzero(Receive_.data(), Receive_.size());
}

bool TLinkKeys::Agree(TRole own, const TPublicKey& peer) {
  if (!fair::Available() || Agreed_) return false;
  Own_ = own;
  Peer_ = peer;
  // The host is the key exchange's server, the joiner its client: the
  // server's sending key is the client's receiving key and the other way round.
  const int failed = own == TRole::Host
                         ? crypto_kx_server_session_keys(Receive_.data(), Send_.data(), Public_.data(),
                                                         Secret_.data(), peer.data())
                         : crypto_kx_client_session_keys(Receive_.data(), Send_.data(), Public_.data(),
                                                         Secret_.data(), peer.data());
  Agreed_ = failed == 0;
  // The direction keys are all a resume needs: the secret goes at once.
  if (Agreed_) sodium_memzero(Secret_.data(), Secret_.size());
  return Agreed_;
}

TProof TLinkKeys::Mac(TRole role, const std::uint8_t* key, const TChallenge& joiners, const TChallenge& hosts,
                      std::uint32_t count) const {
  TProof out{};
  crypto_auth_hmacsha512256_state state;
  crypto_auth_hmacsha512256_init(&state, key, 32);
  const char* tag = role == TRole::Host ? HostTag : JoinerTag;
  crypto_auth_hmacsha512256_update(&state, reinterpret_cast<const unsigned char*>(tag), std::strlen(tag));
  crypto_auth_hmacsha512256_update(&state, joiners.data(), joiners.size());
  crypto_auth_hmacsha512256_update(&state, hosts.data(), hosts.size());
  std::uint8_t counted[4];
  PutCount(counted, count);
  crypto_auth_hmacsha512256_update(&state, counted, sizeof counted);
  crypto_auth_hmacsha512256_final(&state, out.data());
  // The state holds the key's pads: nothing of it stays on the stack.
  sodium_memzero(&state, sizeof state);
  return out;
}

TProof TLinkKeys::Prove(const TChallenge& joiners, const TChallenge& hosts, std::uint32_t count) const {
  if (!Agreed_) return {};
  return Mac(Own_, Send_.data(), joiners, hosts, count);
}

bool TLinkKeys::Check(const TProof& proof, const TChallenge& joiners, const TChallenge& hosts,
                      std::uint32_t count) const {
  if (!Agreed_) return false;
  const TRole peer = Own_ == TRole::Host ? TRole::Joiner : TRole::Host;
  TProof expected = Mac(peer, Receive_.data(), joiners, hosts, count);
  const bool holds = sodium_memcmp(expected.data(), proof.data(), proof.size()) == 0;
  sodium_memzero(expected.data(), expected.size());
  return holds;
}

TChallenge NewChallenge() {
  TChallenge challenge{};
  if (fair::Available()) randombytes_buf(challenge.data(), challenge.size());
  return challenge;
}

}  // namespace resume
