// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Board rendering checked on the pixels: the dotted grid and its edges, what
// every kind of cell shows on the own and the opponent's board (hidden, and
// revealed at the end of a game), the masked glyphs, the single copy made
// with the boards unlocked, no allocation per drawing, and the mapping
// between pixels and cells.
#include <QColor>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <mutex>
#include <set>
#include <cstdlib>
#include <future>
#include <new>
#include <vector>

#include "BoardRender.h"

// Counts operator new on this thread while a drawing runs. Qt's pixmaps,
// images, pens, brushes and painters all allocate their data through it, so
// a drawing that makes any of them shows up here.
namespace {

// The lock that guards the boards drawn here, as a session's MapLock does.
std::mutex BoardLock;
thread_local bool CountAllocations = false;
thread_local long Allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (CountAllocations) ++Allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr QRgb Fill = qRgb(0, 0, 136);
constexpr QRgb Green = qRgb(0, 136, 0);
constexpr QRgb PureRed = qRgb(255, 0, 0);

bool OnGridLine(int v) { return v > 0 && v % CellPixels == 0; }

QRect CellRect(int x, int y) { return QRect(CellToPixel(x), CellToPixel(y), CellPixels, CellPixels); }

int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

class BoardRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    Bitmap = CreateBoardBitmap();
    Glyphs = LoadGlyphs();
    for (std::size_t i = 0; i < Plain.size(); ++i) {
      Plain[i] = QImage(QStringLiteral(":/glyphs/glyph%1.png").arg(i)).convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(Plain[i].size(), QSize(25, 25)) << "glyph " << i;
    }
  }
  void TearDown() override { FreeBoardBitmap(Bitmap); }

  // Draws the board the way a paint event does, onto a white target with
  // `ratio` device pixels to a pixel.
  QImage Render(bool enemy, const TGameMap& board, bool revealed = false, const TBoardOverlay& overlay = {},
                int ratio = 1) {
    QImage target(BoardPixels * ratio, BoardPixels * ratio, QImage::Format_RGB32);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::white);
    QPainter painter(&target);
    if (revealed)
      DrawRevealedEnemyMap(painter, Glyphs, board, BoardLock, overlay);
    else if (enemy)
      DrawEnemyMap(painter, Glyphs, board, BoardLock, overlay);
    else
      DrawOwnMap(painter, Glyphs, board, BoardLock, overlay);
    return target;
  }

  // What cell (x, y) must show: the glyphs in `layers`, in order, over the
  // empty own board, each copied except where it has the colour of its
  // bottom-left pixel.
  QImage ExpectedCell(const QImage& empty, int x, int y, const std::vector<int>& layers) {
    QImage cell = empty.copy(CellRect(x, y));
    for (int g : layers) {
      const QImage& glyph = Plain[static_cast<std::size_t>(g)];
      const QRgb transparent = glyph.pixel(0, 24);
      for (int j = 0; j < 25; ++j)
        for (int i = 0; i < 25; ++i)
          if (glyph.pixel(i, j) != transparent) cell.setPixel(i, j, glyph.pixel(i, j));
    }
    return cell;
  }

  TBoardBitmapOwner Bitmap;
  TImageList Glyphs;
  std::array<QImage, 4> Plain;
};

TEST(PixelToCell, MapsPixelsToCellsAndBack) {
  const struct {
    int Pixel, Cell;
  } table[] = {{0, 1}, {24, 1}, {25, 2}, {49, 2}, {50, 3}, {124, 5}, {125, 6}, {224, 9}, {225, 10}, {249, 10}};
  for (const auto& row : table) EXPECT_EQ(PixelToCell(row.Pixel), row.Cell) << "pixel " << row.Pixel;
  for (int cell = 1; cell <= BoardSize; ++cell) {
    EXPECT_EQ(CellToPixel(cell), (cell - 1) * 25);
    EXPECT_EQ(PixelToCell(CellToPixel(cell)), cell);
    EXPECT_EQ(PixelToCell(CellToPixel(cell) + 24), cell);
  }
  // Whole-number arithmetic must not overflow where X * 10 would.
  EXPECT_EQ(PixelToCell(2147483647), 2147483647 / 25 + 1);
}

TEST_F(BoardRenderTest, EmptyOwnBoardIsDarkBlueWithDottedGridAndNoFrame) {
  const QImage image = Render(false, TGameMap{});
  for (int y = 0; y < BoardPixels; ++y) {
    for (int x = 0; x < BoardPixels; ++x) {
      const QRgb p = image.pixel(x, y);
      if (OnGridLine(x) || OnGridLine(y))
        ASSERT_TRUE(p == Fill || p == Green) << x << "," << y;
      else
        ASSERT_EQ(p, Fill) << x << "," << y;
    }
  }
  // Every one of the nine lines each way is dotted: green dots with gaps.
  for (int k = 1; k < BoardSize; ++k) {
    int greenH = 0, gapsH = 0, greenV = 0, gapsV = 0;
    for (int i = 0; i < BoardPixels; ++i) {
      if (OnGridLine(i)) continue;
      (image.pixel(i, k * 25) == Green ? greenH : gapsH)++;
      (image.pixel(k * 25, i) == Green ? greenV : gapsV)++;
    }
    EXPECT_GT(greenH, 40) << "row " << k * 25;
    EXPECT_GT(gapsH, 40) << "row " << k * 25;
    EXPECT_GT(greenV, 40) << "column " << k * 25;
    EXPECT_GT(gapsV, 40) << "column " << k * 25;
  }
  // No frame: the outer rows and columns carry no grid colour.
  for (int i = 0; i < BoardPixels; ++i) {
    for (const QPoint p : {QPoint(i, 0), QPoint(0, i), QPoint(i, 249), QPoint(249, i)}) {
      if (OnGridLine(i)) continue;  // where an inner line meets the edge
      ASSERT_EQ(image.pixel(p), Fill) << p.x() << "," << p.y();
    }
  }
}

// The opponent's board at the end of a game differs from the usual one only
// where a ship was never hit: there it shows the own-ship bead.
TEST_F(BoardRenderTest, EachCellShowsItsGlyphsOnBothBoards) {
  struct TCase {
    const char* What;
    TShipBlokState Cell;
    bool Opened;
    std::vector<int> Own;
    std::vector<int> Enemy;
    std::vector<int> Revealed;
  };
  const std::vector<TCase> cases = {
      {"water", sbsNone, false, {}, {0}, {0}},
      {"water opened", sbsNone, true, {3}, {3}, {3}},
      {"intact ship", sbsYes, false, {1}, {0}, {1}},
      {"intact ship opened", sbsYes, true, {1, 3}, {0, 3}, {1, 3}},
      {"hit ship", sbsDead, false, {2}, {2}, {2}},
      {"hit ship opened", sbsDead, true, {2}, {2}, {2}},
      {"stray byte", static_cast<TShipBlokState>(7), false, {}, {0}, {0}},
      {"stray byte opened", static_cast<TShipBlokState>(7), true, {3}, {3}, {3}},
  };
  // Spread the cases over the board, corners included; all other cells are water.
  const QPoint places[] = {{1, 1}, {10, 10}, {10, 1}, {1, 10}, {5, 6}, {6, 5}, {2, 9}, {9, 2}};
  TGameMap board{};
  std::vector<const TCase*> at(100, &cases[0]);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const QPoint c = places[i];
    board.Cell(c.x(), c.y()) = cases[i].Cell;
    board.Opened[c.x()][c.y()] = cases[i].Opened;
    at[static_cast<std::size_t>((c.x() - 1) * 10 + c.y() - 1)] = &cases[i];
  }
  const QImage empty = Render(false, TGameMap{});
  const QImage own = Render(false, board);
  const QImage enemy = Render(true, board);
  const QImage revealed = Render(true, board, true);
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      const TCase& c = *at[static_cast<std::size_t>((x - 1) * 10 + y - 1)];
      EXPECT_EQ(DifferentPixels(own.copy(CellRect(x, y)), ExpectedCell(empty, x, y, c.Own)), 0)
          << "own board, " << c.What << " at " << x << "," << y;
      EXPECT_EQ(DifferentPixels(enemy.copy(CellRect(x, y)), ExpectedCell(empty, x, y, c.Enemy)), 0)
          << "opponent's board, " << c.What << " at " << x << "," << y;
      EXPECT_EQ(DifferentPixels(revealed.copy(CellRect(x, y)), ExpectedCell(empty, x, y, c.Revealed)), 0)
          << "opponent's board revealed, " << c.What << " at " << x << "," << y;
    }
  }
  // The grid between the cells is the same on all three.
  for (int k = 1; k < BoardSize; ++k)
    for (int i = 0; i < BoardPixels; ++i) {
      ASSERT_EQ(revealed.pixel(i, k * 25), enemy.pixel(i, k * 25)) << i << "," << k * 25;
      ASSERT_EQ(revealed.pixel(k * 25, i), enemy.pixel(k * 25, i)) << k * 25 << "," << i;
    }
}

TEST_F(BoardRenderTest, OpenedWaterShowsOnlyTheDotAndNoRed) {
  TGameMap board{};
  for (int x = 1; x <= BoardSize; ++x)
    for (int y = 1; y <= BoardSize; ++y) board.Opened[x][y] = true;
  for (const bool enemy : {false, true}) {
    const QImage image = Render(enemy, board);
    int fill = 0;
    for (int y = 0; y < BoardPixels; ++y) {
      for (int x = 0; x < BoardPixels; ++x) {
        ASSERT_NE(image.pixel(x, y), PureRed) << x << "," << y;
        fill += image.pixel(x, y) == Fill;
      }
    }
    // The background still shows around every dot; the dot sits in the middle.
    EXPECT_GT(fill, 250 * 250 / 2);
    for (int x = 1; x <= BoardSize; ++x)
      for (int y = 1; y <= BoardSize; ++y)
        EXPECT_EQ(image.pixel(CellToPixel(x) + 12, CellToPixel(y) + 12), Plain[3].pixel(12, 12));
  }
}

TEST_F(BoardRenderTest, CornerCellsCoverTheirPixelsExactly) {
  const QImage empty = Render(false, TGameMap{});
  for (const QPoint cell : {QPoint(10, 10), QPoint(1, 1)}) {
    TGameMap board{};
    board.Cell(cell.x(), cell.y()) = sbsYes;
    const QImage image = Render(false, board);
    const QRect inside = CellRect(cell.x(), cell.y());
    EXPECT_EQ(inside.left(), cell.x() == 10 ? 225 : 0);
    EXPECT_EQ(inside.right(), cell.x() == 10 ? 249 : 24);
    int changedInside = 0;
    for (int y = 0; y < BoardPixels; ++y) {
      for (int x = 0; x < BoardPixels; ++x) {
        const bool changed = image.pixel(x, y) != empty.pixel(x, y);
        if (inside.contains(x, y))
          changedInside += changed;
        else
          ASSERT_FALSE(changed) << x << "," << y;
      }
    }
    EXPECT_GT(changedInside, 300);  // the bead fills most of the cell
    // Its rim reaches the cell's last row and column; nothing beyond is touched.
    EXPECT_NE(image.pixel(inside.center().x(), inside.bottom() - 2), empty.pixel(inside.center().x(), inside.bottom() - 2));
  }
}

TEST_F(BoardRenderTest, BorderOfOpenedIsNeverDrawn) {
  TGameMap border{};
  for (int i = 0; i <= BoardSize + 1; ++i) {
    border.Opened[0][i] = border.Opened[BoardSize + 1][i] = true;
    border.Opened[i][0] = border.Opened[i][BoardSize + 1] = true;
  }
  EXPECT_EQ(DifferentPixels(Render(false, border), Render(false, TGameMap{})), 0);
  EXPECT_EQ(DifferentPixels(Render(true, border), Render(true, TGameMap{})), 0);
}

TEST_F(BoardRenderTest, GlyphsAreMaskedByTheirBottomLeftColour) {
  for (std::size_t i = 0; i < Glyphs.size(); ++i) {
    const QImage masked = Glyphs[i].toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(masked.size(), QSize(25, 25));
    const QRgb transparent = Plain[i].pixel(0, 24);
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 25; ++x) {
        const QRgb plain = Plain[i].pixel(x, y);
        const QRgb shown = masked.pixel(x, y);
        if (plain == transparent) {
          ASSERT_EQ(qAlpha(shown), 0) << "glyph " << i << " at " << x << "," << y;
        } else {
          ASSERT_EQ(qAlpha(shown), 255) << "glyph " << i << " at " << x << "," << y;
          ASSERT_EQ(shown, plain) << "glyph " << i << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(BoardRenderTest, CopiesUnscaledToTheTopLeftOfALargerTarget) {
  TGameMap board{};
  board.Cell(3, 4) = sbsDead;
  board.Opened[7][2] = true;
  QPixmap target(300, 280);
  target.fill(Qt::white);
  {
    QPainter painter(&target);
    DrawEnemyMap(painter, Glyphs, board, BoardLock);
  }
  const QImage shown = target.toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(DifferentPixels(shown.copy(0, 0, 250, 250), Render(true, board)), 0);
  for (int y = 0; y < 280; ++y)
    for (int x = 0; x < 300; ++x) {
      if (x >= 250 || y >= 250) {
        ASSERT_EQ(shown.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
      }
    }
}

// A paint device that records every copy it receives and whether the board lock was
// free at that moment. The lock is tried from another thread: a thread may not
// try a mutex it may already hold.
struct TCopy {
  QRectF Target, Source;
  QSize PixmapSize;
  bool BoardsUnlocked;
};

class TCopyProbeEngine : public QPaintEngine {
 public:
  TCopyProbeEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
    const bool unlocked = std::async(std::launch::async, [] {
                            if (!BoardLock.try_lock()) return false;
                            BoardLock.unlock();
                            return true;
                          }).get();
    Copies.push_back({r, sr, pm.size(), unlocked});
  }
  Type type() const override { return QPaintEngine::User; }
  std::vector<TCopy> Copies;
};

class TCopyProbe : public QPaintDevice {
 public:
  explicit TCopyProbe(int ratio = 1) : Ratio(ratio) {}
  QPaintEngine* paintEngine() const override { return &Engine; }
  mutable TCopyProbeEngine Engine;
  int Ratio;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
      case PdmHeight:
        return BoardPixels * Ratio;
      case PdmWidthMM:
      case PdmHeightMM:
        return 66;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return 0;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return Ratio;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(Ratio * devicePixelRatioFScale());
    }
    return 0;
  }
};

TEST_F(BoardRenderTest, OneWholeCopyMadeWithTheBoardsUnlocked) {
  TGameMap board{};
  board.Cell(2, 2) = sbsYes;
  for (const int kind : {0, 1, 2}) {
    TCopyProbe probe;
    {
      QPainter painter(&probe);
      if (kind == 2)
        DrawRevealedEnemyMap(painter, Glyphs, board, BoardLock);
      else if (kind == 1)
        DrawEnemyMap(painter, Glyphs, board, BoardLock);
      else
        DrawOwnMap(painter, Glyphs, board, BoardLock);
    }
    ASSERT_EQ(probe.Engine.Copies.size(), 1u) << (kind == 0 ? "own board" : kind == 1 ? "opponent's board" : "revealed");
    const TCopy& copy = probe.Engine.Copies[0];
    EXPECT_EQ(copy.Target, QRectF(0, 0, 250, 250));
    EXPECT_EQ(copy.Source, QRectF(0, 0, 250, 250));
    EXPECT_EQ(copy.PixmapSize, QSize(250, 250));
    EXPECT_TRUE(copy.BoardsUnlocked);
  }
}

TEST_F(BoardRenderTest, DrawingAllocatesNothing) {
  TGameMap board{};
  for (int x = 1; x <= BoardSize; ++x) {
    for (int y = 1; y <= BoardSize; ++y) {
      board.Cell(x, y) = static_cast<TShipBlokState>((x + y) % 3);
      board.Opened[x][y] = (x * y) % 2 == 0;
    }
  }
  QImage image(BoardPixels, BoardPixels, QImage::Format_RGB32);
  QPixmap pixmap(BoardPixels, BoardPixels);
  // At twice the scale the first drawing makes the larger bitmap and glyphs.
  QImage twice(BoardPixels * 2, BoardPixels * 2, QImage::Format_RGB32);
  twice.setDevicePixelRatio(2);
  for (QPaintDevice* target : {static_cast<QPaintDevice*>(&image), static_cast<QPaintDevice*>(&pixmap),
                               static_cast<QPaintDevice*>(&twice)}) {
    QPainter painter(target);
    DrawOwnMap(painter, Glyphs, board, BoardLock);  // first use may set up caches
    DrawEnemyMap(painter, Glyphs, board, BoardLock);
    DrawRevealedEnemyMap(painter, Glyphs, board, BoardLock);
    Allocations = 0;
    CountAllocations = true;
    for (int i = 0; i < 3; ++i) {
      DrawOwnMap(painter, Glyphs, board, BoardLock);
      DrawEnemyMap(painter, Glyphs, board, BoardLock);
      DrawRevealedEnemyMap(painter, Glyphs, board, BoardLock);
    }
    CountAllocations = false;
    EXPECT_EQ(Allocations, 0);
  }
}

// ---- twice the scale ----------------------------------------------------------

TEST_F(BoardRenderTest, AtTwiceTheScaleTheBitmapHasTheTargetsDevicePixels) {
  TGameMap board{};
  board.Cell(2, 2) = sbsYes;
  TCopyProbe probe(2);
  {
    QPainter painter(&probe);
    DrawOwnMap(painter, Glyphs, board, BoardLock);
  }
  ASSERT_EQ(probe.Engine.Copies.size(), 1u);
  const TCopy& copy = probe.Engine.Copies[0];
  EXPECT_EQ(copy.Target, QRectF(0, 0, 250, 250)) << "the same place on the screen";
  EXPECT_EQ(copy.PixmapSize, QSize(500, 500)) << "a device pixel for each of the screen's";
  EXPECT_EQ(copy.Source, QRectF(0, 0, 500, 500));
  // And back at 1x, the bitmap is the plain 250 x 250 again.
  TCopyProbe plain;
  {
    QPainter painter(&plain);
    DrawOwnMap(painter, Glyphs, board, BoardLock);
  }
  ASSERT_EQ(plain.Engine.Copies.size(), 1u);
  EXPECT_EQ(plain.Engine.Copies[0].PixmapSize, QSize(250, 250));
}

TEST_F(BoardRenderTest, AtTwiceTheScaleTheGridIsOneDevicePixelThinAndUnblurred) {
  const QImage image = Render(false, TGameMap{}, false, {}, 2);
  ASSERT_EQ(image.size(), QSize(500, 500));
  auto onLine = [](int v) { return v > 0 && v % 50 == 0; };
  for (int y = 0; y < 500; ++y) {
    for (int x = 0; x < 500; ++x) {
      const QRgb p = image.pixel(x, y);
      if (onLine(x) || onLine(y))
        ASSERT_TRUE(p == Fill || p == Green) << x << "," << y << ": no blended colour";
      else
        ASSERT_EQ(p, Fill) << x << "," << y << ": beside a line there is only the fill";
    }
  }
  for (int k = 1; k < BoardSize; ++k) {
    int green = 0;
    for (int i = 0; i < 500; ++i) green += image.pixel(i, k * 50) == Green;
    EXPECT_GT(green, 100) << "row " << k * 50;
    EXPECT_LT(green, 400) << "row " << k * 50 << " is dotted";
  }
}

TEST_F(BoardRenderTest, AtTwiceTheScaleTheGlyphsAreSmoothAndInTheirCells) {
  TGameMap board{};
  board.Cell(2, 3) = sbsYes;
  board.Cell(5, 5) = sbsDead;
  board.Opened[8][2] = true;
  for (const bool enemy : {false, true}) {
    SCOPED_TRACE(enemy ? "opponent's board" : "own board");
    const QImage once = Render(enemy, board);
    const QImage twice = Render(enemy, board, false, {}, 2);
    for (const QPoint cell : {QPoint(2, 3), QPoint(5, 5), QPoint(8, 2), QPoint(9, 9)}) {
      // Each 2 x 2 block, averaged, is the pixel of the 1x picture, near enough.
      double difference = 0;
      int uneven = 0;
      for (int j = 0; j < 25; ++j) {
        for (int i = 0; i < 25; ++i) {
          const int dx = (CellToPixel(cell.x()) + i) * 2, dy = (CellToPixel(cell.y()) + j) * 2;
          const QRgb block[4] = {twice.pixel(dx, dy), twice.pixel(dx + 1, dy), twice.pixel(dx, dy + 1),
                                 twice.pixel(dx + 1, dy + 1)};
          int r = 0, g = 0, b = 0;
          for (QRgb p : block) r += qRed(p), g += qGreen(p), b += qBlue(p);
          const QRgb one = once.pixel(CellToPixel(cell.x()) + i, CellToPixel(cell.y()) + j);
          difference += std::abs(r / 4.0 - qRed(one)) + std::abs(g / 4.0 - qGreen(one)) + std::abs(b / 4.0 - qBlue(one));
          uneven += !(block[0] == block[1] && block[0] == block[2] && block[0] == block[3]);
        }
      }
      EXPECT_LT(difference / (25 * 25 * 3), 12.0) << "cell " << cell.x() << "," << cell.y();
      // A glyph blown up pixel by pixel would leave every block even.
      const bool glyph = !(cell == QPoint(9, 9) && !enemy);
      if (glyph) {
        EXPECT_GT(uneven, 60) << "cell " << cell.x() << "," << cell.y();
      }
    }
  }
}

// ---- the overlay ---------------------------------------------------------------

// The cells where two pictures differ.
std::set<std::pair<int, int>> ChangedCells(const QImage& a, const QImage& b) {
  std::set<std::pair<int, int>> cells;
  for (int y = 0; y < BoardPixels; ++y)
    for (int x = 0; x < BoardPixels; ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) cells.insert({PixelToCell(x), PixelToCell(y)});
  return cells;
}

TEST_F(BoardRenderTest, TheCursorFramesItsCellAlone) {
  TGameMap board{};
  board.Cell(7, 8) = sbsDead;
  for (const bool enemy : {false, true}) {
    SCOPED_TRACE(enemy ? "opponent's board" : "own board");
    TBoardOverlay cursor;
    cursor.CursorX = 7;
    cursor.CursorY = 8;
    const QImage plain = Render(enemy, board);
    const QImage shown = Render(enemy, board, false, cursor);
    EXPECT_EQ(ChangedCells(plain, shown), (std::set<std::pair<int, int>>{{7, 8}}));
    const int left = CellToPixel(7), top = CellToPixel(8);
    EXPECT_EQ(shown.pixel(left, top + 12), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(left + 1, top + 12), qRgb(255, 214, 0));
    EXPECT_EQ(shown.pixel(left + 12, top + 23), qRgb(255, 214, 0));
    EXPECT_EQ(shown.pixel(left + 12, top + 12), plain.pixel(left + 12, top + 12)) << "the glyph shows inside";
    // A cursor off the board draws nothing.
    cursor.CursorX = 11;
    EXPECT_EQ(DifferentPixels(Render(enemy, board, false, cursor), plain), 0);
  }
}

TEST_F(BoardRenderTest, AShipBeingMovedShowsFaintWhereItStandsAndClearOrRefusedWhereItWouldLand) {
  TGameMap board{};
  const TShip ship{3, 4, 3, true};
  for (int k = 0; k < ship.Length; ++k) board.Cell(ship.CellX(k), ship.CellY(k)) = sbsYes;
  const QImage plain = Render(false, board);
  const std::set<std::pair<int, int>> from{{3, 4}, {4, 4}, {5, 4}};
  const QRgb bead = Plain[1].pixel(12, 12);

  TBoardOverlay accepted;
  accepted.Lifted = ship;
  accepted.Landing = TShip{6, 7, 3, false};
  accepted.LandingAccepted = true;
  const QImage good = Render(false, board, false, accepted);
  std::set<std::pair<int, int>> expected = from;
  expected.insert({{6, 7}, {6, 8}, {6, 9}});
  EXPECT_EQ(ChangedCells(plain, good), expected);
  for (auto [x, y] : from) {
    const QRgb faint = good.pixel(CellToPixel(x) + 12, CellToPixel(y) + 12);
    EXPECT_NE(faint, bead) << x << "," << y;
    EXPECT_LT(qGreen(faint), qGreen(bead)) << "the bead over the dark fill, faded";
  }
  EXPECT_EQ(good.pixel(CellToPixel(6) + 12, CellToPixel(8) + 12), bead) << "clear where it would land";
  EXPECT_EQ(good.pixel(CellToPixel(6), CellToPixel(8) + 12), qRgb(170, 255, 170)) << "outlined";

  // Refused, hanging over the right edge: only the cells on the board show,
  // reddened.
  TBoardOverlay refused = accepted;
  refused.Landing = TShip{9, 8, 3, true};
  refused.LandingAccepted = false;
  const QImage bad = Render(false, board, false, refused);
  expected = from;
  expected.insert({{9, 8}, {10, 8}});
  EXPECT_EQ(ChangedCells(plain, bad), expected);
  for (const int x : {9, 10}) {
    int reddish = 0;
    for (int j = 0; j < 25; ++j)
      for (int i = 0; i < 25; ++i) {
        const QRgb p = bad.pixel(CellToPixel(x) + i, CellToPixel(8) + j);
        reddish += qRed(p) > 2 * qGreen(p) && qRed(p) > qBlue(p) && qRed(p) > 100;
      }
    EXPECT_GT(reddish, 150) << "column " << x;
  }
  EXPECT_EQ(bad.pixel(CellToPixel(10) + 24, CellToPixel(8) + 12), qRgb(255, 50, 50)) << "framed at the board's edge";
  // Wholly off the board: only the faint ship shows.
  refused.Landing = TShip{12, 3, 2, false};
  EXPECT_EQ(ChangedCells(plain, Render(false, board, false, refused)), from);
}

TEST_F(BoardRenderTest, BitmapLivesFromCreateToFree) {
  EXPECT_TRUE(BoardBitmapExists());
  Bitmap = CreateBoardBitmap();  // a second creation replaces the first, which is freed
  EXPECT_TRUE(BoardBitmapExists());
  EXPECT_EQ(BoardBitmap, Bitmap.get());
  FreeBoardBitmap(Bitmap);
  EXPECT_FALSE(BoardBitmapExists());
  EXPECT_EQ(Bitmap, nullptr);
  // Without the bitmap a drawing leaves the target as it was.
  TGameMap board{};
  board.Cell(1, 1) = sbsYes;
  const QImage image = Render(false, board);
  for (int y = 0; y < BoardPixels; ++y)
    for (int x = 0; x < BoardPixels; ++x) ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
  Bitmap = CreateBoardBitmap();
  EXPECT_EQ(Render(false, board).pixel(12, 12), Plain[1].pixel(12, 12));
}

}  // namespace
