// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Generates one random fleet and prints it as a 10 x 10 grid: '#' a ship
// cell, '.' water. Rows top to bottom, columns left to right.
#include <cstdio>
#include <cstdlib>

#include "Fleet.h"

int main(int argc, char** argv) {
  TGameMap map{};
  if (argc > 1)
    GenerateFleet(map, std::strtoull(argv[1], nullptr, 10));
  else
    GenerateFleet(map);
  std::puts("   A B C D E F G H I J");
  for (int y = 1; y <= BoardSize; ++y) {
    std::printf("%2d", y);
    for (int x = 1; x <= BoardSize; ++x) std::printf(" %c", map.Cell(x, y) == sbsYes ? '#' : '.');
    std::puts("");
  }
  return 0;
}
