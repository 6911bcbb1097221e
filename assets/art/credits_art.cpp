// quavel.021, the credits background: the city at dawn framing a dark window (rows 15..183)
// where the lines rise; quavel.030, the credits font, gold fading to rose, with shaded edges
// in its own entries 222..253 (entry 255 stays unused, as the scene leaves it black).
#include <cmath>

#include "art/check.h"
#include "art/font_art.h"
#include "art/style.h"

namespace quavel::art {

namespace {

using namespace place;
constexpr int kInkFirst = 222, kInkZones = 8, kInkLevels = 4;
constexpr uint8_t kWindow[3] = {1, 1, 6};  // entry 0: the night still in the window

void InkColour(int zone, double level, uint8_t* rgb6) {
  double t = static_cast<double>(zone) / (kInkZones - 1);
  double ink[3] = {1.0, 0.86 - 0.30 * t, 0.48 + 0.12 * t};  // gold to rose
  if (zone == 0) ink[0] = 1.0, ink[1] = 0.95, ink[2] = 0.75;
  for (int a = 0; a < 3; ++a) {
    double bg = kWindow[a] / 63.0;
    rgb6[a] = static_cast<uint8_t>(std::lround((bg + (ink[a] - bg) * level) * 63));
  }
}

// Dawn sky behind the frame, thin clouds in the top strip and birds crossing it.
void DrawDawnSky(cairo_t* cr, Rng& rng) {
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 200);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.40, 0.45, 0.75);
  cairo_pattern_add_color_stop_rgb(sky, 0.5, 0.95, 0.62, 0.62);
  cairo_pattern_add_color_stop_rgb(sky, 1, 1.0, 0.82, 0.50);
  PaintWith(cr, sky);
  for (int i = 0; i < 9; ++i) {
    double x = rng.Uniform() * 320, y = 3 + rng.Uniform() * 9, w = 30 + rng.Uniform() * 50;
    RoundRect(cr, x - w / 2, y, w, 2.5, 1.2);
    cairo_set_source_rgba(cr, 1.0, 0.85, 0.85, 0.55);
    cairo_fill(cr);
  }
  for (int i = 0; i < 6; ++i) {
    double bx = 70 + i * 34 + rng.Uniform() * 12, by = 6 + rng.Uniform() * 5;
    Bird(cr, bx, by, 3, 0.5, 2);
    cairo_set_line_width(cr, 1);
    SetRgb(cr, 0x3a2450);
    cairo_stroke(cr);
  }
}

// A tower lit from the east (the right) by the rising sun, with some of its windows lit.
void DrawTower(cairo_t* cr, Rng& rng, double x, double w, double top, uint32_t body, uint32_t lit,
               bool left) {
  cairo_rectangle(cr, x, top, w, 200 - top);
  SetRgb(cr, body);
  cairo_fill(cr);
  cairo_rectangle(cr, left ? x + w - 2 : x, top, 2, 200 - top);
  SetRgb(cr, lit);
  cairo_fill(cr);
  for (double wy = top + 4; wy < 196; wy += 6)
    for (double wx = x + 3; wx < x + w - 3; wx += 5)
      if (rng.Uniform() < 0.3) {
        cairo_rectangle(cr, wx, wy, 2, 3);
        SetRgb(cr, 0xffd890, 0.85);
        cairo_fill(cr);
      }
}

// Two towers left and two right, and a mast on the left one.
void DrawTowers(cairo_t* cr, Rng& rng) {
  DrawTower(cr, rng, 0, 22, 6, 0x3a2248, 0xf0a070, true);
  DrawTower(cr, rng, 20, 20, 40, 0x2c1a3c, 0xe89070, true);
  DrawTower(cr, rng, 300, 20, 0, 0x3a2248, 0xf0a070, false);
  DrawTower(cr, rng, 280, 20, 28, 0x2c1a3c, 0xe89070, false);
  SetRgb(cr, 0x3a2248);
  cairo_rectangle(cr, 10, 0, 2, 6);
  cairo_fill(cr);
}

// The bottom strip: the skyline at dawn with the sun's rim.
void DrawSunrise(cairo_t* cr) {
  cairo_pattern_t* glow = cairo_pattern_create_radial(160, 204, 4, 160, 204, 90);
  cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.95, 0.70, 1.0);
  cairo_pattern_add_color_stop_rgba(glow, 0.25, 1.0, 0.75, 0.40, 0.8);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.55, 0.50, 0.0);
  cairo_rectangle(cr, 0, 150, 320, 50);
  FillWith(cr, glow);
  cairo_arc(cr, 160, 203, 17, M_PI, 2 * M_PI);
  SetRgb(cr, 0xfff4c8);
  cairo_fill(cr);
  Skyline(cr, 320, 200, 4, 14, 0x2a1838, 0x50305a, 0xffd8a0, 0.15, 33);
}

// The window the credits scroll in: dark, with a fine chrome edge just outside it at the
// top and bottom.
void DrawCreditsWindow(cairo_t* cr) {
  cairo_rectangle(cr, 40, kCreditsTop, 240, kCreditsBottom - kCreditsTop + 1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
  cairo_rectangle(cr, 40, kCreditsTop - 2, 240, 2);
  FillWith(cr, ChromeGradient(kCreditsTop - 2, kCreditsTop));
  cairo_rectangle(cr, 40, kCreditsBottom + 1, 240, 2);
  FillWith(cr, ChromeGradient(kCreditsBottom + 1, kCreditsBottom + 3));
}

// The palette's plan: the window's colour in entry 0 and on every pixel of the window, the
// font's ink zones and levels, and entry 255 black.
void PlanCreditsPalette(Indexer& ix) {
  ix.Reserve(0, kWindow[0], kWindow[1], kWindow[2], true);
  for (int z = 0; z < kInkZones; ++z)
    for (int l = 0; l < kInkLevels; ++l) {
      uint8_t rgb[3];
      InkColour(z, (l + 1.0) / kInkLevels, rgb);
      ix.Reserve(kInkFirst + z * kInkLevels + l, rgb[0], rgb[1], rgb[2]);
    }
  ix.Reserve(255, 0, 0, 0);  // never on a pixel: the scene keeps it black
  for (int y = kCreditsTop; y <= kCreditsBottom; ++y)
    for (int x = 40; x < 280; ++x) ix.Pin(x, y, 0);
}

// The credits font: each glyph row inked in the zone of its height, at the level of its
// coverage.
Font CreditsFont() {
  FontSpec recipe;
  recipe.face = Face::SansBold;
  recipe.pixel_size = 19;
  recipe.spacing = 2;
  recipe.pad_top = 1;
  recipe.pad_bottom = 1;
  recipe.ink = [](int cov, int row, int height) -> uint8_t {
    int level = cov * kInkLevels / 256;  // 0..3
    if (cov < 24) return 0;
    int zone = std::min(kInkZones - 1, row * kInkZones / height);
    return static_cast<uint8_t>(kInkFirst + zone * kInkLevels + level);
  };
  return RenderFont(recipe);
}

}  // namespace

void MakeCredits(ArtFiles& out) {
  Canvas c;
  cairo_t* cr = c.cr();
  Rng rng(21);
  DrawDawnSky(cr, rng);
  DrawTowers(cr, rng);
  DrawSunrise(cr);
  DrawCreditsWindow(cr);
  Indexer ix;
  PlanCreditsPalette(ix);
  std::vector<uint8_t> px = ix.Finish(c);
  out[21] = WriteIffPicture(px, ix.palette());
  out[30] = WriteFont(CreditsFont());
}

}  // namespace quavel::art
