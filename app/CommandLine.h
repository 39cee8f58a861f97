// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own command-line options, read after Qt has taken its own
// (-platform, -style, ...), and the usage text.
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
  bool Menu = false;    // --menu: started from the desktop menu
  bool Help = false;    // -h, --help
  std::string Unknown;  // the first argument not understood; empty when none
};

// Reads the arguments after the program's name. Every argument is looked at,
// so a --help after a wrong one still counts.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text; `program` is the name the program was started by.
std::string UsageText(const std::string& program);
