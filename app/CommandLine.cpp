// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the program's command-line options.
#include "CommandLine.h"

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine result;
  for (const std::string& argument : arguments) {
    if (argument == "--menu") {
      result.Menu = true;
    } else if (argument == "-h" || argument == "--help") {
      result.Help = true;
    } else if (result.Unknown.empty()) {
      // Also a lone word: the program takes no file names or addresses.
      result.Unknown = argument.empty() ? std::string("''") : argument;
    }
  }
  return result;
}

std::string UsageText(const std::string& program) {
  return "usage: " + program +
         " [--menu]\n"
         "\n"
         "Velmora, a sea battle for two over the local network.\n"
         "\n"
         "  --menu      started from the desktop menu: the settings file is\n"
         "              $XDG_CONFIG_HOME/velmora/ini.txt (by default\n"
         "              ~/.config/velmora/ini.txt) instead of ini.txt in the\n"
         "              working folder\n"
         "  -h, --help  show this text and end\n"
         "\n"
         "Qt's own options, such as -platform or -style, are accepted too.\n";
}
