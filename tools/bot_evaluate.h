// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-bot --evaluate: the shooting levels measured in memory, many games
// against fleets of one kind, on a few threads.
#pragma once

#include <cstdint>

#include "HardStrategy.h"
#include "Strategy.h"

enum class TFleetKind { Generator, Uniform };

struct TEvaluation {
  long Games = 0;
  bot::TBotLevel Level = bot::TBotLevel::Normal;
  TFleetKind Fleets = TFleetKind::Generator;
  std::uint64_t Seed = 1;
  int Threads = 1;
  bot::THardOptions Hard;  // the hard level's tuning
};

// Plays the games and prints one line,
//   mean M se E ms_per_move T games G
// (shots to sink every ship, hits included; se the standard error of the
// mean). Game i uses fleet and strategy seeds derived from the seed and i
// only, so the result does not depend on the number of threads; ms_per_move
// does. Returns 0, or 1 when a game went wrong (reported on stderr).
int Evaluate(const TEvaluation& evaluation);
