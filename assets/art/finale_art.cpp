// quavel.020, the finale: the sun rising through a spiral of dawn colours. Entries 16..239
// hold the spiral, one loop of colours repeated, laid out by angle and distance from the
// sun, so that the show's 80 rotations of that range turn the spiral outwards.
#include <array>
#include <cmath>

#include "art/check.h"
#include "art/style.h"

namespace quavel::art {

namespace {

using namespace place;

// Two loops of dawn colour over the 224 entries: rose, gold, pale sky, lilac.
void DawnColour(int k, uint8_t* rgb6) {
  static const double stops[5][3] = {{0.95, 0.42, 0.55},
                                     {1.00, 0.78, 0.38},
                                     {0.98, 0.93, 0.78},
                                     {0.55, 0.62, 0.92},
                                     {0.95, 0.42, 0.55}};
  double t = std::fmod(2.0 * k / kFinaleBandCount, 1.0) * 4.0;
  int i = std::min(3, static_cast<int>(t));
  double f = t - i;
  f = f * f * (3 - 2 * f);
  for (int a = 0; a < 3; ++a)
    rgb6[a] = static_cast<uint8_t>(std::lround((stops[i][a] * (1 - f) + stops[i + 1][a] * f) * 63));
}

// The sun's centre and radius, and the horizon.
constexpr double kSunX = 160, kSunY = 138, kSunRadius = 26, kHorizon = 150;

// Behind the spiral a mid dawn tone, so that the edges of the sun and the city blend into
// something like the sky around them; the sun: a disc with a bright core.
void DrawSun(cairo_t* cr) {
  const double sx = kSunX, sy = kSunY, sun_r = kSunRadius;
  cairo_set_source_rgb(cr, 0.85, 0.60, 0.62);
  cairo_paint(cr);
  cairo_arc(cr, sx, sy, sun_r, 0, 2 * M_PI);
  cairo_pattern_t* sun = cairo_pattern_create_radial(sx, sy - 4, 2, sx, sy, sun_r);
  cairo_pattern_add_color_stop_rgb(sun, 0, 1.0, 1.0, 0.92);
  cairo_pattern_add_color_stop_rgb(sun, 0.7, 1.0, 0.90, 0.55);
  cairo_pattern_add_color_stop_rgb(sun, 1, 1.0, 0.72, 0.40);
  FillWith(cr, sun);
}

// The water below the horizon with the sun's reflection, and the city's edge.
void DrawWaterAndCity(cairo_t* cr, Rng& rng) {
  const double horizon = kHorizon;
  cairo_rectangle(cr, 0, horizon, 320, 50);
  cairo_pattern_t* sea = cairo_pattern_create_linear(0, horizon, 0, 200);
  cairo_pattern_add_color_stop_rgb(sea, 0, 0.42, 0.26, 0.46);
  cairo_pattern_add_color_stop_rgb(sea, 1, 0.10, 0.06, 0.20);
  FillWith(cr, sea);
  for (int i = 0; i < 24; ++i) {
    double y = horizon + 3 + i * 2.0;
    double w = (34 - i) * (0.7 + 0.6 * rng.Uniform());
    cairo_rectangle(cr, kSunX - w / 2 + (rng.Uniform() - 0.5) * 6, y, w, 1);
    cairo_set_source_rgba(cr, 1.0, 0.85, 0.55, 0.75 - i * 0.025);
    cairo_fill(cr);
  }
  Skyline(cr, 92, horizon + 1, 6, 30, 0x2a1438, 0x4a2858, 0xffd8a0, 0.06, 31);
  cairo_save(cr);
  cairo_translate(cr, 228, 0);
  Skyline(cr, 92, horizon + 1, 6, 34, 0x2a1438, 0x4a2858, 0xffd8a0, 0.06, 32);
  cairo_restore(cr);
}

struct BirdPlace {
  double x, y;
};

// A few birds in the dawn, in front of the spiral; gives where they are.
std::array<BirdPlace, 5> DrawBirds(cairo_t* cr, Rng& rng) {
  std::array<BirdPlace, 5> at{};
  for (int i = 0; i < 5; ++i) {
    double bx = 60 + i * 17 + rng.Uniform() * 8, by = 40 + rng.Uniform() * 30;
    at[static_cast<size_t>(i)] = {bx, by};
    Bird(cr, bx, by, 4, 1, 2.5);
    cairo_set_line_width(cr, 1.1);
    SetRgb(cr, 0x301838);
    cairo_stroke(cr);
  }
  return at;
}

// Where the spiral does not show: the sun, the water and the city, and the birds.
void MaskFront(Mask& front, Mask& birds, const std::array<BirdPlace, 5>& birds_at) {
  cairo_t* m = front.cr();
  cairo_set_source_rgba(m, 0, 0, 0, 1);
  cairo_arc(m, kSunX, kSunY, kSunRadius + 0.5, 0, 2 * M_PI);
  cairo_fill(m);
  cairo_rectangle(m, 0, kHorizon, 320, 50);
  cairo_fill(m);
  Skyline(m, 92, kHorizon + 1, 6, 30, 0, 0, 0, 0.06, 31);
  cairo_translate(m, 228, 0);
  Skyline(m, 92, kHorizon + 1, 6, 34, 0, 0, 0, 0.06, 32);
  cairo_identity_matrix(m);
  cairo_t* bm = birds.cr();
  for (const auto& [bx, by] : birds_at) {
    Bird(bm, bx, by, 4, 1, 2.5);
    cairo_set_line_width(bm, 1.1);
    cairo_stroke(bm);
  }
}

// The spiral in the sky: the band's entries laid out by angle and distance from the sun.
void PinSpiral(Indexer& ix, const Mask& front, const Mask& birds) {
  for (int k = 0; k < kFinaleBandCount; ++k) {
    uint8_t rgb[3];
    DawnColour(k, rgb);
    ix.Reserve(kFinaleBandFirst + k, rgb[0], rgb[1], rgb[2]);
  }
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (front.At(x, y) >= 64 || birds.At(x, y) >= 100) continue;
      double dx = x - kSunX, dy = y - kSunY;
      double r = std::max(1.0, std::hypot(dx, dy));
      double a = std::atan2(dy, dx) / (2 * M_PI);  // -0.5 .. 0.5
      // Four arms, winding outwards; the rotation adds 1/224 of a loop a frame to every
      // pixel's colour, so the arms creep out from the sun.
      double phase = a * 4 - std::log(r) * 1.1;
      phase -= std::floor(phase);
      int k = static_cast<int>(phase * kFinaleBandCount) % kFinaleBandCount;
      ix.Pin(x, y, kFinaleBandFirst + k);
    }
}

}  // namespace

void MakeFinale(ArtFiles& out) {
  Canvas c;
  cairo_t* cr = c.cr();
  DrawSun(cr);
  Rng rng(20);
  DrawWaterAndCity(cr, rng);
  std::array<BirdPlace, 5> birds_at = DrawBirds(cr, rng);
  Mask front, birds;
  MaskFront(front, birds, birds_at);
  Indexer ix;
  PinSpiral(ix, front, birds);
  std::vector<uint8_t> px = ix.Finish(c);
  out[20] = WriteIffPicture(px, ix.palette());
}

}  // namespace quavel::art
