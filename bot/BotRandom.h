// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The computer player's source of randomness: xoshiro256** seeded through
// SplitMix64, with its own bounded draws, so that a game replays the same on
// every standard library; and the fresh seed a game draws when none is given.
#pragma once

#include <cstdint>
#include <random>

#include "SplitMix64.h"

namespace bot {

class TBotRandom {
 public:
  using result_type = std::uint64_t;
  explicit TBotRandom(std::uint64_t seed = 0) { Seed(seed); }

  void Seed(std::uint64_t seed) {
    SplitMix64 seeding(seed);
    for (auto& s : state_) s = seeding();
  }

  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~result_type{0}; }

  result_type operator()() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }

  // A uniform integer in 0..n-1 (n >= 1), without modulo bias (Lemire).
  int Below(int n) {
    const auto range = static_cast<std::uint64_t>(n);
    for (;;) {
      __extension__ const unsigned __int128 m = static_cast<unsigned __int128>((*this)()) * range;
      const auto low = static_cast<std::uint64_t>(m);
      if (low >= range || low >= (0 - range) % range) return static_cast<int>(m >> 64);
    }
  }

  // A uniform real in [0, 1).
  double Unit() { return static_cast<double>((*this)() >> 11) * 0x1.0p-53; }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t state_[4] = {};
};

// A seed from the system's entropy, different in every run: a game that is
// not given a seed plays a new game each time, and prints this one so that it
// can be replayed.
inline std::uint64_t FreshSeed() {
  std::random_device device;
  const auto high = static_cast<std::uint64_t>(device());
  return (high << 32) ^ static_cast<std::uint64_t>(device());
}

}  // namespace bot
