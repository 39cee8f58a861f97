// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Board rendering speed: one DrawOwnMap or DrawEnemyMap call, the way a paint
// event makes it (a painter begun on a 250 x 250 pixmap, the board drawn, the
// painter ended), offscreen. Boards: empty, a game in progress, and every
// cell covered.
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <mutex>

#include "BoardRender.h"
#include "Fleet.h"

namespace {

std::mutex BoardLock;  // as a session's MapLock

TImageList* Glyphs = nullptr;

enum TBoardKind { Empty, InProgress, Full };

// A fixed fleet with a third of the cells fired at.
TGameMap MakeBoard(TBoardKind kind) {
  TGameMap board{};
  if (kind == Empty) return board;
  {
    board = TGameMap{};
    GenerateFleet(board, 7);
  }
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      const bool fired = kind == Full || (x * 7 + y * 3) % 3 == 0;
      if (!fired) continue;
      board.Opened[x][y] = true;
      if (board.Cell(x, y) == sbsYes) board.Cell(x, y) = sbsDead;
    }
  }
  if (kind == Full) {  // every cell carries a glyph on both boards, ships intact half the time
    for (int x = 1; x <= BoardSize; ++x)
      for (int y = 1; y <= BoardSize; ++y)
        if (board.Cell(x, y) == sbsDead && (x + y) % 2 == 0) {
          board.Cell(x, y) = sbsYes;
          board.Opened[x][y] = false;
        }
  }
  return board;
}

void Draw(benchmark::State& state, bool enemy) {
  const TGameMap board = MakeBoard(static_cast<TBoardKind>(state.range(0)));
  QPixmap target(BoardPixels, BoardPixels);
  for (auto _ : state) {
    QPainter painter(&target);
    if (enemy)
      DrawEnemyMap(painter, *Glyphs, board, BoardLock);
    else
      DrawOwnMap(painter, *Glyphs, board, BoardLock);
    painter.end();
    benchmark::ClobberMemory();
  }
}

void BM_DrawOwnMap(benchmark::State& state) { Draw(state, false); }
void BM_DrawEnemyMap(benchmark::State& state) { Draw(state, true); }

// The drawing alone, onto a painter kept open (no painter set-up in the loop).
void BM_DrawOwnMapOpenPainter(benchmark::State& state) {
  const TGameMap board = MakeBoard(static_cast<TBoardKind>(state.range(0)));
  QPixmap target(BoardPixels, BoardPixels);
  QPainter painter(&target);
  for (auto _ : state) {
    DrawOwnMap(painter, *Glyphs, board, BoardLock);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_DrawOwnMap)->Arg(Empty)->Arg(InProgress)->Arg(Full)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawEnemyMap)->Arg(Empty)->Arg(InProgress)->Arg(Full)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawOwnMapOpenPainter)->Arg(InProgress)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  TBoardBitmapOwner bitmap = CreateBoardBitmap();
  TImageList glyphs = LoadGlyphs();
  Glyphs = &glyphs;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeBoardBitmap(bitmap);
  return 0;
}
