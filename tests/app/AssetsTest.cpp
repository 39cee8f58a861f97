// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The committed pictures: their sizes, 24-bit colour without alpha, the
// glyphs' transparency rule, and that the compiled-in resources are exactly
// the committed files.
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Pictures.h"

namespace {

struct TAsset {
  const char* Name;
  const char* Resource;
  int Width, Height;
};

const TAsset Assets[] = {
    {"glyph0.png", ":/glyphs/glyph0.png", 25, 25},   {"glyph1.png", ":/glyphs/glyph1.png", 25, 25},
    {"glyph2.png", ":/glyphs/glyph2.png", 25, 25},   {"glyph3.png", ":/glyphs/glyph3.png", 25, 25},
    {"splash.png", SplashPicturePath, 500, 286}, {"victory.png", VictoryPicturePath, 255, 203},
};

QString FilePath(const char* name) { return QStringLiteral(VELMORA_ASSETS_DIR "/") + QString::fromLatin1(name); }

std::uint32_t BigEndian(const QByteArray& bytes, int at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

QImage Load(const char* name) { return QImage(FilePath(name)).convertToFormat(QImage::Format_RGB32); }

TEST(Assets, AreTwentyFourBitPngOfTheirSize) {
  for (const TAsset& a : Assets) {
    QFile file(FilePath(a.Name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << a.Name;
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 33) << a.Name;
    EXPECT_EQ(bytes.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8)) << a.Name;
    EXPECT_EQ(bytes.mid(12, 4), QByteArray("IHDR")) << a.Name;
    EXPECT_EQ(BigEndian(bytes, 16), static_cast<std::uint32_t>(a.Width)) << a.Name;
    EXPECT_EQ(BigEndian(bytes, 20), static_cast<std::uint32_t>(a.Height)) << a.Name;
    EXPECT_EQ(static_cast<int>(bytes[24]), 8) << a.Name << ": bits per channel";
    EXPECT_EQ(static_cast<int>(bytes[25]), 2) << a.Name << ": colour type must be RGB without alpha";
  }
}

TEST(Assets, CompiledInResourcesAreTheCommittedFiles) {
  for (const TAsset& a : Assets) {
    const QImage resource = QImage(QString::fromLatin1(a.Resource)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(resource.isNull()) << a.Resource;
    EXPECT_EQ(resource, Load(a.Name)) << a.Resource;
  }
  EXPECT_EQ(SplashPicture().size(), QSize(500, 286));
  EXPECT_EQ(VictoryPicture().size(), QSize(255, 203));
}

// The transparent colour lies only in the margin around the picture: every
// pixel of that colour is reached from the edge through pixels of that colour,
// so no hole shows through the tile, the bead or the dot.
TEST(Assets, GlyphTransparencyIsTheMarginOnly) {
  const QRgb expected[] = {qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(255, 0, 0)};
  for (int g = 0; g < 4; ++g) {
    const QImage glyph = Load(Assets[g].Name);
    const QRgb transparent = glyph.pixel(0, 24);
    EXPECT_EQ(transparent, expected[g]) << "glyph " << g << ": bottom-left pixel";
    std::vector<bool> reached(25 * 25, false);
    std::vector<QPoint> todo;
    for (int i = 0; i < 25; ++i)
      for (const QPoint p : {QPoint(i, 0), QPoint(i, 24), QPoint(0, i), QPoint(24, i)}) todo.push_back(p);
    while (!todo.empty()) {
      const QPoint p = todo.back();
      todo.pop_back();
      if (p.x() < 0 || p.y() < 0 || p.x() > 24 || p.y() > 24) continue;
      const std::size_t at = static_cast<std::size_t>(p.y() * 25 + p.x());
      if (reached[at] || glyph.pixel(p) != transparent) continue;
      reached[at] = true;
      todo.insert(todo.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
    }
    int opaque = 0;
    QRect shape;
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 25; ++x) {
        if (glyph.pixel(x, y) == transparent) {
          EXPECT_TRUE(reached[static_cast<std::size_t>(y * 25 + x)]) << "glyph " << g << ": hole at " << x << "," << y;
        } else {
          ++opaque;
          shape |= QRect(x, y, 1, 1);
        }
      }
    }
    if (g < 3) {
      // A tile or bead filling the cell inside a thin margin.
      EXPECT_GT(opaque, 350) << "glyph " << g;
      EXPECT_GE(shape.left(), 1) << "glyph " << g;
      EXPECT_LE(shape.right(), 23) << "glyph " << g;
    } else {
      // A small dot about 8 pixels across in the middle; everything else pure red.
      EXPECT_GE(shape.width(), 7);
      EXPECT_LE(shape.width(), 10);
      EXPECT_EQ(shape.width(), shape.height());
      EXPECT_EQ(shape.center(), QPoint(12, 12));
    }
  }
}

// The colours the board relies on: a steel-blue tile darker towards the
// bottom, a green bead, a red-orange bead and a light grey-lilac dot.
TEST(Assets, GlyphColoursInTheirMiddles) {
  auto near = [](QRgb c, int r, int g, int b) {
    return std::abs(qRed(c) - r) <= 20 && std::abs(qGreen(c) - g) <= 20 && std::abs(qBlue(c) - b) <= 20;
  };
  const QImage tile = Load("glyph0.png");
  EXPECT_TRUE(near(tile.pixel(12, 12), 65, 103, 144)) << std::hex << tile.pixel(12, 12);
  EXPECT_LT(qBlue(tile.pixel(12, 22)), qBlue(tile.pixel(12, 12)));  // darker towards the bottom
  EXPECT_TRUE(near(Load("glyph1.png").pixel(12, 12), 57, 155, 49)) << std::hex << Load("glyph1.png").pixel(12, 12);
  EXPECT_TRUE(near(Load("glyph2.png").pixel(12, 12), 155, 38, 0)) << std::hex << Load("glyph2.png").pixel(12, 12);
  const QRgb dot = Load("glyph3.png").pixel(12, 12);  // light grey-lilac middle
  EXPECT_GT(qBlue(dot), qGreen(dot));
  EXPECT_GT(qGreen(dot), 150);
}

}  // namespace
