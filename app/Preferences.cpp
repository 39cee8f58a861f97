// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The XDG settings and the results against the computer.
#include "Preferences.h"

#include <QSettings>

#include "Settings.h"

namespace prefs {

namespace {

// Indexed by level number, and also the group names in the results file: changing or reordering
// them detaches counts already stored.
const char* const LevelKeys[Levels] = {"easy", "normal", "hard"};

QString PathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A count read back: a number from 0 up, anything else 0.
int Count(const QSettings& file, const QString& key) {
  bool ok = false;
  const int value = file.value(key).toInt(&ok);
  return ok && value > 0 ? value : 0;
}

// Not a mere test: it makes the folders for the path, so it runs before each write and not on
// reads.
bool Writable(const std::filesystem::path& path) { return !path.empty() && MakePrivateFolders(path).empty(); }

}  // namespace

std::filesystem::path ConfigFile() {
  const std::filesystem::path folder = UserFolder("XDG_CONFIG_HOME", ".config");
  // An empty folder is passed on as an empty path; joining it would give the relative path
  // "velmora.conf", a file in the working folder.
  return folder.empty() ? folder : folder / "velmora.conf";
}

std::filesystem::path ResultsFile() {
  const std::filesystem::path folder = UserFolder("XDG_DATA_HOME", ".local/share");
  return folder.empty() ? folder : folder / "results.ini";
}

namespace {

QVariant ReadConfig(const QString& key, const QVariant& fallback) {
  if (ConfigFile().empty()) return fallback;
  const QSettings file(PathText(ConfigFile()), QSettings::IniFormat);
  return file.value(key, fallback);
}

void WriteConfig(const QString& key, const QVariant& value) {
  if (!Writable(ConfigFile())) return;
  QSettings file(PathText(ConfigFile()), QSettings::IniFormat);
  file.setValue(key, value);
  file.sync();
}

}  // namespace

// An INI file hands values back as text; toBool takes "false", "0" and empty text as off and other
// text as on.
bool SoundOn() { return ReadConfig(QStringLiteral("sound/on"), true).toBool(); }

void SetSoundOn(bool on) { WriteConfig(QStringLiteral("sound/on"), on); }

bool FairOnly() { return ReadConfig(QStringLiteral("play/fairOnly"), false).toBool(); }

void SetFairOnly(bool on) { WriteConfig(QStringLiteral("play/fairOnly"), on); }

QString ComputerGameName() { return ReadConfig(QStringLiteral("computer/name"), QString()).toString(); }

void SetComputerGameName(const QString& name) { WriteConfig(QStringLiteral("computer/name"), name); }

TResults LoadResults() {
  TResults results{};
  if (ResultsFile().empty()) return results;
  const QSettings file(PathText(ResultsFile()), QSettings::IniFormat);
  for (int level = 0; level < Levels; ++level) {
    const QString group = QString::fromLatin1(LevelKeys[level]) + QLatin1Char('/');
    TLevelResults& r = results[static_cast<std::size_t>(level)];
    r.Played = Count(file, group + QStringLiteral("played"));
    // Keeps wins within games played: a file with played=3 and won=5 loads as 3 wins.
    r.Won = std::min(Count(file, group + QStringLiteral("won")), r.Played);
    // Depends on the corrected win count, so a best score without a win is dropped.
    r.BestWinShots = r.Won > 0 ? Count(file, group + QStringLiteral("best")) : 0;
  }
  return results;
}

bool RecordResult(int level, bool won, int shots) {
  // The level is checked first, so a bad one neither indexes the array nor creates folders.
  if (level < 0 || level >= Levels || !Writable(ResultsFile())) return false;
  TResults results = LoadResults();
  TLevelResults& r = results[static_cast<std::size_t>(level)];
  ++r.Played;
  if (won) {
    ++r.Won;
    // Zero means no best yet, and no count is below it, so the first win needs its own test. After
    // that a best of 40 falls to 35 but stays at 40 for a win in 42.
    if (shots > 0 && (r.BestWinShots == 0 || shots < r.BestWinShots)) r.BestWinShots = shots;
  }
  QSettings file(PathText(ResultsFile()), QSettings::IniFormat);
  const QString group = QString::fromLatin1(LevelKeys[level]) + QLatin1Char('/');
  file.setValue(group + QStringLiteral("played"), r.Played);
  file.setValue(group + QStringLiteral("won"), r.Won);
  file.setValue(group + QStringLiteral("best"), r.BestWinShots);
  // Writes now, so that the status read next reflects the write itself.
  file.sync();
  return file.status() == QSettings::NoError;
}

}  // namespace prefs
