// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Board rendering: one board as a 250 x 250 picture, composed on one
// off-screen bitmap and copied to the target in one step.
//
// Qt paints only inside paint events, so the game window's paint areas call
// DrawOwnMap / DrawEnemyMap from their paintEvent with a painter on
// themselves; a handler that "draws a board" asks the paint area to repaint.
#pragma once

#include <array>
#include <memory>
#include <mutex>

#include "GameTypes.h"

class QPainter;
class QPixmap;

inline constexpr int CellPixels = 25;
inline constexpr int BoardPixels = CellPixels * BoardSize;  // 250

// The four 25 x 25 board glyphs, index 0..3, each masked by the colour of its
// bottom-left pixel (the game window's image list).
using TImageList = std::array<QPixmap, 4>;

// Loads the glyphs from the compiled-in resources (:/glyphs/glyph0.png ...).
TImageList LoadGlyphs();

// The off-screen bitmap, with its dark-blue fill and dotted dark-green pen.
// Whoever creates it owns it (the program, from the main window's creation
// to its destruction; a test; a benchmark) and frees it; while it lives, the
// drawing operations below compose on it.
struct TBoardBitmap;
struct TBoardBitmapFree {
  void operator()(TBoardBitmap* bitmap) const;
};
using TBoardBitmapOwner = std::unique_ptr<TBoardBitmap, TBoardBitmapFree>;

[[nodiscard]] TBoardBitmapOwner CreateBoardBitmap();
void FreeBoardBitmap(TBoardBitmapOwner& bitmap);

// The bitmap the drawing composes on: a non-owning alias of the one created
// last, null when it has been freed (or none was made).
extern TBoardBitmap* BoardBitmap;
bool BoardBitmapExists();

// Compose `board` (read under `boardLock`, released before the copy) and copy
// the result, opaque and unscaled, to `target` at (0, 0). UI thread only.
// Before CreateBoardBitmap (or after FreeBoardBitmap) they draw nothing.
void DrawOwnMap(QPainter& target, const TImageList& glyphs, const TGameMap& board, std::mutex& boardLock);
void DrawEnemyMap(QPainter& target, const TImageList& glyphs, const TGameMap& board, std::mutex& boardLock);
// The opponent's board once the game is over: as DrawEnemyMap, except that
// the ship cells never hit show the own-ship bead (glyph 1) instead of the
// hidden tile, so the whole fleet can be read off the board.
void DrawRevealedEnemyMap(QPainter& target, const TImageList& glyphs, const TGameMap& board,
                          std::mutex& boardLock);

// Pixels to cells: column = trunc(X * 10 / 250) + 1, the same for rows. For
// 0..249 that is X div 25 + 1. Cells to pixels: the cell's left (or top) edge.
int PixelToCell(int pixel);
int CellToPixel(int cell);
