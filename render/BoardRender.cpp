// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Board rendering: the one off-screen bitmap with its fill and dotted pen, the
// two passes that put the glyphs on it, and the single copy to the target.
#include "BoardRender.h"

#include <QBitmap>
#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>


// The bitmap and a painter that stays open on it from creation to release.
// The fill and the pen are set once here, so a drawing makes no pixmap,
// painter, pen or brush of its own.
struct TBoardBitmap {
  TBoardBitmap() : Pixmap(BoardPixels, BoardPixels) {
    Canvas.begin(&Pixmap);
    Canvas.setBrush(QBrush(QColor(0, 0, 136), Qt::SolidPattern));
    QPen pen(Qt::DotLine);
    pen.setColor(QColor(0, 136, 0));
    pen.setWidth(1);
    Canvas.setPen(pen);
  }

  QPixmap Pixmap;
  QPainter Canvas;  // declared after Pixmap: it ends before the pixmap goes
};

TBoardBitmap* BoardBitmap = nullptr;

namespace {

constexpr int NoGlyph = -1;
constexpr int HiddenGlyph = 0;  // unexplored water or a hidden ship
constexpr int ShipGlyph = 1;
constexpr int HitGlyph = 2;
constexpr int KnownGlyph = 3;   // a known cell without a hit ship

// Which board is composed, and how much of the opponent's is shown.
enum class TView {
  Own,
  Enemy,
  EnemyRevealed,  // the game is over: the ships never hit show as they stand
};

// First pass: what a cell shows before the opened marks go on top. A byte
// outside 0..2 counts as water.
int FirstPassGlyph(TView view, TShipBlokState cell, bool opened) {
  const bool enemy = view != TView::Own;
  switch (cell) {
    case sbsYes:
      // A revealed ship looks like an own ship: the bead reads at once as
      // "afloat", beside the hidden tiles and the hit beads around it.
      return view == TView::Enemy ? HiddenGlyph : ShipGlyph;
    case sbsDead:
      return HitGlyph;
    default:
      return (enemy && !opened) ? HiddenGlyph : NoGlyph;
  }
}

void Glyph(QPainter& canvas, const TImageList& glyphs, int index, int x, int y) {
  canvas.drawPixmap(CellToPixel(x), CellToPixel(y), glyphs[static_cast<std::size_t>(index)]);
}

// Composes one board on the bitmap. The caller holds the board's lock.
void Compose(QPainter& canvas, const TImageList& glyphs, const TGameMap& board, TView view) {
  canvas.fillRect(0, 0, BoardPixels, BoardPixels, canvas.brush());
  // Nine horizontal, then nine vertical dotted lines; none on the outer edges.
  for (int k = 1; k < BoardSize; ++k) canvas.drawLine(0, k * CellPixels, BoardPixels, k * CellPixels);
  for (int k = 1; k < BoardSize; ++k) canvas.drawLine(k * CellPixels, 0, k * CellPixels, BoardPixels);

  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      const int glyph = FirstPassGlyph(view, board.Cell(x, y), board.Opened[x][y]);
      if (glyph != NoGlyph) Glyph(canvas, glyphs, glyph, x, y);
    }
  }
  // Second pass: every known cell without a hit ship gets the dot. Only the
  // board cells 1..10 are read; the border of Opened never shows.
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      if (board.Opened[x][y] && board.Cell(x, y) != sbsDead) Glyph(canvas, glyphs, KnownGlyph, x, y);
    }
  }
}

void DrawMap(QPainter& target, const TImageList& glyphs, const TGameMap& board, std::mutex& boardLock,
             TView view) {
  if (!BoardBitmap) return;  // nothing to compose on before CreateBoardBitmap
  {
    std::lock_guard<std::mutex> lock(boardLock);
    Compose(BoardBitmap->Canvas, glyphs, board, view);
  }
  // The finished picture goes out in one opaque copy, with the boards free again.
  target.drawPixmap(0, 0, BoardBitmap->Pixmap);
}

}  // namespace

TImageList LoadGlyphs() {
  TImageList glyphs;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    QPixmap glyph(QStringLiteral(":/glyphs/glyph%1.png").arg(i));
    if (!glyph.isNull()) {
      // Exactly the colour of the bottom-left pixel is transparent; every other
      // pixel is copied as it is.
      const QColor transparent = glyph.toImage().pixelColor(0, glyph.height() - 1);
      glyph.setMask(glyph.createMaskFromColor(transparent, Qt::MaskInColor));
    }
    glyphs[i] = glyph;
  }
  return glyphs;
}

void TBoardBitmapFree::operator()(TBoardBitmap* bitmap) const {
  // A newer bitmap stays the one drawn on.
  if (BoardBitmap == bitmap) BoardBitmap = nullptr;
  delete bitmap;
}

TBoardBitmapOwner CreateBoardBitmap() {
  TBoardBitmapOwner bitmap(new TBoardBitmap());
  BoardBitmap = bitmap.get();
  return bitmap;
}

void FreeBoardBitmap(TBoardBitmapOwner& bitmap) { bitmap.reset(); }

bool BoardBitmapExists() { return BoardBitmap != nullptr; }

void DrawOwnMap(QPainter& target, const TImageList& glyphs, const TGameMap& board, std::mutex& boardLock) {
  DrawMap(target, glyphs, board, boardLock, TView::Own);
}

void DrawEnemyMap(QPainter& target, const TImageList& glyphs, const TGameMap& board, std::mutex& boardLock) {
  DrawMap(target, glyphs, board, boardLock, TView::Enemy);
}

void DrawRevealedEnemyMap(QPainter& target, const TImageList& glyphs, const TGameMap& board,
                          std::mutex& boardLock) {
  DrawMap(target, glyphs, board, boardLock, TView::EnemyRevealed);
}

// trunc(X * 10 / 250) + 1. Integer division truncates towards zero just as the
// real division does; 64 bits keep X * 10 from overflowing.
int PixelToCell(int pixel) {
  return static_cast<int>(static_cast<std::int64_t>(pixel) * BoardSize / BoardPixels) + 1;
}

int CellToPixel(int cell) { return (cell - 1) * CellPixels; }
