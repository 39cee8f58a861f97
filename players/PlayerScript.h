// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A headless player's script: the steps it takes first, in order, before it
// plays by itself. One command a line:
//   start          Start (a fleet of the player's seed goes out)
//   auto           from now on, fire by itself whenever it may
//   fire X Y       fire at (X, Y) once it may fire
//   chat TEXT      a chat line
//   sleep MS       do nothing for MS milliseconds
//   exit           leave the game (as Cancel does)
// Empty lines and lines starting with '#' are skipped.
#pragma once

#include <chrono>
#include <deque>
#include <istream>
#include <string>

namespace players {

struct TScriptStep {
  enum class TKind { Start, Auto, Fire, Chat, Sleep, Exit, Unknown };
  TKind Kind = TKind::Unknown;
  int X = 0;  // Fire: the cell as written (0 where a number is missing)
  int Y = 0;
  std::chrono::milliseconds Pause{0};  // Sleep
  // Chat: the line in Windows-1251. Unknown: the line as written, so that it
  // can be reported when the player reaches it.
  std::string Text;
};

using TScript = std::deque<TScriptStep>;

// Reads a script written in UTF-8 (LF or CR LF line ends). A stream that
// cannot be read is an empty script.
TScript ReadScript(std::istream& in);

}  // namespace players
