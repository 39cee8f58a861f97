// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the game's sounds (assets/sounds/*.wav) from the recipes below: a
// shot, a splash, a hit, a sinking, victory, defeat, and an opponent who
// joins. Mono, 16-bit, 22050 Hz WAV. The noise comes from a fixed seed, so
// the same recipes give the same bytes on every machine; a test checks the
// committed files against this program's output.
//
//   velmora-synth-sounds DIR     writes DIR/shot.wav ... DIR/joined.wav
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SplitMix64.h"

namespace {

constexpr int Rate = 22050;
constexpr double Pi = 3.14159265358979323846;

using TSamples = std::vector<double>;

TSamples Silence(double seconds) { return TSamples(static_cast<std::size_t>(seconds * Rate), 0.0); }

// White noise in -1..1 from the fixed stream.
class TNoise {
 public:
  explicit TNoise(std::uint64_t seed) : Random_(seed) {}
  double Next() { return static_cast<double>(Random_() >> 11) / 4503599627370496.0 - 1.0; }

 private:
  SplitMix64 Random_;
};

// A one-pole low-pass filter: `cut` in Hz.
class TLowPass {
 public:
  explicit TLowPass(double cut) : A_(1.0 - std::exp(-2.0 * Pi * cut / Rate)) {}
  double Step(double x) { return Y_ += A_ * (x - Y_); }

 private:
  double A_;
  double Y_ = 0.0;
};

// Adds `f(t)` for t in [0, seconds) at `at` seconds.
void Mix(TSamples& out, double at, double seconds, const std::function<double(double)>& f) {
  const auto first = static_cast<std::size_t>(at * Rate);
  const auto count = static_cast<std::size_t>(seconds * Rate);
  if (out.size() < first + count) out.resize(first + count, 0.0);
  for (std::size_t i = 0; i < count; ++i) out[first + i] += f(static_cast<double>(i) / Rate);
}

// A boom: low-passed noise and a falling low tone, both dying away.
void Boom(TSamples& out, double at, double seconds, double cut, double loud, std::uint64_t seed) {
  TNoise noise(seed);
  TLowPass low(cut);
  Mix(out, at, seconds, [&](double t) {
    const double envelope = std::exp(-t * 9.0) * std::min(1.0, t * 400.0);
    const double tone = std::sin(2.0 * Pi * (70.0 * t - 40.0 * t * t));
    return loud * envelope * (2.5 * low.Step(noise.Next()) + 0.6 * tone);
  });
}

// A note with a soft attack and an exponential tail, a few harmonics.
void Note(TSamples& out, double at, double seconds, double freq, double loud, double decay) {
  Mix(out, at, seconds, [=](double t) {
    const double envelope = std::min(1.0, t * 80.0) * std::exp(-t * decay) * std::min(1.0, (seconds - t) * 40.0);
    const double wave = std::sin(2.0 * Pi * freq * t) + 0.35 * std::sin(4.0 * Pi * freq * t) +
                        0.15 * std::sin(6.0 * Pi * freq * t);
    return loud * envelope * wave;
  });
}

TSamples Shot() {
  TSamples s = Silence(0.45);
  Boom(s, 0.0, 0.45, 900.0, 0.9, 1);
  return s;
}

TSamples Splash() {
  TSamples s = Silence(0.7);
  TNoise noise(2);
  TLowPass low(2500.0), lower(400.0);
  Mix(s, 0.0, 0.7, [&](double t) {
    // Water thrown up, then falling back: noise that swells and fades.
    const double envelope = std::sin(Pi * std::min(1.0, t / 0.7)) * std::exp(-t * 2.5);
    const double x = noise.Next();
    return envelope * (0.9 * low.Step(x) - 0.5 * lower.Step(x));
  });
  return s;
}

TSamples Hit() {
  TSamples s = Silence(0.7);
  Boom(s, 0.0, 0.5, 1400.0, 0.8, 3);
  // Metal struck: two inharmonic tones ringing out.
  Note(s, 0.01, 0.65, 420.0, 0.25, 7.0);
  Note(s, 0.01, 0.65, 667.0, 0.18, 9.0);
  return s;
}

TSamples Sunk() {
  TSamples s = Silence(1.4);
  Boom(s, 0.0, 0.6, 700.0, 0.9, 4);
  Boom(s, 0.18, 0.8, 500.0, 0.7, 5);
  // The ship going down: a slow falling groan, and bubbles of water.
  Mix(s, 0.25, 1.1, [](double t) {
    const double envelope = std::min(1.0, t * 6.0) * std::exp(-t * 2.2);
    return 0.3 * envelope * std::sin(2.0 * Pi * (160.0 * t - 45.0 * t * t));
  });
  TNoise noise(6);
  TLowPass low(300.0);
  Mix(s, 0.5, 0.9, [&](double t) { return 0.8 * std::exp(-t * 3.0) * low.Step(noise.Next()); });
  return s;
}

TSamples Victory() {
  TSamples s = Silence(1.4);
  // A rising fanfare: C E G, then the high C held.
  const double notes[] = {523.25, 659.25, 783.99};
  for (int k = 0; k < 3; ++k) Note(s, 0.14 * k, 0.2, notes[k], 0.3, 4.0);
  Note(s, 0.42, 0.95, 1046.5, 0.32, 2.5);
  Note(s, 0.42, 0.95, 783.99, 0.15, 2.5);
  return s;
}

TSamples Defeat() {
  TSamples s = Silence(1.5);
  // Falling, in a minor key: G Eb C, the low C held.
  const double notes[] = {392.0, 311.13, 261.63};
  for (int k = 0; k < 3; ++k) Note(s, 0.28 * k, 0.32, notes[k], 0.3, 3.0);
  Note(s, 0.84, 0.65, 196.0, 0.3, 2.0);
  return s;
}

TSamples Joined() {
  TSamples s = Silence(0.6);
  // A bell of two notes, up a fourth.
  Note(s, 0.0, 0.3, 659.25, 0.3, 6.0);
  Note(s, 0.15, 0.45, 880.0, 0.3, 5.0);
  return s;
}

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Scaled so that the loudest sample is at half of full scale: two sounds
// at once (a shot and its result) never clip.
std::string Wav(const TSamples& samples) {
  double peak = 1e-9;
  for (const double x : samples) peak = std::max(peak, std::abs(x));
  const double gain = 0.5 / peak;
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, Rate, 4);
  PutLe(out, Rate * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, dataBytes, 4);
  for (const double x : samples) {
    const long v = std::lround(std::clamp(x * gain, -1.0, 1.0) * 32767.0);
    PutLe(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(v)) & 0xFFFFu, 2);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::pair<const char*, TSamples (*)()> sounds[] = {
      {"shot", Shot}, {"splash", Splash}, {"hit", Hit},         {"sunk", Sunk},
      {"victory", Victory}, {"defeat", Defeat}, {"joined", Joined},
  };
  for (const auto& [name, make] : sounds) {
    const std::string path = dir + "/" + name + ".wav";
    std::ofstream file(path, std::ios::binary);
    const std::string bytes = Wav(make());
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
