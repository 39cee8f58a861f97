// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The computer player's settings of the headless player's loop.
#include "ComputerPlayer.h"

#include "BotRandom.h"
#include "Texts.h"

namespace players {

// Seed_ is declared before Loop_, so the seed is settled before LoopOptions, static because no
// loop exists yet, passes it on.
TComputerPlayer::TComputerPlayer(const TComputerOptions& options)
    : Seed_(options.Seed ? *options.Seed : bot::FreshSeed()), Loop_(LoopOptions(options, Seed_), options.Observer) {}

TPlayerOptions TComputerPlayer::LoopOptions(const TComputerOptions& options, std::uint64_t seed) {
  TPlayerOptions loop;
  loop.Name = Texts::ComputerName();
  loop.Level = options.Level;
  loop.ShotSeed = seed;
  loop.FleetSeed = seed;
  loop.AutoFire = true;
  loop.StartDelay = options.StartDelay;
  loop.PaceMin = options.PaceMin;
  loop.PaceMax = options.PaceMax;
  if (options.Greet) loop.Greeting.push_back(Texts::ComputerGreeting());
  loop.LeaveWhenWon = options.LeaveAtEnd;
  loop.LeaveWhenLost = options.LeaveAtEnd;
  loop.Rounds = options.Rounds;
  loop.FairPlay = options.FairPlay;
  loop.FairOnly = options.FairOnly;
  // AfterTheGame looks at AcceptAgain before the leaving options, so if both were set, an
  // opponent's offer would hold it in the game.
  loop.AcceptAgain = !options.LeaveAtEnd;
  loop.AgainDelay = options.StartDelay;
  return loop;
}

bool TComputerPlayer::Join(const std::string& address, std::uint16_t port) {
  if (!Loop_.Join(address, port)) return false;
  // Play starts the thread, once per object. After a failed Join none runs, so Finished stays
  // false until Stop.
  Loop_.Play();
  return true;
}

bool TComputerPlayer::Host(std::uint32_t port) {
  if (!Loop_.Host(port)) return false;
  // No opponent is needed yet: the loop waits for JoinerNamed before it greets or presses Start.
  Loop_.Play();
  return true;
}

}  // namespace players
