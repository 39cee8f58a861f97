// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures are made from their SVG sources: a fresh render of each SVG
// matches the committed PNG within 1 per channel, the glyphs' key colour
// exactly; the sources use nothing the renderer would skip; and every source
// and every PNG under assets/ is accounted for.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "AssetRender.h"

namespace {

const QString AssetsDir = QStringLiteral(VELMORA_ASSETS_DIR);

QImage Committed(const TAssetSource& source) {
  return QImage(QDir(AssetsDir).filePath(QString::fromLatin1(source.Png))).convertToFormat(QImage::Format_ARGB32);
}

// QtSvg reports what it cannot draw (clip paths, masks, filters, unknown
// elements, a missing linked image) as warnings and then draws the rest.
QStringList SvgWarnings;
QtMessageHandler StandardMessages = nullptr;

void CollectSvgWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg && context.category != nullptr &&
      QLatin1String(context.category).startsWith(QLatin1String("qt.svg"))) {
    SvgWarnings << message;
  }
  if (StandardMessages != nullptr) StandardMessages(type, context, message);
}

TEST(AssetSources, FreshRenderMatchesTheCommittedPng) {
  for (const TAssetSource& source : AssetSources()) {
    SCOPED_TRACE(source.Png);
    SvgWarnings.clear();
    StandardMessages = qInstallMessageHandler(CollectSvgWarnings);
    const QImage fresh = RenderAsset(AssetsDir, source).convertToFormat(QImage::Format_ARGB32);
    qInstallMessageHandler(StandardMessages);
    EXPECT_TRUE(SvgWarnings.isEmpty()) << source.Svg << ": " << qPrintable(SvgWarnings.join(QLatin1String("; ")));
    const QImage committed = Committed(source);
    ASSERT_FALSE(fresh.isNull()) << source.Svg;
    ASSERT_FALSE(committed.isNull());
    ASSERT_EQ(fresh.size(), committed.size());
    int worst = 0;
    QPoint at;
    for (int y = 0; y < fresh.height(); ++y) {
      for (int x = 0; x < fresh.width(); ++x) {
        const QRgb a = fresh.pixel(x, y);
        const QRgb b = committed.pixel(x, y);
        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        if (d > worst) {
          worst = d;
          at = QPoint(x, y);
        }
      }
    }
    EXPECT_LE(worst, 1) << "differs by " << worst << " at " << at.x() << "," << at.y()
                        << ": run velmora-render-assets and commit the PNGs";
  }
}

// The program masks each glyph by its bottom-left pixel: that pixel is the key
// colour the SVG gives, and exactly the same pixels have that colour in the
// fresh render and in the committed PNG (1 off would turn a margin pixel into
// a visible dark or red dot, or punch a hole).
TEST(AssetSources, GlyphKeyColourIsExact) {
  const QRgb keys[] = {qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(255, 0, 0)};
  int glyphs = 0;
  for (const TAssetSource& source : AssetSources()) {
    if (source.Kind != TAssetKind::Glyph) continue;
    SCOPED_TRACE(source.Png);
    ASSERT_LT(glyphs, 4);
    const QRgb key = keys[glyphs++];
    const QImage fresh = RenderAsset(AssetsDir, source).convertToFormat(QImage::Format_RGB32);
    const QImage committed = Committed(source).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(fresh.size(), QSize(25, 25));
    ASSERT_EQ(committed.size(), QSize(25, 25));
    EXPECT_EQ(fresh.pixel(0, 24), key);
    EXPECT_EQ(committed.pixel(0, 24), key);
    int keyed = 0;
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 25; ++x) {
        EXPECT_EQ(fresh.pixel(x, y) == key, committed.pixel(x, y) == key) << x << "," << y;
        keyed += fresh.pixel(x, y) == key;
      }
    }
    EXPECT_GT(keyed, 0);
  }
  EXPECT_EQ(glyphs, 4);
}

QStringList SourceFiles() {
  QStringList files;
  for (const TAssetSource& source : AssetSources()) {
    const QString svg = QString::fromLatin1(source.Svg);
    if (!files.contains(svg)) files << svg;
  }
  return files;
}

// QtSvg draws SVG Tiny: it skips clip paths, masks and filters without a
// word, and text depends on the fonts at hand. A source that uses them (an
// editor adds clip paths readily) would be drawn differently from how the
// artist saw it, so the sources keep to shapes, gradients, images, groups
// and transforms. Elements of other namespaces (an editor's own notes) are
// ignored by every renderer.
TEST(AssetSources, SourcesUseOnlyWhatTheRendererDraws) {
  const QSet<QString> drawn = {
      QStringLiteral("svg"),        QStringLiteral("title"),          QStringLiteral("desc"),
      QStringLiteral("metadata"),   QStringLiteral("defs"),           QStringLiteral("g"),
      QStringLiteral("use"),        QStringLiteral("path"),           QStringLiteral("rect"),
      QStringLiteral("circle"),     QStringLiteral("ellipse"),        QStringLiteral("line"),
      QStringLiteral("polyline"),   QStringLiteral("polygon"),        QStringLiteral("image"),
      QStringLiteral("linearGradient"), QStringLiteral("radialGradient"), QStringLiteral("stop"),
  };
  const QString svgNamespace = QStringLiteral("http://www.w3.org/2000/svg");
  const QRegularExpression skipped(QStringLiteral("(^|;)\\s*(clip-path|mask|filter)\\s*:\\s*(?!none)"));
  for (const QString& name : SourceFiles()) {
    SCOPED_TRACE(qPrintable(name));
    QFile file(QDir(AssetsDir).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int elements = 0;
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      if (xml.namespaceUri() != svgNamespace) continue;
      ++elements;
      const QString element = xml.name().toString();
      EXPECT_TRUE(drawn.contains(element)) << "<" << qPrintable(element) << "> at line " << xml.lineNumber();
      for (const QXmlStreamAttribute& attribute : xml.attributes()) {
        if (!attribute.namespaceUri().isEmpty()) continue;
        const QString key = attribute.name().toString();
        EXPECT_TRUE(key != QLatin1String("clip-path") && key != QLatin1String("mask") &&
                    key != QLatin1String("filter"))
            << qPrintable(key) << " at line " << xml.lineNumber();
        if (key == QLatin1String("style")) {
          EXPECT_FALSE(skipped.match(attribute.value().toString()).hasMatch())
              << "style=\"" << qPrintable(attribute.value().toString()) << "\" at line " << xml.lineNumber();
        }
      }
    }
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    EXPECT_GT(elements, 1);
  }
}

// Nothing under assets/ drifts away from the sources: every SVG is rendered
// into some PNG, and every PNG is either made from an SVG or a raster layer
// that an SVG places.
TEST(AssetSources, EverySourceAndPictureIsAccountedFor) {
  QSet<QString> svgs, made, linked;
  for (const TAssetSource& source : AssetSources()) {
    svgs << QString::fromLatin1(source.Svg);
    made << QString::fromLatin1(source.Png);
  }
  const QDir root(AssetsDir);
  const QRegularExpression href(QStringLiteral("xlink:href=\"([^\"#:]+)\""));
  QStringList files;
  for (QDirIterator it(AssetsDir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    files << root.relativeFilePath(it.next());
  }
  for (const QString& file : files) {
    if (!file.endsWith(QLatin1String(".svg"))) continue;
    EXPECT_TRUE(svgs.contains(file)) << qPrintable(file) << " is rendered into no PNG";
    QFile svg(root.filePath(file));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << qPrintable(file);
    const QString text = QString::fromUtf8(svg.readAll());
    for (auto m = href.globalMatch(text); m.hasNext();) {
      const QString layer = QDir::cleanPath(QFileInfo(file).path() + QLatin1Char('/') + m.next().captured(1));
      EXPECT_TRUE(root.exists(layer)) << qPrintable(file) << " places a missing " << qPrintable(layer);
      linked << layer;
    }
  }
  for (const QString& file : files) {
    if (!file.endsWith(QLatin1String(".png"))) continue;
    EXPECT_TRUE(made.contains(file) || linked.contains(file)) << qPrintable(file) << " is made from no SVG";
  }
  for (const QString& png : made) EXPECT_TRUE(files.contains(png)) << qPrintable(png) << " is not committed";
}

}  // namespace
