// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures' SVG sources under assets/ and how each becomes the PNG that
// the program embeds or the package installs. Used by velmora-render-assets,
// which writes the PNGs, and by the test that checks the committed PNGs
// against a fresh render.
#pragma once

#include <QImage>
#include <QString>

#include <span>

enum class TAssetKind {
  Picture,  // opaque, at the size the SVG gives, 24-bit RGB
  Glyph,    // a board glyph on its key colour, 24-bit RGB (see RenderGlyph)
  Icon,     // the program's icon at `Size` pixels, with transparency
};

struct TAssetSource {
  const char* Svg;  // relative to assets/
  const char* Png;  // relative to assets/
  TAssetKind Kind;
  int Size;  // icons only: width and height in pixels
};

// Every PNG made from an SVG, in the order they are written.
std::span<const TAssetSource> AssetSources();

// The image `source` gives, rendered from the SVG under `assetsDir`; a null
// image when the SVG cannot be read.
QImage RenderAsset(const QString& assetsDir, const TAssetSource& source);

// A board glyph: the SVG's element "key" is a rectangle of the key colour,
// its element "glyph" the picture. The picture is drawn 8 times larger and
// averaged down over the key colour. A pixel the picture covers less than one
// fifth becomes exactly the key colour, and no other pixel may equal it: the
// program masks the glyph by that colour (its bottom-left pixel), so the
// shape stays whole and nothing stray shows.
QImage RenderGlyph(const QString& svgPath);

// Writes `image` as PNG in the format of its kind; false on failure.
bool SaveAsset(const QImage& image, TAssetKind kind, const QString& path);
