// SPDX-FileCopyrightText: 2026 The Velmora developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the game's pictures and writes them as 24-bit PNG files: the splash
// picture (500 x 286), the victory picture (255 x 203) and the four 25 x 25
// board glyphs; and the program's icon for the desktop, as SVG and as PNG
// with transparency at 48, 64, 128 and 256 pixels, into icons/ beside them.
// Usage: make-assets <output folder>
//        make-assets --sources <output folder>
// The second form writes the same pictures as SVG sources instead: the
// glyphs, the splash and the victory picture, each with a PNG layer for what
// is raster by nature (sky, sea, reflections, wakes, blurred shadows).
//
// Every run gives the same bytes: the noise is a hash of the pixel position,
// any randomness comes from a fixed seed, and the text is drawn as outlines of
// the DejaVu Sans files loaded by path, never from whatever fonts the system
// happens to offer.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

// ---- small numeric helpers ---------------------------------------------

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double SmoothStep(double e0, double e1, double v) {
  const double t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3.0 - 2.0 * t);
}

struct TRgb {
  double R, G, B;
};

TRgb Mix(TRgb a, TRgb b, double t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

TRgb Scale(TRgb a, double k) { return {a.R * k, a.G * k, a.B * k}; }

int Channel(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }

QRgb ToQRgb(TRgb c) { return qRgb(Channel(c.R), Channel(c.G), Channel(c.B)); }

TRgb FromQRgb(QRgb c) {
  return {static_cast<double>(qRed(c)), static_cast<double>(qGreen(c)), static_cast<double>(qBlue(c))};
}

// A hash of a lattice point: the same value on every machine.
double Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                    seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<double>(h & 0xffffffu) / static_cast<double>(0x1000000);
}

// Smooth value noise in 0..1.
double Noise(double x, double y, std::uint32_t seed) {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const double tx = SmoothStep(0.0, 1.0, x - fx);
  const double ty = SmoothStep(0.0, 1.0, y - fy);
  const double a = Hash(ix, iy, seed);
  const double b = Hash(ix + 1, iy, seed);
  const double c = Hash(ix, iy + 1, seed);
  const double d = Hash(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal noise: `octaves` layers of Noise, each twice as fine and half as strong.
double Fbm(double x, double y, int octaves, std::uint32_t seed) {
  double sum = 0.0;
  double amplitude = 0.5;
  double norm = 0.0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise(x, y, seed + static_cast<std::uint32_t>(i) * 101u);
    norm += amplitude;
    x *= 2.03;
    y *= 2.03;
    amplitude *= 0.5;
  }
  return sum / norm;
}

// A small deterministic generator for placing wave crests and foam.
class TRandomSource {
 public:
  explicit TRandomSource(std::uint32_t seed) : State(seed ? seed : 1u) {}
  double Next() {  // 0..1
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return static_cast<double>(State & 0xffffffu) / static_cast<double>(0x1000000);
  }
  double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }

 private:
  std::uint32_t State;
};

// Three box passes approximate a Gaussian blur; works on premultiplied ARGB.
void Blur(QImage& image, int radius) {
  if (radius <= 0) return;
  const int w = image.width();
  const int h = image.height();
  std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(w, h)));
  auto pass = [&](bool horizontal) {
    const int n = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    for (int l = 0; l < lines; ++l) {
      auto at = [&](int i) -> QRgb& {
        i = std::clamp(i, 0, n - 1);
        return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[i]
                          : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
      };
      for (int i = 0; i < n; ++i) line[static_cast<std::size_t>(i)] = at(i);
      for (int i = 0; i < n; ++i) {
        int a = 0, r = 0, g = 0, b = 0;
        for (int k = -radius; k <= radius; ++k) {
          const QRgb p = line[static_cast<std::size_t>(std::clamp(i + k, 0, n - 1))];
          a += qAlpha(p);
          r += qRed(p);
          g += qGreen(p);
          b += qBlue(p);
        }
        const int count = 2 * radius + 1;
        at(i) = qRgba(r / count, g / count, b / count, a / count);
      }
    }
  };
  for (int i = 0; i < 3; ++i) {
    pass(true);
    pass(false);
  }
}

QImage Layer(int w, int h) {
  QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  return layer;
}

// ---- fonts ----------------------------------------------------------------

QString FontFamily;

bool LoadFonts() {
  const char* files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  for (const char* file : files) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    if (id < 0) {
      std::fprintf(stderr, "make-assets: cannot load %s (install fonts-dejavu-core)\n", file);
      return false;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return false;
    FontFamily = families.first();
  }
  return true;
}

QFont Font(double pixelSize, bool bold) {
  QFont font(FontFamily);
  font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  return font;
}

// Text as a filled outline: antialiased the same way as every other shape and
// independent of the glyph cache.
QPainterPath TextPath(const QString& text, const QFont& font, QPointF baseline) {
  QPainterPath path;
  path.addText(baseline, font, text);
  return path;
}

// ---- board glyphs ---------------------------------------------------------

constexpr int Glyph = 25;
constexpr int Super = 8;  // glyphs are drawn 8 times larger and averaged down

// Draws a glyph at 8x size and brings it down onto the transparent colour.
// Pixels the shape hardly touches become exactly the transparent colour, every
// other pixel is kept away from it, so that masking by colour keeps the shape
// whole and leaves nothing stray.
template <class TDraw>
QImage RenderGlyph(QRgb transparent, const TDraw& draw) {
  QImage big = Layer(Glyph * Super, Glyph * Super);
  {
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(Super, Super);
    draw(p);
  }
  const TRgb bg = FromQRgb(transparent);
  QImage out(Glyph, Glyph, QImage::Format_RGB888);
  for (int y = 0; y < Glyph; ++y) {
    for (int x = 0; x < Glyph; ++x) {
      double a = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < Super; ++sy) {
        const QRgb* row = reinterpret_cast<const QRgb*>(big.constScanLine(y * Super + sy));
        for (int sx = 0; sx < Super; ++sx) {
          const QRgb p = row[x * Super + sx];
          a += qAlpha(p);
          r += qRed(p);
          g += qGreen(p);
          b += qBlue(p);
        }
      }
      const double n = Super * Super * 255.0;
      const double alpha = a / n;
      QRgb pixel = transparent;
      if (alpha >= 0.2) {
        // Premultiplied source over the transparent colour.
        const TRgb c{r / (Super * Super) + bg.R * (1 - alpha), g / (Super * Super) + bg.G * (1 - alpha),
                     b / (Super * Super) + bg.B * (1 - alpha)};
        pixel = ToQRgb(c);
        if (pixel == transparent) pixel = (qRed(transparent) > 0) ? qRgb(254, 0, 0) : qRgb(0, 0, 1);
      }
      out.setPixel(x, y, pixel);
    }
  }
  return out;
}

// Glyph 0: a steel-blue rounded tile with a thin black margin and a highlight.
const auto PaintGlyph0 = [](auto& p) {
  const QRectF tile(1.0, 1.0, 23.0, 23.0);
  QLinearGradient body(0, 1, 0, 24);
  body.setColorAt(0.0, QColor(96, 136, 178));
  body.setColorAt(0.45, QColor(65, 103, 144));
  body.setColorAt(1.0, QColor(30, 54, 86));
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawRoundedRect(tile, 4.2, 4.2);
  // A soft bevel: light along the top and right edges, shade along the bottom.
  p.setBrush(Qt::NoBrush);
  QLinearGradient rim(0, 1, 0, 24);
  rim.setColorAt(0.0, QColor(170, 200, 230, 150));
  rim.setColorAt(0.5, QColor(120, 160, 200, 40));
  rim.setColorAt(1.0, QColor(10, 20, 40, 120));
  p.setPen(QPen(QBrush(rim), 1.0));
  p.drawRoundedRect(tile.adjusted(0.9, 0.9, -0.9, -0.9), 3.4, 3.4);
  p.setPen(Qt::NoPen);
  QRadialGradient spot(QPointF(17.0, 6.8), 3.6);
  spot.setColorAt(0.0, QColor(245, 250, 255, 255));
  spot.setColorAt(0.35, QColor(215, 232, 255, 220));
  spot.setColorAt(1.0, QColor(160, 200, 240, 0));
  p.setBrush(spot);
  p.drawEllipse(QPointF(17.0, 6.8), 3.6, 3.6);
};
QImage DrawGlyph0() { return RenderGlyph(qRgb(0, 0, 0), PaintGlyph0); }

// Glyphs 1 and 2: a rounded bead on black, lit from the upper right.
auto BeadPainter(QColor light, QColor middle, QColor rim, QColor highlight) {
  return [=](auto& p) {
    const QRectF bead(2.4, 2.4, 20.2, 20.2);
    QRadialGradient body(QPointF(12.5, 12.5), 12.0, QPointF(15.0, 9.5));
    body.setColorAt(0.0, light);
    body.setColorAt(0.3, middle);
    body.setColorAt(0.86, rim);
    body.setColorAt(1.0, rim.darker(140));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(bead, 7.5, 7.5);
    QColor glow = highlight;
    QRadialGradient spot(QPointF(16.2, 7.8), 3.4);
    spot.setColorAt(0.0, glow);
    glow.setAlpha(200);
    spot.setColorAt(0.4, glow);
    glow.setAlpha(0);
    spot.setColorAt(1.0, glow);
    p.setBrush(spot);
    p.drawEllipse(QPointF(16.2, 7.8), 3.4, 3.0);
  };
}
QImage DrawBead(QColor light, QColor middle, QColor rim, QColor highlight) {
  return RenderGlyph(qRgb(0, 0, 0), BeadPainter(light, middle, rim, highlight));
}

// Glyph 3: a small dark dot with a light middle on pure red.
const auto PaintGlyph3 = [](auto& p) {
  QRadialGradient dot(QPointF(12.5, 12.5), 4.0, QPointF(12.0, 12.0));
  dot.setColorAt(0.0, QColor(214, 204, 230));
  dot.setColorAt(0.35, QColor(178, 166, 206));
  dot.setColorAt(0.75, QColor(72, 52, 140));
  dot.setColorAt(1.0, QColor(38, 24, 96));
  p.setPen(Qt::NoPen);
  p.setBrush(dot);
  p.drawEllipse(QPointF(12.5, 12.5), 4.0, 4.0);
};
QImage DrawGlyph3() {
  QImage glyph = RenderGlyph(qRgb(255, 0, 0), PaintGlyph3);
  return glyph;
}

// ---- the sea and the sky ---------------------------------------------------

struct TSeaStyle {
  int Horizon;          // first row of water
  TRgb AtHorizon;       // water colour at the horizon
  TRgb Deep;            // water colour in the foreground
  TRgb Sky;             // what the water mirrors
  double Waviness;      // contrast of the wave pattern in the foreground
  double Glitter;       // strength of the bright crests
  double GlitterRight;  // extra glitter towards the right (a bright sky there)
  std::uint32_t Seed;
};

// Water seen in perspective: the wave pattern lives on a plane, so waves are
// large in the foreground and shrink into a smooth haze at the horizon. Every
// pixel averages 4 x 4 samples, which is what turns the far waves into haze.
void PaintSea(QImage& image, const TSeaStyle& s) {
  const int w = image.width();
  const int h = image.height();
  const double cx = w * 0.5;
  const int n = 4;
  for (int y = s.Horizon; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      TRgb sum{0, 0, 0};
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          const double yy = y + (sy + 0.5) / n;
          const double xx = x + (sx + 0.5) / n;
          const double dy = yy - s.Horizon + 0.35;
          const double depth = Clamp01((yy - s.Horizon) / (h - s.Horizon));
          const double wx = (xx - cx) / dy;
          const double wz = 1.0 / dy;
          // Long swells and short ripples, both stretched along the horizon.
          const double swell = Fbm(wx * 1.6 + 3.7, wz * 600.0, 3, s.Seed);
          // Ridged: sharp crests between rounded troughs.
          const double ripple = 1.0 - std::abs(2.0 * Fbm(wx * 7.0 - 1.3, wz * 2500.0, 3, s.Seed + 7u) - 1.0) * 1.4;
          const double wave = 0.55 * swell + 0.45 * ripple;
          // Near the horizon the water mirrors the sky; in front it shows its own colour.
          const double fresnel = 0.08 + 0.75 * std::pow(1.0 - depth, 6.0);
          TRgb c = Mix(Mix(s.AtHorizon, s.Deep, std::pow(depth, 0.55)), s.Sky, fresnel * 0.6);
          const double contrast = s.Waviness * (0.25 + 0.75 * depth);
          c = Scale(c, 1.0 + (wave - 0.5) * contrast * 2.0);
          const double crest = SmoothStep(0.68, 0.9, wave);
          const double glitter = s.Glitter + s.GlitterRight * SmoothStep(0.35, 1.0, xx / w);
          c = Mix(c, TRgb{235, 243, 250}, crest * glitter * (0.35 + 0.65 * depth));
          sum = {sum.R + c.R, sum.G + c.G, sum.B + c.B};
        }
      }
      row[x] = ToQRgb(Scale(sum, 1.0 / (n * n)));
    }
  }
}

// Puts `layer` (premultiplied ARGB, same size as `image`) over `image`.
void Over(QImage& image, const QImage& layer) {
  QPainter p(&image);
  p.drawImage(0, 0, layer);
}

// The mirror image of everything in `layer` above row `waterline`, drawn into
// the water below it: flipped, rippled sideways, darkened and fading with depth.
void Reflect(QImage& image, const QImage& layer, int waterline, int length, double strength, double wobble,
             std::uint32_t seed) {
  const int w = image.width();
  for (int r = 0; r < length; ++r) {
    const int y = waterline + r;
    const int source = waterline - 1 - r;
    if (y >= image.height() || source < 0) break;
    const double fade = strength * std::pow(1.0 - static_cast<double>(r) / length, 1.4);
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const QRgb* src = reinterpret_cast<const QRgb*>(layer.constScanLine(source));
    for (int x = 0; x < w; ++x) {
      const double shift = wobble * (Noise(x * 0.08, y * 0.9, seed) - 0.5) * (1.0 + r * 0.06);
      const int sx = std::clamp(x + static_cast<int>(std::lround(shift)), 0, w - 1);
      const QRgb p = src[sx];
      const double a = qAlpha(p) / 255.0;
      if (a <= 0.0) continue;
      // Break the reflection into horizontal streaks like real ripples do.
      const double streak = 0.55 + 0.45 * SmoothStep(0.3, 0.7, Noise(x * 0.05, y * 0.7, seed + 3u));
      const TRgb colour{qRed(p) / a, qGreen(p) / a, qBlue(p) / a};
      const TRgb water = FromQRgb(row[x]);
      const TRgb mirrored = Mix(water, Scale(colour, 0.86), 0.75);
      row[x] = ToQRgb(Mix(water, mirrored, a * fade * streak));
    }
  }
}

// Short white strokes of foam: `count` of them scattered over an area given by
// `place`, which maps two numbers in 0..1 to a point and a size.
void Foam(QPainter& p, TRandomSource& rnd, int count, const std::function<QRectF(double, double)>& place,
          int alphaMax) {
  p.setPen(Qt::NoPen);
  for (int i = 0; i < count; ++i) {
    const QRectF r = place(rnd.Next(), rnd.Next());
    const int alpha = static_cast<int>(alphaMax * rnd.Range(0.35, 1.0));
    p.setBrush(QColor(250, 252, 255, alpha));
    p.drawEllipse(r);
  }
}

// Foam as it looks on water: a soft glow with crisp flecks on top. `draw`
// scatters the flecks with the given strength; it runs twice with the same
// seed, once to be blurred and once sharp.
void PaintWake(QImage& image, std::uint32_t seed,
               const std::function<void(QPainter&, TRandomSource&, double)>& draw) {
  QImage layer = Layer(image.width(), image.height());
  for (int pass = 0; pass < 2; ++pass) {
    {
      QPainter p(&layer);
      p.setRenderHint(QPainter::Antialiasing);
      TRandomSource rnd(seed);
      draw(p, rnd, pass == 0 ? 1.0 : 0.55);
    }
    if (pass == 0) Blur(layer, 1);
  }
  Over(image, layer);
}

// ---- the splash picture ---------------------------------------------------

constexpr int SplashW = 500;
constexpr int SplashH = 286;
constexpr int SplashHorizon = 140;

void PaintSplashSky(QImage& image) {
  const TRgb pale{160, 194, 224};
  const TRgb white{255, 255, 255};
  const TRgb haze{214, 226, 236};
  for (int y = 0; y < SplashHorizon; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double v = static_cast<double>(y) / SplashHorizon;
    for (int x = 0; x < SplashW; ++x) {
      const double u = static_cast<double>(x) / SplashW;
      // Pale blue in the lower left, white towards the upper right.
      const double toWhite = SmoothStep(0.15, 1.05, u * 0.85 + (1.0 - v) * 0.55);
      TRgb c = Mix(pale, white, toWhite);
      // Thin high clouds drifting along, mostly where the sky is still blue.
      const double cloud = Fbm(x * 0.008, y * 0.04, 5, 11u);
      const double amount = SmoothStep(0.5, 0.78, cloud) * (1.0 - toWhite * 0.7) * 0.55;
      c = Mix(c, TRgb{248, 250, 253}, amount);
      c = Mix(c, haze, std::pow(v, 5.0) * 0.65);
      row[x] = ToQRgb(c);
    }
  }
}

// A distant headland on the left, blue in the haze.
QPainterPath SplashCoastPath() {
  QPainterPath land;
  land.moveTo(0, SplashHorizon + 0.5);
  for (int x = 0; x <= 120; x += 2) {
    const double t = x / 120.0;
    const double height = 11.0 * (1.0 - SmoothStep(0.35, 1.0, t)) * (0.8 + 0.4 * Fbm(x * 0.05, 0.5, 3, 5u)) + 1.0;
    land.lineTo(x, SplashHorizon + 0.5 - height);
  }
  land.lineTo(126, SplashHorizon + 0.5);
  land.closeSubpath();
  return land;
}

const QColor SplashCoastColour(132, 158, 184, 170);

// The white two-deck passenger motor ship, bow to the right, drawn with its
// waterline on y = 0 and its stern at x = 0. Everything is white steel lit from
// the upper right, with rows of dark windows.
template <class TPainter>
void DrawPassengerShip(TPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  const QColor steel(246, 248, 250);
  const QColor shade(206, 214, 224);
  const QColor glass(46, 66, 92);

  // Hull: a raked bow, a rounded stern, a sheer that rises towards the bow.
  QPainterPath hull;
  hull.moveTo(6, 0);
  hull.cubicTo(1, -2, -2, -10, -1, -17);
  hull.cubicTo(60, -17.5, 150, -18.0, 196, -20.5);
  hull.lineTo(236, -25);
  hull.cubicTo(231, -14, 226, -5, 219, 0);
  hull.closeSubpath();
  QLinearGradient hullShade(0, -25, 0, 0);
  hullShade.setColorAt(0.0, steel);
  hullShade.setColorAt(0.65, QColor(232, 236, 241));
  hullShade.setColorAt(1.0, shade);
  p.setPen(Qt::NoPen);
  p.setBrush(hullShade);
  p.drawPath(hull);
  p.save();
  p.setClipPath(hull);
  // Dark blue boot-top along the waterline and a blue band along the side.
  p.fillRect(QRectF(-5, -3.2, 250, 4), QColor(28, 44, 82));
  QPainterPath band;
  band.moveTo(-5, -8.5);
  band.cubicTo(80, -8.8, 170, -9.5, 240, -14.5);
  band.lineTo(240, -12.5);
  band.cubicTo(170, -7.5, 80, -6.8, -5, -6.6);
  band.closeSubpath();
  p.fillPath(band, QColor(38, 92, 160));
  // Portholes.
  p.setBrush(QColor(60, 76, 98));
  for (int x = 18; x <= 200; x += 9) p.drawEllipse(QPointF(x, -12.6), 1.1, 1.1);
  // The shadow of the overhanging deck.
  QLinearGradient overhang(0, -18, 0, -14);
  overhang.setColorAt(0.0, QColor(80, 95, 115, 90));
  overhang.setColorAt(1.0, QColor(80, 95, 115, 0));
  p.fillRect(QRectF(14, -18.5, 190, 4.5), overhang);
  p.restore();
  // Anchor on the bow.
  p.setBrush(QColor(70, 80, 95));
  p.drawEllipse(QPointF(221, -17.2), 1.5, 1.0);

  auto deck = [&](double left, double right, double bottom, double top, double frontRake) {
    QPainterPath d;
    d.moveTo(left, bottom);
    d.lineTo(right, bottom);
    d.lineTo(right - frontRake, top);
    d.lineTo(left + 1.5, top);
    d.closeSubpath();
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0.0, QColor(250, 251, 253));
    g.setColorAt(1.0, QColor(222, 228, 236));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(d);
    // Deck edge: a bright rim with a thin shadow under it.
    p.fillRect(QRectF(left - 3, top - 1.4, right - left + 4 - frontRake, 1.6), QColor(255, 255, 255));
    p.fillRect(QRectF(left - 3, top + 0.2, right - left + 4 - frontRake, 0.8), QColor(150, 162, 178, 160));
  };
  auto windows = [&](double from, double to, double top, double height, double width, double step) {
    for (double x = from; x + width <= to; x += step) {
      QLinearGradient g(0, top, 0, top + height);
      g.setColorAt(0.0, QColor(96, 122, 150));
      g.setColorAt(0.5, glass);
      g.setColorAt(1.0, QColor(28, 40, 58));
      p.fillRect(QRectF(x, top, width, height), g);
    }
  };
  auto railing = [&](double from, double to, double y) {
    p.setPen(QPen(QColor(120, 130, 145), 0.6));
    p.drawLine(QPointF(from, y), QPointF(to, y));
    for (double x = from; x <= to; x += 3.0) p.drawLine(QPointF(x, y), QPointF(x, y + 3.0));
    p.setPen(Qt::NoPen);
  };

  // Main deck.
  deck(20, 202, -18.5, -33, 7);
  windows(27, 194, -29.5, 6.0, 5.5, 8.0);
  // The promenade under the main deck roof.
  railing(14, 198, -21.5);
  // Upper deck.
  railing(22, 48, -37);
  deck(46, 176, -33, -45, 6);
  windows(52, 150, -42, 5.0, 4.5, 6.5);
  railing(178, 196, -37);
  // Wheelhouse with its slanted windows.
  deck(140, 174, -45, -54, 5);
  QPainterPath bridgeGlass;
  bridgeGlass.moveTo(150, -52.2);
  bridgeGlass.lineTo(171.5, -52.2);
  bridgeGlass.lineTo(172.6, -48.5);
  bridgeGlass.lineTo(150, -48.5);
  bridgeGlass.closeSubpath();
  p.fillPath(bridgeGlass, glass);
  // Lifeboats on the upper deck.
  for (double x : {58.0, 112.0}) {
    p.setBrush(QColor(236, 118, 34));
    p.drawRoundedRect(QRectF(x, -49.5, 16, 4.2), 2.0, 2.0);
    p.setBrush(QColor(255, 170, 90));
    p.drawRoundedRect(QRectF(x + 1, -49.3, 14, 1.3), 0.6, 0.6);
  }
  // Funnel, raked aft, with a blue band and a black top.
  QPainterPath funnel;
  funnel.moveTo(86, -45);
  funnel.lineTo(106, -45);
  funnel.lineTo(102, -63);
  funnel.lineTo(84, -63);
  funnel.closeSubpath();
  QLinearGradient fg(84, 0, 106, 0);
  fg.setColorAt(0.0, QColor(214, 222, 232));
  fg.setColorAt(0.6, QColor(250, 251, 253));
  fg.setColorAt(1.0, QColor(232, 236, 242));
  p.setBrush(fg);
  p.drawPath(funnel);
  p.save();
  p.setClipPath(funnel);
  p.fillRect(QRectF(80, -58.5, 30, 4.0), QColor(38, 92, 160));
  p.fillRect(QRectF(80, -63.5, 30, 2.6), QColor(30, 32, 38));
  p.restore();
  // Mast with a radar bar, and the flagstaff at the stern.
  p.setPen(QPen(QColor(90, 100, 115), 1.0));
  p.drawLine(QPointF(160, -54), QPointF(158, -72));
  p.drawLine(QPointF(153, -66), QPointF(164, -66));
  p.setPen(QPen(QColor(90, 100, 115), 0.8));
  p.drawLine(QPointF(2, -17), QPointF(0, -31));
  p.setPen(Qt::NoPen);
  p.fillRect(QRectF(-7.5, -31, 7.5, 1.6), QColor(255, 255, 255));
  p.fillRect(QRectF(-7.5, -29.4, 7.5, 1.6), QColor(40, 80, 190));
  p.fillRect(QRectF(-7.5, -27.8, 7.5, 1.6), QColor(210, 40, 40));
}

// The small open motor boat with one person aboard, bow to the right, drawn
// with its waterline on y = 0 and its transom at x = 0.
template <class TPainter>
void DrawMotorBoat(TPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  // Outboard motor on the transom.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(44, 48, 56));
  p.drawRoundedRect(QRectF(-7.5, -19, 8.5, 8.5), 2.5, 2.5);
  p.fillRect(QRectF(-4.8, -11, 2.6, 11), QColor(36, 40, 46));
  p.setBrush(QColor(120, 128, 140));
  p.drawRoundedRect(QRectF(-6.8, -18.2, 3.0, 2.0), 0.8, 0.8);

  // Hull with the bow lifted, as a boat under way carries it.
  QPainterPath hull;
  hull.moveTo(0, 0.5);
  hull.lineTo(-0.5, -12);
  hull.cubicTo(30, -12.5, 60, -14, 88, -19);
  hull.cubicTo(82, -10, 74, -3, 62, 0.5);
  hull.closeSubpath();
  QLinearGradient hg(0, -19, 0, 1);
  hg.setColorAt(0.0, QColor(252, 252, 252));
  hg.setColorAt(0.7, QColor(226, 231, 238));
  hg.setColorAt(1.0, QColor(180, 190, 204));
  p.setBrush(hg);
  p.drawPath(hull);
  p.save();
  p.setClipPath(hull);
  QPainterPath stripe;
  stripe.moveTo(-2, -7.6);
  stripe.cubicTo(30, -8.0, 60, -9.2, 92, -14.0);
  stripe.lineTo(92, -11.8);
  stripe.cubicTo(60, -7.0, 30, -5.8, -2, -5.6);
  stripe.closeSubpath();
  p.fillPath(stripe, QColor(196, 36, 40));
  p.fillRect(QRectF(-2, -1.6, 100, 3), QColor(40, 46, 60));
  p.restore();
  // Gunwale.
  p.setPen(QPen(QColor(255, 255, 255), 1.2));
  QPainterPath rim;
  rim.moveTo(-0.5, -12);
  rim.cubicTo(30, -12.5, 60, -14, 88, -19);
  p.setBrush(Qt::NoBrush);
  p.drawPath(rim);
  p.setPen(Qt::NoPen);

  // The person at the wheel: life jacket, arms forward, a cap.
  const double px = 30.0;
  p.setBrush(QColor(34, 48, 86));  // back of the seat
  p.drawRoundedRect(QRectF(px - 6.5, -19.5, 3.0, 8.0), 1.0, 1.0);
  QPainterPath body;
  body.moveTo(px - 4.5, -12.3);
  body.cubicTo(px - 5.2, -18, px - 4.6, -24, px - 0.8, -25.5);
  body.cubicTo(px + 2.8, -25.6, px + 4.2, -20, px + 4.0, -12.6);
  body.closeSubpath();
  QLinearGradient jacket(px - 5, 0, px + 4, 0);
  jacket.setColorAt(0.0, QColor(196, 70, 26));
  jacket.setColorAt(1.0, QColor(246, 128, 44));
  p.setBrush(jacket);
  p.drawPath(body);
  p.setPen(QPen(QColor(220, 100, 36), 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(px + 1.5, -21.5), QPointF(px + 8.0, -17.0));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(226, 178, 142));  // face and hand
  p.drawEllipse(QPointF(px + 0.4, -29.0), 3.3, 3.6);
  p.drawEllipse(QPointF(px + 8.6, -16.8), 1.2, 1.2);
  p.setBrush(QColor(36, 52, 92));  // cap
  QPainterPath cap;
  cap.moveTo(px - 3.2, -29.6);
  cap.cubicTo(px - 3.0, -34, px + 3.6, -34, px + 3.6, -30.2);
  cap.lineTo(px + 6.0, -29.8);
  cap.lineTo(px + 3.4, -29.0);
  cap.closeSubpath();
  p.drawPath(cap);
  // Windscreen in front of the wheel.
  QPainterPath screen;
  screen.moveTo(px + 10, -13.2);
  screen.lineTo(px + 14, -22.5);
  screen.lineTo(px + 17.5, -22.5);
  screen.lineTo(px + 18.5, -13.6);
  screen.closeSubpath();
  p.setBrush(QColor(170, 206, 232, 170));
  p.setPen(QPen(QColor(90, 100, 112), 0.8));
  p.drawPath(screen);
  p.setPen(Qt::NoPen);
}

// The title, the line under it, and the drop shadow of the title.
QPainterPath SplashTitlePath() { return TextPath(QStringLiteral("Velmora"), Font(62, true), QPointF(16, 66)); }

template <class TPainter>
void DrawSplashTitle(TPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 20, 0, 66);
  g.setColorAt(0.0, QColor(136, 158, 186));
  g.setColorAt(1.0, QColor(84, 106, 138));
  p.setPen(QPen(QColor(250, 252, 255, 160), 1.0));
  p.setBrush(g);
  p.drawPath(SplashTitlePath());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(26, 34, 48));
  p.drawPath(TextPath(QStringLiteral("Морской бой по локальной сети"), Font(14, false), QPointF(20, 88)));
}

const QPointF SplashShip(132.0, 171.0);
const QPointF SplashBoat(344.0, 254.0);

// With `vectors` false: only what is raster by nature (sky, sea, the
// reflections, the wakes and the title's shadow), the background layer under
// the drawn shapes.
QImage DrawSplash(bool vectors = true) {
  QImage image(SplashW, SplashH, QImage::Format_RGB32);
  PaintSplashSky(image);
  PaintSea(image, TSeaStyle{SplashHorizon, TRgb{176, 200, 220}, TRgb{16, 64, 122}, TRgb{220, 232, 242}, 0.34, 0.30,
                            0.35, 21u});
  if (vectors) {
    QImage layer = Layer(SplashW, SplashH);
    {
      QPainter p(&layer);
      p.setRenderHint(QPainter::Antialiasing);
      p.fillPath(SplashCoastPath(), SplashCoastColour);
    }
    Over(image, layer);
  }

  // The ship, its reflection and its wake.
  const QPointF ship = SplashShip;
  QImage shipLayer = Layer(SplashW, SplashH);
  {
    QPainter p(&shipLayer);
    p.translate(ship);
    DrawPassengerShip(p);
  }
  Reflect(image, shipLayer, static_cast<int>(ship.y()), 40, 0.62, 3.0, 31u);
  PaintWake(image, 7u, [&](QPainter& p, TRandomSource& rnd, double k) {
    // Wake behind the stern, spreading and thinning to the left.
    Foam(p, rnd, 170, [&](double a, double b) {
      const double t = a * a;
      const double x = ship.x() + 4 - t * 125.0;
      const double y = ship.y() - 0.6 + (b - 0.5) * (1.5 + t * 7.0);
      return QRectF(x, y, 2.0 + (1 - t) * 6.0 * b, 1.0);
    }, static_cast<int>(220 * k));
    // Bow wave.
    Foam(p, rnd, 70, [&](double a, double b) {
      const double x = ship.x() + 170 + a * 52.0;
      const double y = ship.y() - 0.8 + (b - 0.5) * 2.0;
      return QRectF(x, y, 2.0 + 5.0 * b, 1.0);
    }, static_cast<int>(230 * k));
  });
  if (vectors) Over(image, shipLayer);

  // The motor boat in the foreground, with its wake.
  const QPointF boat = SplashBoat;
  QImage boatLayer = Layer(SplashW, SplashH);
  {
    QPainter p(&boatLayer);
    p.translate(boat);
    DrawMotorBoat(p);
  }
  Reflect(image, boatLayer, static_cast<int>(boat.y()), 22, 0.55, 2.0, 41u);
  PaintWake(image, 9u, [&](QPainter& p, TRandomSource& rnd, double k) {
    // The V of the wake opening behind the boat, and the churned water at the motor.
    for (int side = -1; side <= 1; side += 2) {
      Foam(p, rnd, 140, [&](double a, double b) {
        const double t = a;
        const double x = boat.x() - 4 - t * 150.0;
        const double y = boat.y() + 1.0 + side * t * (side < 0 ? 9.0 : 16.0) + (b - 0.5) * (1.0 + t * 3.0);
        return QRectF(x, y, 2.5 + (1 - t) * 7.0 * b, 1.2 + (1 - t) * 0.8);
      }, static_cast<int>(240 * k));
    }
    Foam(p, rnd, 90, [&](double a, double b) {
      const double x = boat.x() - 34 + a * 34.0;
      const double y = boat.y() + (b - 0.5) * 5.0;
      return QRectF(x, y, 3.0 + 5.0 * b, 1.6);
    }, static_cast<int>(250 * k));
    // Spray at the bow.
    Foam(p, rnd, 40, [&](double a, double b) {
      const double x = boat.x() + 56 + a * 22.0;
      const double y = boat.y() - 1.5 + (b - 0.5) * 3.0 - a * 2.0;
      return QRectF(x, y, 2.0 + 3.0 * b, 1.4);
    }, static_cast<int>(250 * k));
  });
  if (vectors) Over(image, boatLayer);

  // The title and the line under it.
  {
    QImage shadow = Layer(SplashW, SplashH);
    {
      QPainter p(&shadow);
      p.setRenderHint(QPainter::Antialiasing);
      p.translate(2.0, 2.5);
      p.fillPath(SplashTitlePath(), QColor(40, 60, 90, 110));
    }
    Blur(shadow, 2);
    Over(image, shadow);
    if (vectors) {
      QPainter p(&image);
      DrawSplashTitle(p);
    }
  }
  return image;
}

// ---- the victory picture ---------------------------------------------------

constexpr int WinW = 255;
constexpr int WinH = 203;
constexpr int WinHorizon = 112;

void PaintHazySky(QImage& image) {
  const TRgb top{150, 176, 204};
  const TRgb low{214, 222, 230};
  for (int y = 0; y < WinHorizon; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double v = static_cast<double>(y) / WinHorizon;
    for (int x = 0; x < WinW; ++x) {
      const double u = static_cast<double>(x) / WinW;
      TRgb c = Mix(top, low, std::pow(v, 0.8));
      // Veils of haze and a soft brightness where the sun stands behind it.
      const double veil = Fbm(x * 0.015, y * 0.06, 5, 51u);
      c = Mix(c, TRgb{232, 236, 240}, SmoothStep(0.42, 0.8, veil) * 0.5);
      const double sun = std::exp(-((u - 0.72) * (u - 0.72) * 9.0 + (v - 0.55) * (v - 0.55) * 5.0));
      c = Mix(c, TRgb{246, 244, 236}, sun * 0.35);
      row[x] = ToQRgb(c);
    }
  }
}

// A small white sloop, bow to the right, waterline on y = 0, mast at x = 0.
template <class TPainter>
void DrawSailingBoat(TPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Mainsail, from the mast back along the boom, filled by the wind.
  QPainterPath main;
  main.moveTo(-0.6, -55);
  main.cubicTo(-8, -36, -16, -20, -21, -9.5);
  main.lineTo(-0.6, -8.5);
  main.closeSubpath();
  QLinearGradient mg(-21, 0, 0, 0);
  mg.setColorAt(0.0, QColor(214, 220, 228));
  mg.setColorAt(0.7, QColor(252, 252, 250));
  mg.setColorAt(1.0, QColor(236, 238, 240));
  p.setBrush(mg);
  p.drawPath(main);
  // Jib, from the masthead to the bow.
  QPainterPath jib;
  jib.moveTo(1.2, -50);
  jib.cubicTo(8, -34, 15, -20, 20.5, -9.0);
  jib.lineTo(1.2, -9.0);
  jib.closeSubpath();
  QLinearGradient jg(1, 0, 20, 0);
  jg.setColorAt(0.0, QColor(226, 230, 236));
  jg.setColorAt(1.0, QColor(255, 255, 252));
  p.setBrush(jg);
  p.drawPath(jib);
  // Seams on the mainsail.
  p.setPen(QPen(QColor(190, 198, 210, 160), 0.5));
  for (int i = 1; i <= 4; ++i) {
    const double y = -8.5 - i * 9.0;
    const double t = (55.0 + y) / (55.0 - 9.5);
    const double edge = -0.6 - 20.4 * std::pow(t, 1.2);
    p.drawLine(QPointF(edge + 0.8, y), QPointF(-0.8, y));
  }
  // Mast and boom.
  p.setPen(QPen(QColor(110, 112, 118), 1.0));
  p.drawLine(QPointF(0, -57), QPointF(0, -6));
  p.drawLine(QPointF(0, -8.6), QPointF(-21.5, -9.4));
  p.setPen(Qt::NoPen);
  // Hull.
  QPainterPath hull;
  hull.moveTo(-21, -6.8);
  hull.cubicTo(-5, -6.2, 12, -6.6, 25, -8.5);
  hull.cubicTo(21, -3, 14, 0, 4, 0.5);
  hull.lineTo(-17, 0.5);
  hull.cubicTo(-20, -1, -21, -4, -21, -6.8);
  hull.closeSubpath();
  QLinearGradient hg(0, -8.5, 0, 0.5);
  hg.setColorAt(0.0, QColor(255, 255, 255));
  hg.setColorAt(1.0, QColor(196, 206, 218));
  p.setBrush(hg);
  p.drawPath(hull);
  p.save();
  p.setClipPath(hull);
  p.fillRect(QRectF(-25, -1.6, 55, 3), QColor(30, 46, 86));
  p.restore();
}

// "Вы выиграли!" across the top, fitted to 236 pixels.
QPainterPath VictoryTitlePath() {
  const QString text = QStringLiteral("Вы выиграли!");
  QPainterPath path = TextPath(text, Font(40, true), QPointF(0, 0));
  const QRectF box = path.boundingRect();
  const double scale = 236.0 / box.width();
  QTransform fit;
  fit.translate(WinW / 2.0, 12.0);
  fit.scale(scale, scale);
  fit.translate(-box.center().x(), -box.top());
  return fit.map(path);
}

template <class TPainter>
void DrawVictoryTitle(TPainter& p) {
  const QPainterPath path = VictoryTitlePath();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF fitted = path.boundingRect();
  QLinearGradient red(0, fitted.top(), 0, fitted.bottom());
  red.setColorAt(0.0, QColor(250, 64, 48));
  red.setColorAt(0.5, QColor(224, 24, 20));
  red.setColorAt(1.0, QColor(170, 8, 10));
  p.setPen(QPen(QColor(110, 0, 0), 0.8));
  p.setBrush(red);
  p.drawPath(path);
}

const QPointF VictoryBoat(127.0, 146.0);

QImage DrawVictory(bool vectors = true) {
  QImage image(WinW, WinH, QImage::Format_RGB32);
  PaintHazySky(image);
  PaintSea(image, TSeaStyle{WinHorizon, TRgb{150, 178, 200}, TRgb{18, 78, 150}, TRgb{214, 222, 230}, 0.42, 0.38,
                            0.25, 61u});

  const QPointF boat = VictoryBoat;
  QImage boatLayer = Layer(WinW, WinH);
  {
    QPainter p(&boatLayer);
    p.translate(boat);
    DrawSailingBoat(p);
  }
  Reflect(image, boatLayer, static_cast<int>(boat.y()), 34, 0.55, 2.0, 71u);
  PaintWake(image, 13u, [&](QPainter& p, TRandomSource& rnd, double k) {
    Foam(p, rnd, 50, [&](double a, double b) {
      const double x = boat.x() - 18 - a * 40.0;
      const double y = boat.y() + 0.2 + (b - 0.5) * (1.0 + a * 4.0);
      return QRectF(x, y, 1.5 + (1 - a) * 4.0 * b, 1.0);
    }, static_cast<int>(200 * k));
    Foam(p, rnd, 20, [&](double a, double b) {
      const double x = boat.x() + 14 + a * 12.0;
      const double y = boat.y() - 0.5 + (b - 0.5) * 1.6;
      return QRectF(x, y, 1.5 + 2.5 * b, 1.0);
    }, static_cast<int>(220 * k));
  });
  if (vectors) Over(image, boatLayer);

  // Red letters over a dark soft shadow.
  QImage shadow = Layer(WinW, WinH);
  {
    QPainter p(&shadow);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(2.2, 2.6);
    p.fillPath(VictoryTitlePath(), QColor(20, 8, 8, 230));
  }
  Blur(shadow, 1);
  Over(image, shadow);
  if (vectors) {
    QPainter p(&image);
    DrawVictoryTitle(p);
  }
  return image;
}

// ---- the program's icon -------------------------------------------------------
//
// A corner of the board: a blue tile with 4 x 4 cells, two misses, a ship of
// four with a hit on its third cell, and the cross-hair on the fourth. The
// shapes are listed once, on a 256-unit square, and both the SVG file and
// the PNG files are made from that list, so they cannot drift apart. Only
// solid colours and vertical linear gradients, which every SVG reader
// draws the same.

constexpr double IconUnits = 256.0;

struct TIconShape {
  QPainterPath Path;
  QGradientStops Fill;  // empty: not filled; one stop: a plain colour
  QColor Stroke;        // invalid: no outline
  double StrokeWidth = 0.0;
};

// A fill running from the top of the shape to its bottom.
QGradientStops Vertical(std::initializer_list<std::pair<double, QColor>> stops) {
  QGradientStops result;
  for (const auto& stop : stops) result.append(stop);
  return result;
}

QGradientStops Plain(QColor colour) { return {{0.0, colour}}; }

std::vector<TIconShape> IconShapes() {
  std::vector<TIconShape> shapes;
  auto add = [&](QPainterPath path, QGradientStops fill, QColor stroke = QColor(), double width = 0.0) {
    shapes.push_back({std::move(path), std::move(fill), stroke, width});
  };
  auto roundRect = [](double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
  };
  auto circle = [](double cx, double cy, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
  };
  // Cell (col, row) of the 4 x 4 board.
  auto cellX = [](int col) { return 28.0 + 52.0 * col; };

  // The tile: deep water, lighter at the top.
  add(roundRect(12, 12, 232, 232, 44),
      Vertical({{0.0, QColor(74, 142, 206)}, {0.55, QColor(33, 92, 156)}, {1.0, QColor(14, 48, 92)}}),
      QColor(8, 30, 60), 4.0);
  // The cells, faintly lighter than the water.
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      add(roundRect(cellX(col), cellX(row), 44, 44, 8), Plain(QColor(255, 255, 255, 38)));
    }
  }
  // Two misses: dark dots.
  for (auto [col, row] : {std::pair{1, 0}, std::pair{0, 3}}) {
    add(circle(cellX(col) + 22, cellX(row) + 22, 7), Plain(QColor(10, 28, 54)));
  }
  // The ship of four along the third row.
  add(roundRect(cellX(0) + 2, cellX(2) + 3, 52 * 3 + 40, 38, 19),
      Vertical({{0.0, QColor(150, 226, 128)}, {0.5, QColor(70, 170, 58)}, {1.0, QColor(28, 100, 22)}}),
      QColor(16, 60, 12), 3.0);
  // The hit: a burning red bead on the third cell.
  add(circle(cellX(2) + 22, cellX(2) + 22, 17),
      Vertical({{0.0, QColor(255, 176, 110)}, {0.45, QColor(232, 78, 30)}, {1.0, QColor(140, 24, 0)}}),
      QColor(90, 14, 0), 3.0);
  // The cross-hair over the fourth: a ring and four ticks, white on a dark rim.
  const double cx = cellX(3) + 22;
  const double cy = cellX(2) + 22;
  QPainterPath ring;
  ring.addEllipse(QPointF(cx, cy), 20, 20);
  QPainterPath ticks;
  for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
    ticks.moveTo(cx + dx * 10.0, cy + dy * 10.0);
    ticks.lineTo(cx + dx * 30.0, cy + dy * 30.0);
  }
  for (const QPainterPath& part : {ring, ticks}) add(part, {}, QColor(8, 30, 60), 11.0);
  for (const QPainterPath& part : {ring, ticks}) add(part, {}, QColor(255, 255, 255), 5.0);
  return shapes;
}

void PaintIcon(QPainter& p, const std::vector<TIconShape>& shapes) {
  for (const TIconShape& shape : shapes) {
    if (shape.Fill.size() == 1) {
      p.setBrush(shape.Fill.front().second);
    } else if (!shape.Fill.isEmpty()) {
      const QRectF box = shape.Path.boundingRect();
      QLinearGradient gradient(0, box.top(), 0, box.bottom());
      gradient.setStops(shape.Fill);
      p.setBrush(gradient);
    } else {
      p.setBrush(Qt::NoBrush);
    }
    if (shape.Stroke.isValid()) {
      p.setPen(QPen(shape.Stroke, shape.StrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
      p.setPen(Qt::NoPen);
    }
    p.drawPath(shape.Path);
  }
}

QImage DrawIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / IconUnits, size / IconUnits);
  PaintIcon(p, IconShapes());
  p.end();
  return image;
}

// Numbers in the SVG text: at most two decimals, no locale.
QString Number(double v) {
  QString text = QString::number(v, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString SvgColour(QColor c) { return c.name(QColor::HexRgb); }

QString SvgOpacity(const char* attribute, QColor c) {
  if (c.alpha() == 255) return {};
  return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(attribute), Number(c.alphaF()));
}

QString SvgPathData(const QPainterPath& path) {
  QStringList parts;
  QPointF start;  // of the current subpath
  QPointF last;
  // A subpath that ends where it began is closed, so that its outline joins
  // there as it does when Qt draws it.
  auto endSubpath = [&] {
    if (!parts.isEmpty() && last == start) parts << QStringLiteral("Z");
  };
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        endSubpath();
        parts << QStringLiteral("M%1 %2").arg(Number(e.x), Number(e.y));
        start = last = e;
        break;
      case QPainterPath::LineToElement:
        parts << QStringLiteral("L%1 %2").arg(Number(e.x), Number(e.y));
        last = e;
        break;
      case QPainterPath::CurveToElement: {
        // A cubic curve: this element is the first control point, the next
        // two data elements hold the second one and the end point.
        const QPainterPath::Element c2 = path.elementAt(i + 1);
        const QPainterPath::Element end = path.elementAt(i + 2);
        parts << QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(Number(e.x), Number(e.y), Number(c2.x), Number(c2.y), Number(end.x), Number(end.y));
        last = end;
        i += 2;
        break;
      }
      case QPainterPath::CurveToDataElement:
        break;
    }
  }
  endSubpath();
  return parts.join(QLatin1Char(' '));
}

QString IconSvg() {
  const std::vector<TIconShape> shapes = IconShapes();
  QString defs;
  QString body;
  int gradients = 0;
  for (const TIconShape& shape : shapes) {
    QString fill = QStringLiteral(" fill=\"none\"");
    if (shape.Fill.size() == 1) {
      const QColor c = shape.Fill.front().second;
      fill = QStringLiteral(" fill=\"%1\"").arg(SvgColour(c)) + SvgOpacity("fill-opacity", c);
    } else if (!shape.Fill.isEmpty()) {
      const QRectF box = shape.Path.boundingRect();
      const QString id = QStringLiteral("g%1").arg(++gradients);
      defs += QStringLiteral("    <linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"%2\" "
                             "x2=\"0\" y2=\"%3\">\n")
                  .arg(id, Number(box.top()), Number(box.bottom()));
      for (const QGradientStop& stop : shape.Fill) {
        defs += QStringLiteral("      <stop offset=\"%1\" stop-color=\"%2\"%3/>\n")
                    .arg(Number(stop.first), SvgColour(stop.second), SvgOpacity("stop-opacity", stop.second));
      }
      defs += QStringLiteral("    </linearGradient>\n");
      fill = QStringLiteral(" fill=\"url(#%1)\"").arg(id);
    }
    QString stroke;
    if (shape.Stroke.isValid()) {
      stroke = QStringLiteral(" stroke=\"%1\"").arg(SvgColour(shape.Stroke)) +
               SvgOpacity("stroke-opacity", shape.Stroke) +
               QStringLiteral(" stroke-width=\"%1\" stroke-linecap=\"round\" stroke-linejoin=\"round\"")
                   .arg(Number(shape.StrokeWidth));
    }
    // Qt fills paths by the odd-even rule unless told otherwise.
    body += QStringLiteral("  <path d=\"%1\"%2%3 fill-rule=\"evenodd\"/>\n").arg(SvgPathData(shape.Path), fill, stroke);
  }
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                        "viewBox=\"0 0 256 256\">\n"
                        "  <title>Velmora</title>\n"
                        "  <defs>\n") +
         defs + QStringLiteral("  </defs>\n") + body + QStringLiteral("</svg>\n");
}

// ---- output ----------------------------------------------------------------

bool Save(const QImage& image, const QDir& folder, const QString& name) {
  const QString path = folder.filePath(name);
  // 24-bit RGB, no alpha channel.
  if (!image.convertToFormat(QImage::Format_RGB888).save(path, "PNG")) {
    std::fprintf(stderr, "make-assets: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// The icon keeps its transparent corners.
bool SaveIcons(const QDir& folder) {
  const QString sub = folder.filePath(QStringLiteral("icons"));
  if (!QDir().mkpath(sub)) {
    std::fprintf(stderr, "make-assets: cannot create %s\n", qPrintable(sub));
    return false;
  }
  const QDir icons(sub);
  for (int size : {48, 64, 128, 256}) {
    const QString path = icons.filePath(QStringLiteral("velmora-%1.png").arg(size));
    if (!DrawIcon(size).convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
      std::fprintf(stderr, "make-assets: cannot write %s\n", qPrintable(path));
      return false;
    }
    std::printf("%s\n", qPrintable(path));
  }
  const QString path = icons.filePath(QStringLiteral("velmora.svg"));
  QFile svg(path);
  const QByteArray text = IconSvg().toUtf8();
  if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(text) != text.size() || !svg.flush()) {
    std::fprintf(stderr, "make-assets: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// ---- the pictures as SVG sources ---------------------------------------------
//
// The drawing steps above, run once more against TSvgWriter instead of a
// QPainter, give the same shapes as SVG elements. What is raster by nature
// (sky, sea, reflections, wakes, blurred shadows) is written as a PNG layer
// that the SVG places under its shapes.

// Numbers in the SVG text: at most four decimals, no locale.
QString Coord(double v) {
  QString text = QString::number(v, 'f', 4);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString PathData(const QPainterPath& path) {
  QStringList parts;
  QPointF start;
  QPointF last;
  auto endSubpath = [&] {
    if (!parts.isEmpty() && last == start && parts.back() != QLatin1String("Z")) parts << QStringLiteral("Z");
  };
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        endSubpath();
        parts << QStringLiteral("M%1 %2").arg(Coord(e.x), Coord(e.y));
        start = last = e;
        break;
      case QPainterPath::LineToElement:
        parts << QStringLiteral("L%1 %2").arg(Coord(e.x), Coord(e.y));
        last = e;
        break;
      case QPainterPath::CurveToElement: {
        const QPainterPath::Element c2 = path.elementAt(i + 1);
        const QPainterPath::Element end = path.elementAt(i + 2);
        parts << QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(Coord(e.x), Coord(e.y), Coord(c2.x), Coord(c2.y), Coord(end.x), Coord(end.y));
        last = end;
        i += 2;
        break;
      }
      case QPainterPath::CurveToDataElement:
        break;
    }
  }
  endSubpath();
  return parts.join(QLatin1Char(' '));
}

class TSvgWriter {
 public:
  void setRenderHint(QPainter::RenderHint, bool = true) {}
  void setPen(const QPen& pen) { Pen = pen; }
  void setBrush(const QBrush& brush) { Brush = brush; }
  void save() { Saved.push_back(Clip); }
  void restore() {
    Clip = Saved.back();
    Saved.pop_back();
  }
  void setClipPath(const QPainterPath& clip) { Clip = {clip}; }

  void drawPath(const QPainterPath& path) { Shape(PathTag(path), path, Brush, Pen); }
  void fillPath(const QPainterPath& path, const QBrush& brush) { Shape(PathTag(path), path, brush, Qt::NoPen); }
  void fillRect(const QRectF& r, const QBrush& brush) {
    QPainterPath path;
    path.addRect(r);
    Shape(QStringLiteral("rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"")
              .arg(Coord(r.x()), Coord(r.y()), Coord(r.width()), Coord(r.height())),
          path, brush, Qt::NoPen);
  }
  // As a path: QtSvg builds the corners of <rect rx ry> a little differently
  // from QPainter.
  void drawRoundedRect(const QRectF& r, double rx, double ry) {
    QPainterPath path;
    path.addRoundedRect(r, rx, ry);
    drawPath(path);
  }
  void drawEllipse(QPointF c, double rx, double ry) {
    QPainterPath path;
    path.addEllipse(c, rx, ry);
    const QString tag = rx == ry ? QStringLiteral("circle cx=\"%1\" cy=\"%2\" r=\"%3\"").arg(Coord(c.x()), Coord(c.y()), Coord(rx))
                                 : QStringLiteral("ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\"")
                                       .arg(Coord(c.x()), Coord(c.y()), Coord(rx), Coord(ry));
    Shape(tag, path, Brush, Pen);
  }
  void drawEllipse(const QRectF& r) { drawEllipse(r.center(), r.width() / 2, r.height() / 2); }
  void drawLine(QPointF a, QPointF b) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    Shape(QStringLiteral("line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"").arg(Coord(a.x()), Coord(a.y()), Coord(b.x()), Coord(b.y())),
          path, Qt::NoBrush, Pen, /*line=*/true);
  }

  void Begin(const QString& id, const QString& comment, QPointF offset = {}) {
    Flush();
    Body += QStringLiteral("%1<!-- %2 -->\n").arg(Indent(), comment);
    QString transform;
    if (!offset.isNull()) transform = QStringLiteral(" transform=\"translate(%1 %2)\"").arg(Coord(offset.x()), Coord(offset.y()));
    Body += QStringLiteral("%1<g id=\"%2\"%3>\n").arg(Indent(), id, transform);
    ++Depth;
  }
  void End() {
    Flush();
    --Depth;
    Body += Indent() + QStringLiteral("</g>\n");
  }
  void Raw(const QString& line) {
    Flush();
    Body += Indent() + line + QLatin1Char('\n');
  }

  QString Document(int w, int h, const QString& title, const QString& desc) {
    Flush();
    QString text = QStringLiteral(
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!-- SPDX-FileCopyrightText: 2026 The Velmora developers -->\n"
                       "<!-- SPDX-License-Identifier: GPL-3.0-or-later -->\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\"%5 "
                       "width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">\n"
                       "  <title>%3</title>\n"
                       "  <desc>%4</desc>\n")
                       .arg(w)
                       .arg(h)
                       .arg(title.toHtmlEscaped(), desc.toHtmlEscaped(),
                            Body.contains(QLatin1String("xlink:"))
                                ? QStringLiteral(" xmlns:xlink=\"http://www.w3.org/1999/xlink\"")
                                : QString());
    if (!Defs.isEmpty()) text += QStringLiteral("  <defs>\n") + Defs + QStringLiteral("  </defs>\n");
    return text + Body + QStringLiteral("</svg>\n");
  }

 private:
  QString Indent() const { return QString(2 * (Depth + 1), QLatin1Char(' ')); }

  static QString PathTag(const QPainterPath& path) {
    QString tag = QStringLiteral("path d=\"%1\"").arg(PathData(path));
    if (path.fillRule() == Qt::OddEvenFill) tag += QStringLiteral(" fill-rule=\"evenodd\"");
    return tag;
  }

  static QString Opacity(const char* attribute, QColor c) {
    if (c.alpha() == 255) return {};
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(attribute), QString::number(c.alpha() / 255.0, 'g', 8));
  }

  // The paint of a brush: a colour, or a gradient written into <defs>.
  QString Paint(const QBrush& brush, const char* opacityAttribute) {
    if (brush.style() == Qt::SolidPattern) {
      return QStringLiteral("\"%1\"").arg(brush.color().name(QColor::HexRgb)) + Opacity(opacityAttribute, brush.color());
    }
    const QGradient* g = brush.gradient();
    if (!g) return QStringLiteral("\"none\"");
    // Written once per distinct gradient; the id comes last so that equal
    // gradients give equal text.
    QString def;
    if (g->type() == QGradient::LinearGradient) {
      const auto* l = static_cast<const QLinearGradient*>(g);
      def += QStringLiteral("    <linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" x1=\"%2\" y1=\"%3\" x2=\"%4\" y2=\"%5\">\n")
                  .arg(QStringLiteral("@"), Coord(l->start().x()), Coord(l->start().y()), Coord(l->finalStop().x()), Coord(l->finalStop().y()));
    } else {
      const auto* r = static_cast<const QRadialGradient*>(g);
      QString focal;
      if (r->focalPoint() != r->center()) {
        focal = QStringLiteral(" fx=\"%1\" fy=\"%2\"").arg(Coord(r->focalPoint().x()), Coord(r->focalPoint().y()));
      }
      def += QStringLiteral("    <radialGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" cx=\"%2\" cy=\"%3\" r=\"%4\"%5>\n")
                  .arg(QStringLiteral("@"), Coord(r->center().x()), Coord(r->center().y()), Coord(r->radius()), focal);
    }
    for (const QGradientStop& stop : g->stops()) {
      def += QStringLiteral("      <stop offset=\"%1\" stop-color=\"%2\"%3/>\n")
                  .arg(Coord(stop.first), stop.second.name(QColor::HexRgb), Opacity("stop-opacity", stop.second));
    }
    def += g->type() == QGradient::LinearGradient ? QStringLiteral("    </linearGradient>\n")
                                                   : QStringLiteral("    </radialGradient>\n");
    QString& id = Written[def];
    if (id.isEmpty()) {
      id = QStringLiteral("paint%1").arg(++Gradients);
      Defs += QString(def).replace(QStringLiteral("id=\"@\""), QStringLiteral("id=\"%1\"").arg(id));
    }
    return QStringLiteral("\"url(#%1)\"").arg(id);
  }

  void Shape(QString tag, const QPainterPath& path, const QBrush& brush, const QPen& pen, bool line = false) {
    if (!Clip.empty() && !Clip.front().contains(path)) {
      // No clip paths in SVG Tiny: the part inside the clip becomes the shape.
      if (pen.style() != Qt::NoPen) std::fprintf(stderr, "make-assets: outline under a clip\n");
      tag = PathTag(path.intersected(Clip.front()));
    }
    QString attributes;
    if (!line) attributes += QStringLiteral(" fill=") + Paint(brush, "fill-opacity");
    if (pen.style() != Qt::NoPen) {
      attributes += QStringLiteral(" stroke=") + Paint(pen.brush(), "stroke-opacity");
      attributes += QStringLiteral(" stroke-width=\"%1\"").arg(Coord(pen.widthF()));
      const char* cap = pen.capStyle() == Qt::RoundCap ? "round" : pen.capStyle() == Qt::FlatCap ? "butt" : "square";
      const char* join = pen.joinStyle() == Qt::RoundJoin ? "round" : pen.joinStyle() == Qt::BevelJoin ? "bevel" : "miter";
      attributes += QStringLiteral(" stroke-linecap=\"%1\" stroke-linejoin=\"%2\"").arg(QLatin1String(cap), QLatin1String(join));
    }
    if (attributes != RunAttributes) {
      Flush();
      RunAttributes = attributes;
    }
    Run.push_back(tag);
  }

  // A run of three or more shapes drawn alike becomes one group that holds
  // their paint, so that an artist changes it in one place.
  void Flush() {
    if (Run.size() >= 3) {
      Body += QStringLiteral("%1<g%2>\n").arg(Indent(), RunAttributes);
      ++Depth;
      for (const QString& tag : Run) Body += QStringLiteral("%1<%2/>\n").arg(Indent(), tag);
      --Depth;
      Body += Indent() + QStringLiteral("</g>\n");
    } else {
      for (const QString& tag : Run) Body += QStringLiteral("%1<%2%3/>\n").arg(Indent(), tag, RunAttributes);
    }
    Run.clear();
    RunAttributes.clear();
  }
  std::vector<QString> Run;
  QString RunAttributes;

  QPen Pen;
  QBrush Brush;
  std::vector<QPainterPath> Clip;  // empty or one path
  std::vector<std::vector<QPainterPath>> Saved;
  QString Defs;
  QString Body;
  int Depth = 0;
  int Gradients = 0;
  std::map<QString, QString> Written;  // gradient text -> id
};

bool WriteText(const QDir& folder, const QString& name, const QString& content) {
  const QString path = folder.filePath(name);
  QFile file(path);
  const QByteArray bytes = content.toUtf8();
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
    std::fprintf(stderr, "make-assets: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

const char GlyphDesc[] =
    "One cell of the board, 25 x 25 pixels. The program draws the glyph with one transparent colour, the colour of "
    "its bottom-left pixel: the rectangle with id \"key\" gives that colour, the group with id \"glyph\" the "
    "picture. The PNG is this picture drawn 8 times larger and averaged down over the key colour; a pixel that "
    "the picture covers less than one fifth becomes the key colour exactly, every other pixel is kept off it.";

template <class TPaint>
bool WriteGlyphSvg(const QDir& folder, const QString& name, const QString& title, QColor key, const TPaint& paint) {
  TSvgWriter w;
  w.Raw(QStringLiteral("<rect id=\"key\" x=\"0\" y=\"0\" width=\"25\" height=\"25\" fill=\"%1\"/>").arg(key.name(QColor::HexRgb)));
  w.Begin(QStringLiteral("glyph"), title);
  paint(w);
  w.End();
  return WriteText(folder, name, w.Document(Glyph, Glyph, title, QString::fromLatin1(GlyphDesc)));
}

bool WriteSplashSvg(const QDir& folder) {
  if (!Save(DrawSplash(false), folder, QStringLiteral("splash-background.png"))) return false;
  TSvgWriter w;
  w.Raw(QStringLiteral("<!-- Sky, sea, the reflections and wakes of both boats, and the title's shadow -->"));
  w.Raw(QStringLiteral("<image id=\"background\" x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" xlink:href=\"splash-background.png\"/>")
            .arg(SplashW)
            .arg(SplashH));
  w.Begin(QStringLiteral("coast"), QStringLiteral("A distant headland in the haze"));
  w.fillPath(SplashCoastPath(), SplashCoastColour);
  w.End();
  w.Begin(QStringLiteral("ship"), QStringLiteral("The white passenger motor ship; waterline on y = 0, stern at x = 0"), SplashShip);
  DrawPassengerShip(w);
  w.End();
  w.Begin(QStringLiteral("motor-boat"), QStringLiteral("The motor boat with one person aboard; waterline on y = 0, transom at x = 0"),
          SplashBoat);
  DrawMotorBoat(w);
  w.End();
  w.Begin(QStringLiteral("title"), QStringLiteral("\"Velmora\" in DejaVu Sans Bold 62 px, and \"Морской бой по локальной сети\" in DejaVu Sans 14 px, as outlines"));
  DrawSplashTitle(w);
  w.End();
  return WriteText(folder, QStringLiteral("splash.svg"),
                   w.Document(SplashW, SplashH, QStringLiteral("Velmora: the splash picture"),
                              QStringLiteral("A white passenger ship and a motor boat on the open sea under a pale sky, "
                                             "with the title. The layer splash-background.png holds the sky, the sea, "
                                             "the reflections and wakes of both boats and the title's shadow: "
                                             "moving a boat or changing the title means touching it up too.")));
}

bool WriteVictorySvg(const QDir& folder) {
  if (!Save(DrawVictory(false), folder, QStringLiteral("victory-background.png"))) return false;
  TSvgWriter w;
  w.Raw(QStringLiteral("<!-- Hazy sky, sea, the boat's reflection and wake, and the title's shadow -->"));
  w.Raw(QStringLiteral("<image id=\"background\" x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" xlink:href=\"victory-background.png\"/>")
            .arg(WinW)
            .arg(WinH));
  w.Begin(QStringLiteral("sailing-boat"), QStringLiteral("A small white sloop; waterline on y = 0, mast at x = 0"), VictoryBoat);
  DrawSailingBoat(w);
  w.End();
  w.Begin(QStringLiteral("title"), QStringLiteral("\"Вы выиграли!\" in DejaVu Sans Bold, fitted to 236 pixels, as outlines"));
  DrawVictoryTitle(w);
  w.End();
  return WriteText(folder, QStringLiteral("victory.svg"),
                   w.Document(WinW, WinH, QStringLiteral("Velmora: the victory picture"),
                              QStringLiteral("Open blue sea under a hazy sky with a small white sailing boat, and "
                                             "\"Вы выиграли!\" in red letters across the top. The layer "
                                             "victory-background.png holds the sky, the sea, the boat's reflection "
                                             "and wake and the title's shadow.")));
}

bool WriteSources(const QDir& folder) {
  return WriteGlyphSvg(folder, QStringLiteral("glyph0.svg"), QStringLiteral("Glyph 0: a cell not learned yet"), Qt::black,
                       PaintGlyph0) &&
         WriteGlyphSvg(folder, QStringLiteral("glyph1.svg"), QStringLiteral("Glyph 1: an intact ship cell"), Qt::black,
                       BeadPainter(QColor(104, 200, 92), QColor(57, 155, 49), QColor(22, 78, 18), QColor(214, 255, 200))) &&
         WriteGlyphSvg(folder, QStringLiteral("glyph2.svg"), QStringLiteral("Glyph 2: a hit ship cell"), Qt::black,
                       BeadPainter(QColor(214, 86, 34), QColor(155, 38, 0), QColor(80, 16, 0), QColor(255, 208, 160))) &&
         WriteGlyphSvg(folder, QStringLiteral("glyph3.svg"), QStringLiteral("Glyph 3: a known cell without a hit ship"),
                       QColor(255, 0, 0), PaintGlyph3) &&
         WriteSplashSvg(folder) && WriteVictorySvg(folder);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const bool sources = argc == 3 && QByteArray(argv[1]) == "--sources";
  if (argc != 2 && !sources) {
    std::fprintf(stderr, "usage: make-assets [--sources] <output folder>\n");
    return 2;
  }
  QDir folder(QString::fromLocal8Bit(argv[argc - 1]));
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "make-assets: cannot create %s\n", argv[argc - 1]);
    return 1;
  }
  if (!LoadFonts()) return 1;
  if (sources) return WriteSources(folder) ? 0 : 1;

  const bool ok = Save(DrawGlyph0(), folder, QStringLiteral("glyph0.png")) &&
                  Save(DrawBead(QColor(104, 200, 92), QColor(57, 155, 49), QColor(22, 78, 18), QColor(214, 255, 200)),
                       folder, QStringLiteral("glyph1.png")) &&
                  Save(DrawBead(QColor(214, 86, 34), QColor(155, 38, 0), QColor(80, 16, 0), QColor(255, 208, 160)),
                       folder, QStringLiteral("glyph2.png")) &&
                  Save(DrawGlyph3(), folder, QStringLiteral("glyph3.png")) &&
                  Save(DrawSplash(), folder, QStringLiteral("splash.png")) &&
                  Save(DrawVictory(), folder, QStringLiteral("victory.png")) && SaveIcons(folder);
  return ok ? 0 : 1;
}
