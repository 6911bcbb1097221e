// quavel.017, the intro: the QUAVEL logo in chrome over the night skyline, with a neon
// waveform whose colours flow as the show rotates entries 213..254; quavel.025, the caption
// font (white letters in colour 1, no shading, since the captions show colour 1 only).
#include <cmath>

#include "art/check.h"
#include "art/font_art.h"
#include "art/style.h"

namespace quavel::art {

namespace {

// The neon band: one loop of hues, magenta to cyan and back, bright throughout, so that the
// rotation makes light run along the tube.
void BandColour(int i, int count, uint8_t* rgb6) {
  double t = static_cast<double>(i) / count;
  double w = 0.5 + 0.5 * std::cos(2 * M_PI * t);  // 1 magenta .. 0 cyan
  double pulse = 0.75 + 0.25 * std::cos(4 * M_PI * t);
  double r = (0.25 + 0.75 * w) * pulse, g = (0.35 + 0.55 * (1 - w)) * pulse * 0.95,
         b = (0.85 + 0.15 * (1 - w)) * pulse;
  rgb6[0] = static_cast<uint8_t>(std::lround(std::min(1.0, r) * 63));
  rgb6[1] = static_cast<uint8_t>(std::lround(std::min(1.0, g) * 63));
  rgb6[2] = static_cast<uint8_t>(std::lround(std::min(1.0, b) * 63));
}

double Wave(double x) {
  // An audio-like trace: a few partials under an envelope that swells in the middle.
  double env = std::sin(M_PI * (x - 8) / 304);
  return env *
         (7 * std::sin(x * 0.11) + 4 * std::sin(x * 0.27 + 1.3) + 2 * std::sin(x * 0.61 + 0.4));
}

// Night sky: deep blue above, violet haze over the city; a big low moon behind two layers
// of city.
void DrawNightCity(Canvas& c) {
  cairo_t* cr = c.cr();
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 200);
  cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.01, 0.01, 0.06);
  cairo_pattern_add_color_stop_rgb(sky, 0.45, 0.05, 0.04, 0.18);
  cairo_pattern_add_color_stop_rgb(sky, 0.75, 0.22, 0.07, 0.30);
  cairo_pattern_add_color_stop_rgb(sky, 1.0, 0.10, 0.03, 0.16);
  PaintWith(cr, sky);
  Stars(c, 140, 120, 17);
  cairo_arc(cr, 270, 158, 27, 0, 2 * M_PI);
  cairo_pattern_t* moon = cairo_pattern_create_radial(264, 152, 4, 270, 158, 27);
  cairo_pattern_add_color_stop_rgb(moon, 0, 1.0, 0.80, 0.85);
  cairo_pattern_add_color_stop_rgb(moon, 1, 0.78, 0.38, 0.62);
  FillWith(cr, moon);
  Skyline(cr, 320, 200, 25, 60, 0x241338, 0x3a2458, 0xb070c0, 0.10, 4);
  Skyline(cr, 320, 200, 10, 38, 0x0c0716, 0x1c1230, 0xffc060, 0.22, 9);
}

// The logo: chrome letters, slanted, with a dark outline and a cool glow, and a highlight
// glint on the first letter.
void DrawLogo(cairo_t* cr) {
  cairo_save(cr);
  cairo_matrix_t shear;
  cairo_matrix_init(&shear, 1, 0, -0.18, 1, 18, 0);
  cairo_transform(cr, &shear);
  TextPath(cr, Face::SansBold, 66, 160, 88, "QUAVEL", 1);
  cairo_restore(cr);
  cairo_path_t* logo = cairo_copy_path(cr);
  Glow(cr, 0x6a50ff, 14, 7, 0.55);
  cairo_new_path(cr);
  cairo_append_path(cr, logo);
  FillWith(cr, ChromeGradient(40, 89), true);
  cairo_set_source_rgb(cr, 0.06, 0.03, 0.12);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  cairo_path_destroy(logo);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_move_to(cr, 48, 50);
  cairo_line_to(cr, 50, 45);
  cairo_line_to(cr, 52, 50);
  cairo_line_to(cr, 57, 52);
  cairo_line_to(cr, 52, 54);
  cairo_line_to(cr, 50, 59);
  cairo_line_to(cr, 48, 54);
  cairo_line_to(cr, 43, 52);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The waveform's path.
void TraceWave(cairo_t* to) {
  const double wy = 112;
  cairo_move_to(to, 8, wy + Wave(8));
  for (double x = 9; x <= 312; x += 1) cairo_line_to(to, x, wy + Wave(x));
}

// The neon waveform: its glow in steady colours on the picture, the tube itself into `tube`
// (it takes the rotating band, pinned later); the line under it.
void DrawNeonWave(cairo_t* cr, Mask& tube) {
  TraceWave(cr);
  Glow(cr, 0xd040c0, 9, 5, 0.45);
  cairo_new_path(cr);
  cairo_t* m = tube.cr();
  cairo_set_line_width(m, 3.0);
  cairo_set_line_cap(m, CAIRO_LINE_CAP_ROUND);
  TraceWave(m);
  cairo_stroke(m);
  SetRgb(cr, 0xa0a0d8);
  DrawText(cr, Face::SansBold, 7, 150, 134, "A MUSIC DISK  -  NINE SONGS FOR ONE NIGHT", 1);
}

// The band in its entries, and on the tube. Colour flows with x: the rotation moves each
// colour to the next entry, that is to the right along the tube, by two pixels every sixth
// retrace.
void PlanIntroPalette(Indexer& ix, const Mask& tube) {
  using namespace place;
  for (int i = 0; i < kIntroBandCount; ++i) {
    uint8_t rgb[3];
    BandColour(i, kIntroBandCount, rgb);
    ix.Reserve(kIntroBandFirst + i, rgb[0], rgb[1], rgb[2]);
  }
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (tube.At(x, y) >= 90) ix.Pin(x, y, kIntroBandFirst + ((x / 2) % kIntroBandCount));
}

// Caption font: colour 1 where the outline covers at least half a pixel.
Font CaptionFont() {
  FontSpec recipe;
  recipe.face = Face::SansBold;
  recipe.pixel_size = 28;
  recipe.spacing = 2;
  recipe.pad_top = 1;
  recipe.pad_bottom = 1;
  recipe.ink = [](int cov, int, int) -> uint8_t { return cov >= 128 ? 1 : 0; };
  return RenderFont(recipe);
}

}  // namespace

void MakeIntro(ArtFiles& out) {
  using namespace place;
  Canvas c;
  cairo_t* cr = c.cr();
  DrawNightCity(c);
  DrawLogo(cr);
  Mask tube;
  DrawNeonWave(cr, tube);
  Indexer ix;
  PlanIntroPalette(ix, tube);
  std::vector<uint8_t> px = ix.Finish(c);
  out[17] = WriteIffPicture(px, ix.palette(),
                            {{kIntroBandFirst, kIntroBandFirst + kIntroBandCount - 1, 3186}});
  out[25] = WriteFont(CaptionFont());
}

}  // namespace quavel::art
