// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Sounds through libcanberra. libcanberra and GIO are loaded by the sound
// thread when the first sound is played, not when the program starts: the
// main window opens without them, and a program that plays no sound never
// loads them.
#include "Sounds.h"

// GIO before Qt: Qt's "signals" keyword would break GIO's headers. Only the
// types and names are taken from the headers; the functions come through
// dlsym.
#include <canberra.h>
#include <gio/gio.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>

#include <dlfcn.h>

#include <cstdlib>

#include "Preferences.h"

namespace {

// A function of a library opened with dlopen, or null.
template <class F>
F Symbol(void* library, const char* name) {
  return library == nullptr ? nullptr : reinterpret_cast<F>(::dlsym(library, name));
}

// libcanberra's functions, as the sound thread loaded them.
struct TCanberra {
  int (*Create)(ca_context**) = nullptr;
  int (*ChangeProps)(ca_context*, ...) = nullptr;
  int (*Play)(ca_context*, std::uint32_t, ...) = nullptr;
  int (*Playing)(ca_context*, std::uint32_t, int*) = nullptr;
  int (*Destroy)(ca_context*) = nullptr;

  bool Load() {
    void* library = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
    Create = Symbol<decltype(Create)>(library, "ca_context_create");
    ChangeProps = Symbol<decltype(ChangeProps)>(library, "ca_context_change_props");
    Play = Symbol<decltype(Play)>(library, "ca_context_play");
    Playing = Symbol<decltype(Playing)>(library, "ca_context_playing");
    Destroy = Symbol<decltype(Destroy)>(library, "ca_context_destroy");
    return Create != nullptr && ChangeProps != nullptr && Play != nullptr && Playing != nullptr && Destroy != nullptr;
  }
};

TCanberra Canberra;  // written by the sound thread before it makes a context

// Whether the desktop lets applications play event sounds. GNOME (and
// desktops that share its settings) keep the switch in GSettings; where GIO
// or the schema is not there, nothing says no.
bool EventSoundsAllowed() {
  static void* const gio = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  static void* const gobject = ::dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  static const auto source = Symbol<GSettingsSchemaSource* (*)()>(gio, "g_settings_schema_source_get_default");
  static const auto lookup = Symbol<GSettingsSchema* (*)(GSettingsSchemaSource*, const gchar*, gboolean)>(
      gio, "g_settings_schema_source_lookup");
  static const auto hasKey = Symbol<gboolean (*)(GSettingsSchema*, const gchar*)>(gio, "g_settings_schema_has_key");
  static const auto newFull = Symbol<GSettings* (*)(GSettingsSchema*, GSettingsBackend*, const gchar*)>(
      gio, "g_settings_new_full");
  static const auto getBoolean = Symbol<gboolean (*)(GSettings*, const gchar*)>(gio, "g_settings_get_boolean");
  static const auto unrefSchema = Symbol<void (*)(GSettingsSchema*)>(gio, "g_settings_schema_unref");
  static const auto unref = Symbol<void (*)(gpointer)>(gobject, "g_object_unref");
  if (source == nullptr || lookup == nullptr || hasKey == nullptr || newFull == nullptr || getBoolean == nullptr ||
      unrefSchema == nullptr || unref == nullptr)
    return true;
  GSettingsSchemaSource* schemas = source();
  if (schemas == nullptr) return true;
  GSettingsSchema* schema = lookup(schemas, "org.gnome.desktop.sound", TRUE);
  if (schema == nullptr) return true;
  bool allowed = true;
  if (hasKey(schema, "event-sounds")) {
    GSettings* settings = newFull(schema, nullptr, nullptr);
    allowed = getBoolean(settings, "event-sounds") != FALSE;
    unref(settings);
  }
  unrefSchema(schema);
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
  if (Context_ != nullptr) Canberra.Destroy(Context_);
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
  return Canberra.Playing(Context_, LastId_, &playing) == CA_SUCCESS && playing != 0;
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
    if (EventSoundsAllowed()) {
      // Opened on the first sound: a program that plays none never speaks
      // to the sound server.
      if (Context_ == nullptr && (Canberra.Create != nullptr || Canberra.Load())) {
        ca_context* context = nullptr;
        if (Canberra.Create(&context) == CA_SUCCESS) {
          Canberra.ChangeProps(context, CA_PROP_APPLICATION_NAME, "Velmora", CA_PROP_APPLICATION_ID,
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
          result = Canberra.Play(Context_, id, CA_PROP_MEDIA_FILENAME, path.c_str(), CA_PROP_EVENT_DESCRIPTION,
                                   Description(sound), CA_PROP_MEDIA_ROLE, "event", CA_PROP_CANBERRA_CACHE_CONTROL,
                                   "volatile", nullptr);
        } else {
          result = Canberra.Play(Context_, id, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION,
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
