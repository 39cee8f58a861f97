// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a headless player's script.
#include "PlayerScript.h"

#include <algorithm>
#include <sstream>

#include "Cp1251.h"

namespace players {

namespace {

// The stream splits at whitespace, so blanks before the command and extra words after its
// arguments are ignored.
TScriptStep ParseStep(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  TScriptStep step;
  if (command == "start") {
    step.Kind = TScriptStep::TKind::Start;
  } else if (command == "auto") {
    step.Kind = TScriptStep::TKind::Auto;
  } else if (command == "fire") {
    step.Kind = TScriptStep::TKind::Fire;
    in >> step.X >> step.Y;  // a shot off the board is refused when fired, not here
  } else if (command == "chat") {
    step.Kind = TScriptStep::TKind::Chat;
    std::string text;
    // std::ws drops the blanks after the command, while spaces inside the text and at its end
    // stay. A bare "chat" leaves the text empty.
    std::getline(in >> std::ws, text);
    step.Text = Utf8ToCp1251(text);
  } else if (command == "sleep") {
    step.Kind = TScriptStep::TKind::Sleep;
    int ms = 0;
    in >> ms;
    // A missing or negative number gives no pause: "sleep -5" becomes 0 ms.
    step.Pause = std::chrono::milliseconds(std::max(ms, 0));
  } else if (command == "exit") {
    step.Kind = TScriptStep::TKind::Exit;
  } else {
    // Kind keeps its default, Unknown.
    step.Text = line;
  }
  return step;
}

}  // namespace

TScript ReadScript(std::istream& in) {
  TScript script;
  std::string line;
  while (std::getline(in, line)) {
    // The CR goes first, so that a blank CR LF line counts as empty below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    script.push_back(ParseStep(line));
  }
  return script;
}

}  // namespace players
