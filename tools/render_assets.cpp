// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every picture's SVG source under the assets folder into the PNG
// beside it that the program embeds or the package installs: after editing
// an SVG, run it and commit both. Usage: velmora-render-assets <assets folder>
#include <QDir>
#include <QGuiApplication>
#include <QString>

#include <cstdio>

#include "AssetRender.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmora-render-assets <assets folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QDir assets(folder);
  for (const TAssetSource& source : AssetSources()) {
    const QString png = assets.filePath(QString::fromLatin1(source.Png));
    const QImage image = RenderAsset(folder, source);
    if (image.isNull()) {
      const QString svg = assets.filePath(QString::fromLatin1(source.Svg));
      std::fprintf(stderr, "velmora-render-assets: cannot render %s\n", qPrintable(svg));
      return 1;
    }
    if (!SaveAsset(image, source.Kind, png)) {
      std::fprintf(stderr, "velmora-render-assets: cannot write %s\n", qPrintable(png));
      return 1;
    }
    std::printf("%s\n", qPrintable(png));
  }
  return 0;
}
