// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a headless player's script: every command, and what is not one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Cp1251.h"
#include "PlayerScript.h"

namespace {

using players::TScriptStep;
using TKind = TScriptStep::TKind;

TEST(PlayerScript, EveryCommandAndWhatIsNotOne) {
  std::istringstream in(
      "# a comment line\r\n"
      "chat готов к бою\r\n"
      "\r\n"
      "start\n"
      "fire 3 7\n"
      "fire 4\n"
      "fire x y\n"
      "sleep 250\n"
      "sleep -5\n"
      "auto\n"
      "exit\n"
      "launch 1 1\n"
      "   \n"
      "chat\n");
  const players::TScript script = players::ReadScript(in);
  struct TCase {
    TKind kind;
    int x, y, pause;
    std::string text;
  };
  const TCase want[] = {
      {TKind::Chat, 0, 0, 0, Utf8ToCp1251("готов к бою")},  // Windows-1251, without the line end
      {TKind::Start, 0, 0, 0, ""},
      {TKind::Fire, 3, 7, 0, ""},
      {TKind::Fire, 4, 0, 0, ""},  // a missing number is 0: the shot is refused when fired
      {TKind::Fire, 0, 0, 0, ""},
      {TKind::Sleep, 0, 0, 250, ""},
      {TKind::Sleep, 0, 0, 0, ""},
      {TKind::Auto, 0, 0, 0, ""},
      {TKind::Exit, 0, 0, 0, ""},
      {TKind::Unknown, 0, 0, 0, "launch 1 1"},  // kept as written, reported when reached
      {TKind::Unknown, 0, 0, 0, "   "},
      {TKind::Chat, 0, 0, 0, ""},
  };
  ASSERT_EQ(script.size(), std::size(want));
  for (std::size_t i = 0; i < script.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(script[i].Kind, want[i].kind);
    EXPECT_EQ(script[i].X, want[i].x);
    EXPECT_EQ(script[i].Y, want[i].y);
    EXPECT_EQ(script[i].Pause.count(), want[i].pause);
    EXPECT_EQ(script[i].Text, want[i].text);
  }
}

TEST(PlayerScript, AStreamThatCannotBeReadIsAnEmptyScript) {
  std::ifstream missing("/nonexistent/velmora/script");
  EXPECT_TRUE(players::ReadScript(missing).empty());
}

}  // namespace
