// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A game with sound, played into the sound server that sound_sink.sh starts
// (a PulseAudio server with a null sink, recorded from its monitor). Runs
// only there: elsewhere it is skipped. The switch is as VELMORA_SOUND_ON
// says; the time of each shot is written to VELMORA_SHOT_TIMES (wall-clock
// milliseconds, one per line), so the script can look for the sound at each.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "AppTestKit.h"
#include "PrepareGame.h"
#include "Sounds.h"

namespace {

using namespace apptest;

using SoundSink = AppTest;

TEST_F(SoundSink, AGameIsHeardAtEveryShot) {
  const char* times = std::getenv("VELMORA_SHOT_TIMES");
  if (times == nullptr || std::getenv("PULSE_SERVER") == nullptr) GTEST_SKIP() << "run by sound_sink.sh";
  const bool on = std::string(std::getenv("VELMORA_SOUND_ON") ? std::getenv("VELMORA_SOUND_ON") : "1") == "1";
  std::ofstream marks(times);
  TSounds sounds;
  FormPrepareGame->SetSounds(&sounds);
  // The switch as the player finds it, set through the window.
  if (FormPrepareGame->SoundBox->isChecked() != on) FormPrepareGame->SoundBox->click();
  ASSERT_EQ(sounds.Enabled(), on);

  const auto mark = [&] {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    marks << std::chrono::duration_cast<std::chrono::milliseconds>(now).count() << '\n' << std::flush;
  };
  // Each shot's sounds have ended, and a quarter of a second of silence
  // passed, before the next shot, so each is heard apart.
  const auto quiet = [&] {
    auto silentSince = std::chrono::steady_clock::now();
    return WaitFor(
        [&] {
          const auto now = std::chrono::steady_clock::now();
          if (sounds.Busy()) silentSince = now;
          return now - silentSince >= std::chrono::milliseconds(250);
        },
        std::chrono::seconds(10));
  };

  TPeer peer;
  HostAndJoin(peer);
  StartGame(peer, true);
  ASSERT_TRUE(quiet());
  // The player: a hit, then a miss, so the turn passes.
  mark();
  ClickEnemyCell(1, 1);
  ASSERT_TRUE(WaitFor([] { return FormPrepareGame->Report().Player().Shots == 1; }));
  ASSERT_TRUE(quiet());
  mark();
  ClickEnemyCell(10, 10);
  ASSERT_TRUE(WaitFor([] { return FormPrepareGame->Report().Player().Shots == 2; }));
  ASSERT_TRUE(quiet());
  // The opponent: a miss somewhere the own fleet is not.
  const TCells own = OwnCells();
  int x = 1, y = 1;
  while (own[static_cast<std::size_t>((x - 1) * 10 + (y - 1))] != 0) {
    if (++x > 10) {
      x = 1;
      ++y;
    }
  }
  ASSERT_EQ(peer.ReadText(), "BOMB");
  ASSERT_TRUE(peer.Read());
  ASSERT_EQ(peer.ReadText(), "BOMB");
  ASSERT_TRUE(peer.Read());
  mark();
  ASSERT_TRUE(peer.SendBomb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)));
  ASSERT_TRUE(WaitFor([] { return FormPrepareGame->Report().Opponent().Shots == 1; }));
  ASSERT_TRUE(quiet());
  if (on) {
    EXPECT_GE(sounds.Played(), 5) << "two shots and three results at least";
    EXPECT_EQ(sounds.Failed(), 0);
  } else {
    EXPECT_EQ(sounds.Played(), 0);
  }
  FormPrepareGame->SetSounds(nullptr);
}

}  // namespace
