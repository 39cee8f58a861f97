// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sounds through libcanberra.
#include "Sounds.h"

// GIO before Qt: Qt's "signals" keyword would break GIO's headers.
#include <canberra.h>
#include <gio/gio.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>

#include <cstdlib>

#include "Preferences.h"

namespace {

// Whether the desktop lets applications play event sounds. GNOME (and
// desktops that share its settings) keep the switch in GSettings; where the
// schema is not installed, nothing says no.
bool EventSoundsAllowed() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return true;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.sound", TRUE);
  if (schema == nullptr) return true;
  bool allowed = true;
  if (g_settings_schema_has_key(schema, "event-sounds")) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    allowed = g_settings_get_boolean(settings, "event-sounds") != FALSE;
    g_object_unref(settings);
  }
  g_settings_schema_unref(schema);
  return allowed;
}

const char* Description(TSound sound) {
  switch (sound) {
    case TSound::Beep:
      return "Сигнал";
    case TSound::Shot:
      return "Выстрел";
    case TSound::Splash:
      return "Мимо";
    case TSound::Hit:
      return "Попадание";
    case TSound::Sunk:
      return "Корабль потоплен";
    case TSound::Victory:
      return "Победа";
    case TSound::Defeat:
      return "Поражение";
    case TSound::Joined:
      return "Оппонент в игре";
  }
  return "";
}

}  // namespace

TSounds::TSounds() : Enabled_(prefs::SoundOn()) {
  Thread_ = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

TSounds::~TSounds() {
  Thread_.request_stop();
  Woken_.notify_all();
  if (Thread_.joinable()) Thread_.join();
  if (Context_ != nullptr) ca_context_destroy(Context_);
}

bool TSounds::Enabled() const {
  std::lock_guard<std::mutex> lock(Lock_);
  return Enabled_;
}

void TSounds::SetEnabled(bool on) {
  {
    std::lock_guard<std::mutex> lock(Lock_);
    Enabled_ = on;
  }
  prefs::SetSoundOn(on);
}

int TSounds::Played() const {
  std::lock_guard<std::mutex> lock(Lock_);
  return Played_;
}

int TSounds::Failed() const {
  std::lock_guard<std::mutex> lock(Lock_);
  return Failed_;
}

bool TSounds::Busy() const {
  std::lock_guard<std::mutex> lock(Lock_);
  if (!Queue_.empty() || Handing_) return true;
  if (Context_ == nullptr || LastId_ == 0) return false;
  int playing = 0;
  return ca_context_playing(Context_, LastId_, &playing) == CA_SUCCESS && playing != 0;
}

void TSounds::Play(TSound sound) {
  {
    std::lock_guard<std::mutex> lock(Lock_);
    if (!Enabled_) return;
    // A burst (a flood of chat lines) never piles up sounds to come.
    if (Queue_.size() >= 8) return;
    Queue_.push_back(sound);
  }
  Woken_.notify_one();
}

const char* TSounds::FileName(TSound sound) {
  switch (sound) {
    case TSound::Beep:
      return nullptr;  // the sound theme's bell
    case TSound::Shot:
      return "shot.wav";
    case TSound::Splash:
      return "splash.wav";
    case TSound::Hit:
      return "hit.wav";
    case TSound::Sunk:
      return "sunk.wav";
    case TSound::Victory:
      return "victory.wav";
    case TSound::Defeat:
      return "defeat.wav";
    case TSound::Joined:
      return "joined.wav";
  }
  return nullptr;
}

std::filesystem::path TSounds::SoundFolder() {
  if (const char* folder = std::getenv("VELMORA_SOUNDS"); folder != nullptr && *folder == '/') return folder;
  // Beside the program in the build folder; under share/ once installed.
  const std::filesystem::path program = QCoreApplication::applicationDirPath().toStdString();
  std::error_code ec;
  if (std::filesystem::is_directory(program / "sounds", ec)) return program / "sounds";
  return program.parent_path() / "share" / "velmora" / "sounds";
}

bool TSounds::DesktopAllowsEventSounds() { return EventSoundsAllowed(); }

void TSounds::Run(std::stop_token stop) {
  const std::filesystem::path folder = SoundFolder();
  for (;;) {
    TSound sound;
    {
      std::unique_lock<std::mutex> lock(Lock_);
      if (!Woken_.wait(lock, stop, [this] { return !Queue_.empty(); })) break;
      sound = Queue_.front();
      Queue_.pop_front();
      Handing_ = true;
    }
    int result = CA_ERROR_DISABLED;
    if (DesktopAllowsEventSounds()) {
      // Opened on the first sound: a program that plays none never speaks
      // to the sound server.
      if (Context_ == nullptr) {
        ca_context* context = nullptr;
        if (ca_context_create(&context) == CA_SUCCESS) {
          ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Velmora", CA_PROP_APPLICATION_ID,
                                  "io.github.velmora.Velmora", CA_PROP_APPLICATION_ICON_NAME,
                                  "io.github.velmora.Velmora", nullptr);
          std::lock_guard<std::mutex> lock(Lock_);
          Context_ = context;
        }
      }
      if (Context_ != nullptr) {
        const std::uint32_t id = LastId_ + 1;
        if (const char* file = FileName(sound)) {
          const std::string path = (folder / file).string();
          result = ca_context_play(Context_, id, CA_PROP_MEDIA_FILENAME, path.c_str(), CA_PROP_EVENT_DESCRIPTION,
                                   Description(sound), CA_PROP_MEDIA_ROLE, "event", CA_PROP_CANBERRA_CACHE_CONTROL,
                                   "volatile", nullptr);
        } else {
          result = ca_context_play(Context_, id, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION,
                                   Description(sound), nullptr);
        }
        std::lock_guard<std::mutex> lock(Lock_);
        LastId_ = id;
      }
    }
    {
      std::lock_guard<std::mutex> lock(Lock_);
      Handing_ = false;
      if (result == CA_SUCCESS) {
        ++Played_;
      } else if (result != CA_ERROR_DISABLED) {
        ++Failed_;
      }
    }
    // No sound system, or no bell in the sound theme: the window system's bell.
    if (result != CA_SUCCESS && result != CA_ERROR_DISABLED && sound == TSound::Beep && qApp != nullptr)
      QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
  }
}
