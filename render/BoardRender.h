// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Board rendering: one board as a 250 x 250 picture, composed on one
// off-screen bitmap and copied to the target in one step.
//
// Qt paints only inside paint events, so the game window's paint areas call
// DrawOwnMap / DrawEnemyMap from their paintEvent with a painter on
// themselves; a handler that "draws a board" asks the paint area to repaint.
//
// The bitmap has as many pixels as the target has device pixels: 250 x 250
// on an ordinary screen, 500 x 500 at twice the scale, where the grid stays
// one device pixel thin and the glyphs are scaled smoothly once, so a board
// is as sharp as the text beside it.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "FleetEdit.h"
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

// What the game window lays over a board while the player works on it. The
// empty overlay draws nothing: the board is exactly its plain picture.
struct TBoardOverlay {
  // The cell cursor of a board that has the keyboard focus; 0 for none.
  int CursorX = 0;
  int CursorY = 0;
  // A ship being moved by hand: where it stands now (drawn faint) and where
  // it would land (drawn clear and outlined when it may stand there, red and
  // hatched when it may not). Cells off the board are left out.
  std::optional<TShip> Lifted;
  std::optional<TShip> Landing;
  bool LandingAccepted = false;
};

// Compose `board` (read under `boardLock`, released before the copy) and copy
// the result, opaque and unscaled, to `target` at (0, 0). UI thread only.
// Before CreateBoardBitmap (or after FreeBoardBitmap) they draw nothing.
void DrawOwnMap(QPainter& target, const TImageList& glyphs, const TGameMap& board, std::mutex& boardLock,
                const TBoardOverlay& overlay = {});
void DrawEnemyMap(QPainter& target, const TImageList& glyphs, const TGameMap& board, std::mutex& boardLock,
                  const TBoardOverlay& overlay = {});
// The opponent's board once the game is over: as DrawEnemyMap, except that
// the ship cells never hit show the own-ship bead (glyph 1) instead of the
// hidden tile, so the whole fleet can be read off the board.
void DrawRevealedEnemyMap(QPainter& target, const TImageList& glyphs, const TGameMap& board,
                          std::mutex& boardLock, const TBoardOverlay& overlay = {});

// Pixels to cells: column = trunc(X * 10 / 250) + 1, the same for rows. For
// 0..249 that is X div 25 + 1. Cells to pixels: the cell's left (or top) edge.
int PixelToCell(int pixel);
int CellToPixel(int cell);
