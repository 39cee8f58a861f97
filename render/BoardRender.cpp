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
#include <QPaintDevice>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>


// The bitmap and a painter that stays open on it from creation to release.
// The fill and the pen are set once here, so a drawing makes no pixmap,
// painter, pen or brush of its own. The bitmap follows the target's device
// pixel ratio: it is made again only when that ratio changes (a window moved
// to another screen), and with it the glyphs at that ratio.
struct TBoardBitmap {
  TBoardBitmap() { Open(1.0); }

  void Open(qreal ratio) {
    if (Canvas.isActive()) Canvas.end();
    Ratio = ratio;
    const int side = static_cast<int>(std::ceil(BoardPixels * ratio));
    Pixmap = QPixmap(side, side);
    Pixmap.setDevicePixelRatio(ratio);
    Canvas.begin(&Pixmap);
    Canvas.setBrush(QBrush(QColor(0, 0, 136), Qt::SolidPattern));
    QPen pen(Qt::DotLine);
    pen.setColor(QColor(0, 136, 0));
    pen.setWidth(1);
    // One device pixel at any scale: at 1x the very line it always was, at
    // 2x a hairline as sharp as the text beside the board.
    pen.setCosmetic(true);
    Canvas.setPen(pen);
    // Glyphs scaled up are smoothed; at 1x nothing is scaled.
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, ratio != 1.0);
    for (QPixmap& glyph : Scaled) glyph = QPixmap();
    ScaledFrom.fill(0);
  }

  // The glyphs to draw with: `glyphs` themselves at 1x, else copies scaled
  // smoothly to this ratio, made once per glyph set.
  const TImageList& GlyphsFor(const TImageList& glyphs) {
    if (Ratio == 1.0) return glyphs;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      if (ScaledFrom[i] == glyphs[i].cacheKey() && !Scaled[i].isNull()) continue;
      ScaledFrom[i] = glyphs[i].cacheKey();
      if (glyphs[i].isNull()) {
        Scaled[i] = QPixmap();
        continue;
      }
      const QSizeF logical = glyphs[i].deviceIndependentSize();
      const QSize device(static_cast<int>(std::ceil(logical.width() * Ratio)),
                         static_cast<int>(std::ceil(logical.height() * Ratio)));
      Scaled[i] = glyphs[i].scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      Scaled[i].setDevicePixelRatio(Ratio);
    }
    return Scaled;
  }

  qreal Ratio = 1.0;
  QPixmap Pixmap;
  QPainter Canvas;  // declared after Pixmap: it ends before the pixmap goes
  TImageList Scaled;
  std::array<qint64, 4> ScaledFrom{};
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

// The ship's cells on the board, as one rectangle in pixels.
QRect ShipRect(const TShip& ship) {
  const int x1 = std::clamp(ship.CellX(0), 1, BoardSize), y1 = std::clamp(ship.CellY(0), 1, BoardSize);
  const int x2 = std::clamp(ship.CellX(ship.Length - 1), 1, BoardSize);
  const int y2 = std::clamp(ship.CellY(ship.Length - 1), 1, BoardSize);
  return QRect(QPoint(CellToPixel(x1), CellToPixel(y1)), QPoint(CellToPixel(x2) + CellPixels - 1, CellToPixel(y2) + CellPixels - 1));
}

bool ShipOnBoardAtAll(const TShip& ship) {
  for (int k = 0; k < ship.Length; ++k)
    if (OnBoard(ship.CellX(k), ship.CellY(k))) return true;
  return false;
}

// A frame of `width` pixels just inside `rect`.
void Frame(QPainter& canvas, const QRect& rect, const QColor& colour, int width) {
  for (int i = 0; i < width; ++i) {
    const QRect r = rect.adjusted(i, i, -i, -i);
    canvas.fillRect(r.left(), r.top(), r.width(), 1, colour);
    canvas.fillRect(r.left(), r.bottom(), r.width(), 1, colour);
    canvas.fillRect(r.left(), r.top(), 1, r.height(), colour);
    canvas.fillRect(r.right(), r.top(), 1, r.height(), colour);
  }
}

// The ship being moved, where it would land; and the cell cursor on top.
void ComposeOverlay(QPainter& canvas, const TImageList& glyphs, const TBoardOverlay& overlay) {
  if (overlay.Landing && ShipOnBoardAtAll(*overlay.Landing)) {
    const TShip& ship = *overlay.Landing;
    canvas.setOpacity(overlay.LandingAccepted ? 1.0 : 0.55);
    for (int k = 0; k < ship.Length; ++k)
      if (OnBoard(ship.CellX(k), ship.CellY(k))) Glyph(canvas, glyphs, ShipGlyph, ship.CellX(k), ship.CellY(k));
    canvas.setOpacity(1.0);
    const QRect rect = ShipRect(ship);
    if (overlay.LandingAccepted) {
      Frame(canvas, rect, QColor(170, 255, 170), 2);
    } else {
      // Refused: tinted red and hatched, so it reads without colour too.
      canvas.fillRect(rect, QColor(255, 40, 40, 90));
      canvas.fillRect(rect, QBrush(QColor(255, 60, 60), Qt::BDiagPattern));
      Frame(canvas, rect, QColor(255, 50, 50), 2);
    }
  }
  if (OnBoard(overlay.CursorX, overlay.CursorY)) {
    const QRect cell(CellToPixel(overlay.CursorX), CellToPixel(overlay.CursorY), CellPixels, CellPixels);
    Frame(canvas, cell, QColor(0, 0, 0), 1);
    Frame(canvas, cell.adjusted(1, 1, -1, -1), QColor(255, 214, 0), 2);
  }
}

// Composes one board on the bitmap. The caller holds the board's lock.
void Compose(QPainter& canvas, const TImageList& glyphs, const TGameMap& board, TView view,
             const TBoardOverlay& overlay) {
  canvas.fillRect(0, 0, BoardPixels, BoardPixels, canvas.brush());
  // Nine horizontal, then nine vertical dotted lines; none on the outer edges.
  for (int k = 1; k < BoardSize; ++k) canvas.drawLine(0, k * CellPixels, BoardPixels, k * CellPixels);
  for (int k = 1; k < BoardSize; ++k) canvas.drawLine(k * CellPixels, 0, k * CellPixels, BoardPixels);

  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      const int glyph = FirstPassGlyph(view, board.Cell(x, y), board.Opened[x][y]);
      if (glyph == NoGlyph) continue;
      // The ship being moved shows faintly where it stands until it lands.
      const bool lifted = overlay.Lifted && overlay.Lifted->Contains(x, y);
      if (lifted) canvas.setOpacity(0.35);
      Glyph(canvas, glyphs, glyph, x, y);
      if (lifted) canvas.setOpacity(1.0);
    }
  }
  // Second pass: every known cell without a hit ship gets the dot. Only the
  // board cells 1..10 are read; the border of Opened never shows.
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      if (board.Opened[x][y] && board.Cell(x, y) != sbsDead) Glyph(canvas, glyphs, KnownGlyph, x, y);
    }
  }
  ComposeOverlay(canvas, glyphs, overlay);
}

void DrawMap(QPainter& target, const TImageList& glyphs, const TGameMap& board, std::mutex& boardLock,
             TView view, const TBoardOverlay& overlay) {
  if (!BoardBitmap) return;  // nothing to compose on before CreateBoardBitmap
  const qreal ratio = target.device() != nullptr ? target.device()->devicePixelRatio() : 1.0;
  if (ratio != BoardBitmap->Ratio) BoardBitmap->Open(ratio);
  const TImageList& scaled = BoardBitmap->GlyphsFor(glyphs);
  {
    std::lock_guard<std::mutex> lock(boardLock);
    Compose(BoardBitmap->Canvas, scaled, board, view, overlay);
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

void DrawOwnMap(QPainter& target, const TImageList& glyphs, const TGameMap& board, std::mutex& boardLock,
                const TBoardOverlay& overlay) {
  DrawMap(target, glyphs, board, boardLock, TView::Own, overlay);
}

void DrawEnemyMap(QPainter& target, const TImageList& glyphs, const TGameMap& board, std::mutex& boardLock,
                  const TBoardOverlay& overlay) {
  DrawMap(target, glyphs, board, boardLock, TView::Enemy, overlay);
}

void DrawRevealedEnemyMap(QPainter& target, const TImageList& glyphs, const TGameMap& board,
                          std::mutex& boardLock, const TBoardOverlay& overlay) {
  DrawMap(target, glyphs, board, boardLock, TView::EnemyRevealed, overlay);
}

// trunc(X * 10 / 250) + 1. Integer division truncates towards zero just as the
// real division does; 64 bits keep X * 10 from overflowing.
int PixelToCell(int pixel) {
  return static_cast<int>(static_cast<std::int64_t>(pixel) * BoardSize / BoardPixels) + 1;
}

int CellToPixel(int cell) { return (cell - 1) * CellPixels; }
