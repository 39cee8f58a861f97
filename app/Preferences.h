// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the program remembers beside "ini.txt", in the XDG folders: the sound
// switch, «Только честная игра» and the name last used against the computer
// ($XDG_CONFIG_HOME/velmora/velmora.conf), and the results against the
// computer by level ($XDG_DATA_HOME/velmora/results.ini). A file that is
// missing, unreadable or garbled gives the defaults; nothing here ever
// touches "ini.txt".
#pragma once

#include <QString>

#include <array>
#include <filesystem>

namespace prefs {

std::filesystem::path ConfigFile();
std::filesystem::path ResultsFile();

// The «Звук» switch; on unless switched off.
bool SoundOn();
void SetSoundOn(bool on);

// «Только честная игра»: only a fair game may start; off unless switched on.
bool FairOnly();
void SetFairOnly(bool on);

// The name typed for the last game against the computer; empty when none.
QString ComputerGameName();
void SetComputerGameName(const QString& name);

// One level's results against the computer.
struct TLevelResults {
  int Played = 0;
  int Won = 0;
  int BestWinShots = 0;  // fewest shots of a win; 0 before the first win
};
inline constexpr int Levels = 3;  // easy, normal, hard
using TResults = std::array<TLevelResults, Levels>;

TResults LoadResults();
// Counts one game of `level` (0..2) that ended: won or lost, and the
// player's shots. False when the file could not be written.
bool RecordResult(int level, bool won, int shots);

}  // namespace prefs
