// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the pictures' SVG sources with QtSvg, which draws through QPainter
// like the rest of the program.
#include "AssetRender.h"

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

constexpr TAssetSource Sources[] = {
    {"glyph0.svg", "glyph0.png", TAssetKind::Glyph, 25},
    {"glyph1.svg", "glyph1.png", TAssetKind::Glyph, 25},
    {"glyph2.svg", "glyph2.png", TAssetKind::Glyph, 25},
    {"glyph3.svg", "glyph3.png", TAssetKind::Glyph, 25},
    {"splash.svg", "splash.png", TAssetKind::Picture, 0},
    {"victory.svg", "victory.png", TAssetKind::Picture, 0},
    {"icons/velmora.svg", "icons/velmora-48.png", TAssetKind::Icon, 48},
    {"icons/velmora.svg", "icons/velmora-64.png", TAssetKind::Icon, 64},
    {"icons/velmora.svg", "icons/velmora-128.png", TAssetKind::Icon, 128},
    {"icons/velmora.svg", "icons/velmora-256.png", TAssetKind::Icon, 256},
};

constexpr int Supersample = 8;
constexpr double KeyCoverage = 0.2;  // less than this much of a pixel covered: the key colour

QImage RenderPicture(const QString& svgPath) {
  QSvgRenderer svg(svgPath);
  if (!svg.isValid()) return {};
  QImage image(svg.defaultSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  svg.render(&p);
  return image;
}

QImage RenderIcon(const QString& svgPath, int size) {
  QSvgRenderer svg(svgPath);
  if (!svg.isValid()) return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  svg.render(&p);
  return image;
}

// Draws one element at `scale` times the document's units, placed as in the
// whole document (rendering an element alone maps its bounds to the target).
void RenderElement(QSvgRenderer& svg, QPainter& p, const QString& id, double scale) {
  const QRectF bounds = svg.boundsOnElement(id);
  const QRectF view = svg.viewBoxF();
  svg.render(&p, id,
             QRectF((bounds.x() - view.x()) * scale, (bounds.y() - view.y()) * scale, bounds.width() * scale,
                    bounds.height() * scale));
}

}  // namespace

std::span<const TAssetSource> AssetSources() { return Sources; }

QImage RenderGlyph(const QString& svgPath) {
  QSvgRenderer svg(svgPath);
  const QString key = QStringLiteral("key");
  const QString glyph = QStringLiteral("glyph");
  if (!svg.isValid() || !svg.elementExists(key) || !svg.elementExists(glyph)) return {};
  const QSize size = svg.defaultSize();

  // The key rectangle drawn alone onto one pixel gives its colour.
  QImage keyPixel(1, 1, QImage::Format_RGB32);
  keyPixel.fill(Qt::white);
  {
    QPainter p(&keyPixel);
    svg.render(&p, key, QRectF(0, 0, 1, 1));
  }
  const QRgb transparent = keyPixel.pixel(0, 0);

  QImage big(size * Supersample, QImage::Format_ARGB32_Premultiplied);
  big.fill(Qt::transparent);
  {
    QPainter p(&big);
    RenderElement(svg, p, glyph, static_cast<double>(big.width()) / svg.viewBoxF().width());
  }

  QImage out(size, QImage::Format_RGB32);
  const double samples = Supersample * Supersample;
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      double a = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < Supersample; ++sy) {
        const QRgb* row = reinterpret_cast<const QRgb*>(big.constScanLine(y * Supersample + sy));
        for (int sx = 0; sx < Supersample; ++sx) {
          const QRgb s = row[x * Supersample + sx];
          a += qAlpha(s);
          r += qRed(s);
          g += qGreen(s);
          b += qBlue(s);
        }
      }
      const double alpha = a / (samples * 255.0);
      QRgb pixel = transparent;
      if (alpha >= KeyCoverage) {
        // The premultiplied average over the key colour.
        auto channel = [&](double sum, int under) {
          const double v = sum / samples + under * (1.0 - alpha);
          return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0)));
        };
        pixel = qRgb(channel(r, qRed(transparent)), channel(g, qGreen(transparent)), channel(b, qBlue(transparent)));
        // Covered enough to be seen: one step off the key colour.
        if (pixel == transparent) pixel ^= 1u;  // the lowest bit of blue
      }
      out.setPixel(x, y, pixel);
    }
  }
  return out;
}

QImage RenderAsset(const QString& assetsDir, const TAssetSource& source) {
  const QString svg = QDir(assetsDir).filePath(QString::fromLatin1(source.Svg));
  switch (source.Kind) {
    case TAssetKind::Picture:
      return RenderPicture(svg);
    case TAssetKind::Glyph:
      return RenderGlyph(svg);
    case TAssetKind::Icon:
      return RenderIcon(svg, source.Size);
  }
  return {};
}

bool SaveAsset(const QImage& image, TAssetKind kind, const QString& path) {
  if (image.isNull()) return false;
  // The program's pictures carry no alpha channel; the icon keeps its
  // transparent corners.
  const QImage::Format format = kind == TAssetKind::Icon ? QImage::Format_ARGB32 : QImage::Format_RGB888;
  return image.convertToFormat(format).save(path, "PNG");
}
