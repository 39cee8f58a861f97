// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The game's sounds, played through the desktop's sound system (libcanberra,
// which speaks to PulseAudio or PipeWire's PulseAudio service). The beep is
// the sound theme's "bell" event; the game's own sounds are files of the
// program's (assets/sounds). Playing never blocks the caller: a thread of
// its own hands each sound to libcanberra, which plays it asynchronously.
// Nothing plays while the «Звук» switch is off, or while the desktop's
// event sounds are switched off (GNOME's org.gnome.desktop.sound
// event-sounds, where that setting exists); where no sound system answers,
// the beep falls back to the window system's bell.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

enum class TSound { Beep, Shot, Splash, Hit, Sunk, Victory, Defeat, Joined };

class TSounds {
 public:
  TSounds();
  ~TSounds();
  TSounds(const TSounds&) = delete;
  TSounds& operator=(const TSounds&) = delete;

  // The «Звук» switch, as remembered in the settings.
  bool Enabled() const;
  void SetEnabled(bool on);

  // Any thread: queues the sound and returns.
  void Play(TSound sound);

  // The folder of the sound files (tests point it elsewhere).
  static std::filesystem::path SoundFolder();
  static const char* FileName(TSound sound);

  // Sounds handed to the sound system so far, and those it refused.
  int Played() const;
  int Failed() const;
  // A sound is queued or still playing.
  bool Busy() const;

 private:
  void Run(std::stop_token stop);

  mutable std::mutex Lock_;
  std::condition_variable_any Woken_;
  std::deque<TSound> Queue_;
  bool Enabled_ = true;
  bool Handing_ = false;  // the thread has taken a sound and not handed it yet
  // libcanberra's context, made by the thread on the first sound (its calls
  // are thread-safe), and the id of the last sound played on it.
  struct ca_context* Context_ = nullptr;
  std::uint32_t LastId_ = 0;
  int Played_ = 0;
  int Failed_ = 0;
  std::jthread Thread_;
};
