// The wide screen: quavel.018 (the city at dusk with an open door to the night), the walker
// who steps out of it across the dark gap (quavel.026, .027), quavel.019 (the radio with
// nine stations), its scroller font, texture and frame (quavel.022 .. .024) and the two sync
// animations at its top (quavel.028, .029).
#include <cmath>

#include "art/check.h"
#include "art/font_art.h"
#include "art/style.h"

namespace quavel::art {

namespace {

using namespace place;

const char* kTitles[9] = {"Neon Arrival",  "Paper Satellites", "Low Tide",
                          "Rubber Street", "Ninety Below",     "Glass Lantern",
                          "Blue Hour",     "Tin Soldiers",     "Dawnline"};

// The dial's band, 32 entries: neon magenta, amber, cyan in one loop.
void MenuBand(int i, uint8_t* rgb6) {
  static const double stops[4][3] = {
      {1.0, 0.25, 0.75}, {1.0, 0.72, 0.22}, {0.25, 0.85, 1.0}, {1.0, 0.25, 0.75}};
  double t = 3.0 * i / kMenuBandCount;
  int k = std::min(2, static_cast<int>(t));
  double f = t - k;
  f = f * f * (3 - 2 * f);
  for (int a = 0; a < 3; ++a)
    rgb6[a] = static_cast<uint8_t>(std::lround((stops[k][a] * (1 - f) + stops[k + 1][a] * f) * 63));
}

// Key caps: light steel, brightest at the top, so the dark legends read.
cairo_pattern_t* KeyGradient(double y0, double y1) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.95, 0.96, 1.0);
  cairo_pattern_add_color_stop_rgb(p, 0.7, 0.72, 0.74, 0.86);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.42, 0.40, 0.58);
  return p;
}

FigureStyle Grown() {
  FigureStyle s;
  s.jacket = 0x7a4ad8;
  s.trousers = 0x283c78;
  s.hair = 0x3a2030;
  return s;
}

void WalkerCanvas(Canvas& c, int bank, int f) {
  cairo_t* cr = c.cr();
  if (bank == 0)
    DrawFigure(cr, 20, 49, 1.12, 2 * M_PI * f / kWalkerFramesA, 0.85, Grown(), 0);
  else
    DrawFigure(cr, 20, 49, 1.12, 0, 0.62, Grown(), 1, f / 3.0);
}

// Dusk: the last light low in the west, night coming down from above.
void DrawDuskSky(Canvas& c) {
  cairo_t* cr = c.cr();
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 170);
  cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.03, 0.03, 0.14);
  cairo_pattern_add_color_stop_rgb(sky, 0.40, 0.16, 0.10, 0.34);
  cairo_pattern_add_color_stop_rgb(sky, 0.70, 0.62, 0.22, 0.42);
  cairo_pattern_add_color_stop_rgb(sky, 0.88, 0.98, 0.55, 0.35);
  cairo_pattern_add_color_stop_rgb(sky, 1.0, 1.0, 0.78, 0.45);
  PaintWith(cr, sky);
  Stars(c, 45, 50, 18);
  // The sun just gone: a soft half disc at the horizon.
  cairo_arc(cr, 70, 170, 26, M_PI, 2 * M_PI);
  cairo_set_source_rgba(cr, 1.0, 0.85, 0.55, 0.8);
  cairo_fill(cr);
}

// The city's two rows of houses against the sky, and the street in front of them.
void DrawStreet(cairo_t* cr) {
  Skyline(cr, 320, 172, 25, 75, 0x3a1c48, 0x5a3070, 0xffd080, 0.12, 21);
  Skyline(cr, 320, 176, 8, 40, 0x1a0c26, 0x2c1840, 0xffb050, 0.18, 22);
  cairo_rectangle(cr, 0, 176, 320, 24);
  cairo_pattern_t* street = cairo_pattern_create_linear(0, 176, 0, 200);
  cairo_pattern_add_color_stop_rgb(street, 0, 0.14, 0.08, 0.18);
  cairo_pattern_add_color_stop_rgb(street, 1, 0.02, 0.01, 0.03);
  FillWith(cr, street);
}

// The house with the open door, on the right, towards the night: its wall, the roof edge
// and a neon sign.
void DrawHouse(cairo_t* cr) {
  double hx = 196, hy = 92;
  cairo_rectangle(cr, hx, hy, 124, 108);
  cairo_pattern_t* wall = cairo_pattern_create_linear(hx, 0, 320, 0);
  cairo_pattern_add_color_stop_rgb(wall, 0, 0.20, 0.10, 0.22);
  cairo_pattern_add_color_stop_rgb(wall, 1, 0.04, 0.02, 0.06);
  FillWith(cr, wall);
  SetRgb(cr, 0x50305c);
  cairo_rectangle(cr, hx - 4, hy - 4, 132, 5);
  cairo_fill(cr);
  TextPath(cr, Face::SansBold, 15, 258, hy + 22, "WELCOME", 1);
  cairo_path_t* sign = cairo_copy_path(cr);
  Glow(cr, 0xff3aa0, 8, 5, 0.7);
  cairo_new_path(cr);
  cairo_append_path(cr, sign);
  SetRgb(cr, 0xffd0f0);
  cairo_fill(cr);
  cairo_path_destroy(sign);
  SetRgb(cr, 0x60e0ff);
  DrawText(cr, Face::Sans, 7.5, 258, hy + 34, "TO THE NIGHT", 1);
}

// The door: warm light inside, the door leaf swung open, light spilling on the street.
void DrawOpenDoor(cairo_t* cr) {
  double dx = 270, dy = 132, dw = 26, dh = 44;
  cairo_move_to(cr, dx - 6, 200);
  cairo_line_to(cr, dx + dw + 30, 200);
  cairo_line_to(cr, dx + dw, dy + dh);
  cairo_line_to(cr, dx, dy + dh);
  cairo_close_path(cr);
  cairo_pattern_t* spill = cairo_pattern_create_linear(0, dy + dh, 0, 200);
  cairo_pattern_add_color_stop_rgba(spill, 0, 1.0, 0.75, 0.40, 0.65);
  cairo_pattern_add_color_stop_rgba(spill, 1, 1.0, 0.60, 0.30, 0.05);
  FillWith(cr, spill);
  cairo_rectangle(cr, dx, dy, dw, dh);
  cairo_pattern_t* light =
      cairo_pattern_create_radial(dx + dw / 2, dy + dh * 0.6, 2, dx + dw / 2, dy + dh / 2, 30);
  cairo_pattern_add_color_stop_rgb(light, 0, 1.0, 0.95, 0.75);
  cairo_pattern_add_color_stop_rgb(light, 1, 1.0, 0.62, 0.25);
  FillWith(cr, light);
  ChromeFrame(cr, dx, dy, dw, dh, 2, 0);
  // The open leaf, in perspective towards the viewer.
  cairo_move_to(cr, dx + dw + 2, dy - 1);
  cairo_line_to(cr, dx + dw + 13, dy + 4);
  cairo_line_to(cr, dx + dw + 13, dy + dh + 3);
  cairo_line_to(cr, dx + dw + 2, dy + dh);
  cairo_close_path(cr);
  SetRgb(cr, 0x2a1838);
  cairo_fill(cr);
  SetRgb(cr, 0xffb040);
  cairo_arc(cr, dx + dw + 11, dy + dh / 2 + 3, 1, 0, 2 * M_PI);
  cairo_fill(cr);
}

// The house's two windows, one lit.
void DrawWindows(cairo_t* cr) {
  for (int i = 0; i < 2; ++i) {
    double wx = 208 + i * 30, wy = 140;
    cairo_rectangle(cr, wx, wy, 16, 20);
    SetRgb(cr, i ? 0x302060 : 0xffc870);
    cairo_fill(cr);
    SetRgb(cr, 0x140a1c);
    cairo_rectangle(cr, wx + 7.5, wy, 1, 20);
    cairo_rectangle(cr, wx, wy + 9.5, 16, 1);
    cairo_fill(cr);
  }
}

// A street lamp on the left.
void DrawStreetLamp(cairo_t* cr) {
  SetRgb(cr, 0x100818);
  cairo_rectangle(cr, 34, 120, 3, 58);
  cairo_fill(cr);
  cairo_arc(cr, 35.5, 120, 9, M_PI, 2 * M_PI);
  cairo_fill(cr);
  cairo_arc(cr, 35.5, 121, 14, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 1.0, 0.8, 0.5, 0.25);
  cairo_fill(cr);
  SetRgb(cr, 0xfff0c0);
  cairo_rectangle(cr, 30, 120, 11, 2);
  cairo_fill(cr);
}

// The right edge fades to black, into the gap the walker crosses.
void FadeRightEdge(cairo_t* cr) {
  cairo_rectangle(cr, 300, 0, 20, 200);
  cairo_pattern_t* fade = cairo_pattern_create_linear(300, 0, 320, 0);
  cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(fade, 1, 0, 0, 0, 1);
  FillWith(cr, fade);
}

// The colours of every frame of the walker, which the left picture's palette must hold.
std::vector<Rgb> WalkerColours() {
  std::vector<Rgb> walker;
  for (int bank = 0; bank < 2; ++bank)
    for (int f = 0; f < (bank ? kWalkerFramesB : kWalkerFramesA); ++f) {
      Canvas w(kWalkerWidth, kWalkerMaxRows);
      WalkerCanvas(w, bank, f);
      auto v = CanvasColours(w);
      walker.insert(walker.end(), v.begin(), v.end());
    }
  return walker;
}

// The left picture drawn in RGB, with its indexer set up (reservations and samples).
void LeftPicture(Canvas& c, Indexer& ix) {
  cairo_t* cr = c.cr();
  DrawDuskSky(c);
  DrawStreet(cr);
  DrawHouse(cr);
  DrawOpenDoor(cr);
  DrawWindows(cr);
  DrawStreetLamp(cr);
  FadeRightEdge(cr);
  ix.AddSamples(WalkerColours(), 2);
}

void WalkerBanks(ArtFiles& out, const Indexer& ix) {
  for (int bank = 0; bank < 2; ++bank) {
    std::vector<SpriteFrame> frames;
    for (int f = 0; f < (bank ? kWalkerFramesB : kWalkerFramesA); ++f) {
      Canvas w(kWalkerWidth, kWalkerMaxRows);
      WalkerCanvas(w, bank, f);
      frames.push_back(FrameFromCanvas(w, ix));
    }
    out[bank ? 27 : 26] = WriteSpriteBank(frames);
  }
}

// Sync animation 1: a narrow equaliser bar that jumps up and falls back.
void DrawEqualiser(cairo_t* cr, int f, int h) {
  static const double level[10] = {1.0, 0.92, 0.8, 0.66, 0.52, 0.4, 0.28, 0.17, 0.08, 0.0};
  int segs = h / 3;
  int lit = static_cast<int>(std::lround(level[f] * segs));
  for (int s = 0; s < lit; ++s) {
    double y = h - 3 - s * 3;
    double t = static_cast<double>(s) / segs;
    uint32_t col = t < 0.55 ? 0x40ffa0 : t < 0.8 ? 0xffd040 : 0xff4060;
    SetRgb(cr, col);
    cairo_rectangle(cr, 1, y + 1, 6, 2);
    cairo_fill(cr);
  }
  if (f < 9) {  // the peak marker lingers above
    int peak = static_cast<int>(std::lround(std::max(level[f], 0.7 - 0.05 * f) * segs));
    SetRgb(cr, 0xffffff);
    cairo_rectangle(cr, 1, h - 3 - std::min(segs - 1, peak) * 3 + 1, 6, 1);
    cairo_fill(cr);
  }
}

// Sync animation 2: a burst of light that flares and fades.
void DrawBurst(cairo_t* cr, int f, int w, int h) {
  if (f >= 9) return;
  double t = (f + 1) / 9.0;
  double cx = w / 2.0, cy = h / 2.0;
  double r = 6 + 44 * t;
  double a = 1.0 - 0.75 * t * t;  // stays bright, then falls away
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, a);
  cairo_pattern_add_color_stop_rgba(p, 0.3, 1.0, 0.8, 0.4, a * 0.8);
  cairo_pattern_add_color_stop_rgba(p, 1, 1.0, 0.2, 0.6, 0);
  PaintWith(cr, p);
  cairo_set_line_width(cr, 1.2);
  for (int k = 0; k < 12; ++k) {
    double ang = k * M_PI / 6 + t * 0.5;
    double r0 = r * 0.25, r1 = r * (k % 2 ? 0.8 : 1.15);
    cairo_move_to(cr, cx + std::cos(ang) * r0, cy + std::sin(ang) * r0 * 0.6);
    cairo_line_to(cr, cx + std::cos(ang) * r1, cy + std::sin(ang) * r1 * 0.6);
    cairo_set_source_rgba(cr, 0.7, 1.0, 1.0, std::min(1.0, a * 1.2));
    cairo_stroke(cr);
  }
}

constexpr int kSyncRows = 32;

// The radio's cabinet.
void DrawCabinet(cairo_t* cr) {
  cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, 200);
  cairo_pattern_add_color_stop_rgb(bg, 0, 0.08, 0.05, 0.20);
  cairo_pattern_add_color_stop_rgb(bg, 1, 0.02, 0.02, 0.08);
  PaintWith(cr, bg);
  Grooves(cr, 0.02);
}

// The display window at the top where the sync animations flash: dark glass, a faint grid.
void DrawSyncDisplay(cairo_t* cr) {
  const double gx = kSyncX, gw = kSync2Width;
  ChromeFrame(cr, gx, -4, gw, kSyncRows + 4, 3, 3);
  cairo_rectangle(cr, gx, 0, gw, kSyncRows);
  cairo_set_source_rgb(cr, 0.01, 0.02, 0.05);
  cairo_fill(cr);
  for (int x = 12; x < gw; x += 12) {
    cairo_rectangle(cr, gx + x, 0, 1, kSyncRows);
    cairo_set_source_rgba(cr, 0.3, 0.4, 0.8, 0.18);
    cairo_fill(cr);
  }
  for (int y = 8; y < kSyncRows; y += 8) {
    cairo_rectangle(cr, gx, y, gw, 1);
    cairo_set_source_rgba(cr, 0.3, 0.4, 0.8, 0.18);
    cairo_fill(cr);
  }
}

// Brand plate to the right of the display, a station label to its left.
void DrawLabels(cairo_t* cr) {
  TextPath(cr, Face::SansBold, 20, 246, 24, "QUAVEL", 1);
  FillWith(cr, ChromeGradient(9, 25));
  SetRgb(cr, 0x8890c8);
  DrawText(cr, Face::Sans, 6.5, 246, 33, "NIGHT RADIO", 1);
  SetRgb(cr, 0x8890c8);
  DrawText(cr, Face::SansBold, 7, 40, 14, "NINE", 1);
  DrawText(cr, Face::SansBold, 7, 40, 23, "STATIONS", 1);
}

// The dial: a glass strip lit from behind by the cycling band, with station marks. The
// band's place goes into `band`; the marks and numbers, drawn dark over the band (pinned
// later, so drawn in a mask), into `marks`.
void DrawDial(cairo_t* cr, Mask& band, Mask& marks) {
  const double dy = 40, dh = 16;
  ChromeFrame(cr, 12, dy, 296, dh, 2, 3);
  cairo_t* bm = band.cr();
  cairo_set_source_rgba(bm, 0, 0, 0, 1);
  cairo_rectangle(bm, 12, dy, 296, dh);
  cairo_fill(bm);
  for (int s = 0; s < 9; ++s) {
    double x = 28 + s * 33;
    SetRgb(cr, 0x101020);
    cairo_rectangle(cr, x, dy + 1, 1, 5);
    cairo_fill(cr);
  }
  cairo_t* mk = marks.cr();
  cairo_set_source_rgba(mk, 0, 0, 0, 1);
  for (int s = 0; s < 9; ++s) {
    double x = 28 + s * 33;
    cairo_rectangle(mk, x, dy + 1, 1, 4);
    cairo_fill(mk);
    char num[4];
    std::snprintf(num, sizeof num, "%d", s + 1);
    DrawText(mk, Face::SansBold, 8, x + 0.5, dy + dh - 2, num, 1);
  }
  for (int s = 0; s < 8; ++s)
    for (int k = 1; k < 3; ++k) {
      cairo_rectangle(mk, 28 + s * 33 + k * 11, dy + 1, 1, 2);
      cairo_fill(mk);
    }
}

// A key cap with its legend centred on it.
void DrawKeyCap(cairo_t* cr, double x, double y, double w, const char* label, double size = 6.5) {
  RoundRect(cr, x, y - 4.5, w, 10, 2);
  FillWith(cr, KeyGradient(y - 4.5, y + 5.5));
  SetRgb(cr, 0x180c28);
  DrawText(cr, Face::SansBold, size, x + w / 2, y + 3, label, 1);
}

constexpr double kStationsY = 66, kStationStep = 11.5;

// The station buttons: F key caps and the song titles, five on the left and four on the
// right.
void DrawStations(cairo_t* cr) {
  for (int i = 0; i < 9; ++i) {
    double x = i < 5 ? 22 : 170;
    double y = kStationsY + (i < 5 ? i : i - 5) * kStationStep;
    char f[4];
    std::snprintf(f, sizeof f, "F%d", i + 1);
    DrawKeyCap(cr, x, y, 18, f, 7);
    SetRgb(cr, 0xe8e0ff);
    DrawText(cr, Face::SansBold, 8.5, x + 23, y + 3.5, kTitles[i]);
  }
}

// Keys for stopping and going on, centred under the stations.
void DrawSpaceAndEscape(cairo_t* cr) {
  const double ky = kStationsY + 5 * kStationStep + 4;
  DrawKeyCap(cr, 36, ky, 34, "SPACE");
  SetRgb(cr, 0xb0a8d8);
  DrawText(cr, Face::Sans, 8, 74, ky + 3.5, "stops the music");
  DrawKeyCap(cr, 176, ky, 24, "ESC");
  SetRgb(cr, 0xb0a8d8);
  DrawText(cr, Face::Sans, 8, 204, ky + 3.5, "on to the dawn");
}

// One of the two knobs either side of the scroller: volume (side 0) and tuning (side 1).
void DrawKnob(cairo_t* cr, int side) {
  double kx = side ? 272 : 38, kyy = 160, kr = 17;
  cairo_arc(cr, kx, kyy, kr + 3, 0, 2 * M_PI);
  SetRgb(cr, 0x0c0818);
  cairo_fill(cr);
  for (int t = 0; t < 11; ++t) {  // scale marks around the knob
    double ang = M_PI * (0.75 + 1.5 * t / 10);
    cairo_move_to(cr, kx + std::cos(ang) * (kr + 5), kyy + std::sin(ang) * (kr + 5));
    cairo_line_to(cr, kx + std::cos(ang) * (kr + 8), kyy + std::sin(ang) * (kr + 8));
    SetRgb(cr, 0x8080c0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  cairo_arc(cr, kx, kyy, kr, 0, 2 * M_PI);
  cairo_pattern_t* kn = cairo_pattern_create_radial(kx - 6, kyy - 7, 1, kx, kyy, kr);
  cairo_pattern_add_color_stop_rgb(kn, 0, 0.95, 0.96, 1.0);
  cairo_pattern_add_color_stop_rgb(kn, 0.5, 0.55, 0.58, 0.78);
  cairo_pattern_add_color_stop_rgb(kn, 1, 0.20, 0.16, 0.34);
  FillWith(cr, kn);
  double ang = side ? -0.4 : -2.3;
  cairo_move_to(cr, kx + std::cos(ang) * 5, kyy + std::sin(ang) * 5);
  cairo_line_to(cr, kx + std::cos(ang) * (kr - 3), kyy + std::sin(ang) * (kr - 3));
  SetRgb(cr, 0x201030);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  SetRgb(cr, 0x9aa0d0);
  DrawText(cr, Face::SansBold, 6, kx, kyy + kr + 13, side ? "TUNING" : "VOLUME", 1);
}

// A speaker grille behind the scroller's place, between the knobs.
void DrawGrille(cairo_t* cr) {
  RoundRect(cr, 72, 136, 152, 36, 5);
  SetRgb(cr, 0x0c0818);
  cairo_fill(cr);
  for (double yy = 140; yy < 170; yy += 4)
    for (double xx = 76; xx < 221; xx += 4) {
      cairo_arc(cr, xx + (static_cast<int>(yy) % 8 ? 2 : 0), yy, 1.1, 0, 2 * M_PI);
      SetRgb(cr, 0x34285a);
      cairo_fill(cr);
    }
}

// The scroller's chrome bezel, outside its box (the box itself is covered by the scroller).
void DrawScrollerBezel(cairo_t* cr, int scroller_height) {
  ChromeFrame(cr, kScrollerX, kScrollerY, kScrollerWidth, scroller_height, 3, 2);
  cairo_rectangle(cr, kScrollerX, kScrollerY, kScrollerWidth, scroller_height);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
}

// The menu picture in RGB, in the order its parts overlap.
void DrawRadio(Canvas& c, Mask& band, Mask& marks, int scroller_height) {
  cairo_t* cr = c.cr();
  DrawCabinet(cr);
  DrawSyncDisplay(cr);
  DrawLabels(cr);
  DrawDial(cr, band, marks);
  DrawStations(cr);
  DrawSpaceAndEscape(cr);
  for (int side = 0; side < 2; ++side) DrawKnob(cr, side);
  DrawGrille(cr);
  DrawScrollerBezel(cr, scroller_height);
}

// The colours of every frame of both sync animations, which the menu picture's palette must
// hold as well as the picture's own.
std::vector<Rgb> SyncColours() {
  std::vector<Rgb> extra;
  for (int f = 0; f < 10; ++f) {
    Canvas a(kSync1Width, kSyncRows), b(kSync2Width, kSyncRows);
    DrawEqualiser(a.cr(), f, kSyncRows);
    DrawBurst(b.cr(), f, kSync2Width, kSyncRows);
    auto va = CanvasColours(a), vb = CanvasColours(b);
    extra.insert(extra.end(), va.begin(), va.end());
    extra.insert(extra.end(), vb.begin(), vb.end());
  }
  return extra;
}

// One palette for both halves: the band in the same entries of both, the sync frames'
// colours, the band behind the dial flowing along it with the marks dark on top, and the
// rest quantised from both pictures' colours together.
void ShareWidePalette(Indexer& ix, Indexer& lix, const Canvas& c, const Canvas& left, Mask& band,
                      Mask& marks) {
  for (int i = 0; i < kMenuBandCount; ++i) {
    uint8_t rgb[3];
    MenuBand(i, rgb);
    ix.Reserve(kMenuBandFirst + i, rgb[0], rgb[1], rgb[2]);
    lix.Reserve(kMenuBandFirst + i, rgb[0], rgb[1], rgb[2]);
  }
  ix.AddSamples(SyncColours(), 1);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (marks.At(x, y) >= 110)
        ix.Pin(x, y, 0);
      else if (band.At(x, y) >= 128)
        ix.Pin(x, y, kMenuBandFirst + ((x / 3) % kMenuBandCount));
    }
  std::vector<uint32_t> hist = ix.Histogram(c), lhist = lix.Histogram(left);
  for (size_t i = 0; i < hist.size(); ++i) hist[i] += lhist[i];
  ix.Quantise(hist);
  lix.Quantise(hist);
}

// Sync frames (quavel.028, .029): drawn over the display as the picture has it, so the last
// (idle) frame is exactly the picture.
void WriteSyncAnimations(ArtFiles& out, const Indexer& ix, const std::vector<uint8_t>& px) {
  for (int which = 0; which < 2; ++which) {
    int w = which ? kSync2Width : kSync1Width;
    std::vector<SpriteFrame> frames;
    for (int f = 0; f < kSyncFrames; ++f) {
      Canvas a(w, kSyncRows);
      if (which)
        DrawBurst(a.cr(), f, w, kSyncRows);
      else
        DrawEqualiser(a.cr(), f, kSyncRows);
      SpriteFrame fr;
      fr.width = w;
      fr.height = kSyncRows;
      for (int y = 0; y < kSyncRows; ++y)
        for (int x = 0; x < w; ++x) {
          Rgb p = a.At(x, y);
          uint8_t base = px[PixelAt(kSyncX + x, y, kWidth)];
          fr.pixels.push_back(p.r + p.g + p.b < 40 ? base : ix.Nearest(p));
        }
      frames.push_back(std::move(fr));
    }
    out[which ? 29 : 28] = WriteSpriteBank(frames);
  }
}

// The scroller's texture (quavel.023): the band again, on a diagonal, so the letters
// shimmer as the dial glows.
std::vector<uint8_t> ScrollerTexture(int sh) {
  std::vector<uint8_t> tex;
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < kScrollerWidth; ++x)
      tex.push_back(static_cast<uint8_t>(kMenuBandFirst + ((x + 2 * y) / 4) % kMenuBandCount));
  return tex;
}

// The scroller's foreground (quavel.024): a thin frame line top and bottom, and the ends of
// the box closing in with a dither so the letters seem to fade in and out of the glass.
std::vector<uint8_t> ScrollerForeground(const Indexer& ix, int sh) {
  std::vector<uint8_t> fg;
  uint8_t edge = ix.Nearest({90, 90, 130}), dark = ix.Nearest({10, 8, 24});
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < kScrollerWidth; ++x) {
      uint8_t v = 0;
      if (y == 0 || y == sh - 1) v = edge;
      int d = std::min(x, kScrollerWidth - 1 - x);
      if (d == 0)
        v = edge;
      else if (d < 3)
        v = dark;
      else if (d < 6 && ((x + y) % 2))
        v = dark;
      else if (d < 9 && ((x % 2) && (y % 2)))
        v = dark;
      fg.push_back(v);
    }
  return fg;
}

// Both halves of the wide screen share one palette, so that the menu picture shows in its
// own colours while the pan brings it in under the left picture's palette.
void MenuPicture(ArtFiles& out, const Font& scroller_font) {
  int sh = scroller_font.height;
  Canvas left;
  Indexer lix;
  LeftPicture(left, lix);
  Canvas c;
  Mask band, marks;
  DrawRadio(c, band, marks, sh);
  Indexer ix;
  ShareWidePalette(ix, lix, c, left, band, marks);
  out[18] = WriteIffPicture(lix.Map(left), lix.palette());
  WalkerBanks(out, lix);
  std::vector<uint8_t> px = ix.Map(c);
  out[19] = WriteIffPicture(px, ix.palette(),
                            {{kMenuBandFirst, kMenuBandFirst + kMenuBandCount - 1, 9557}});
  WriteSyncAnimations(out, ix, px);
  out[23] = ScrollerTexture(sh);
  out[24] = ScrollerForeground(ix, sh);
}

}  // namespace

void MakeWide(ArtFiles& out) {
  FontSpec recipe;
  recipe.face = Face::SansBold;
  recipe.pixel_size = 16;
  recipe.spacing = 2;
  recipe.pad_top = 2;
  recipe.pad_bottom = 1;
  recipe.ink = [](int cov, int, int) -> uint8_t { return cov >= 110 ? 1 : 0; };
  Font font = RenderFont(recipe);
  out[22] = WriteFont(font);
  MenuPicture(out, font);
}

}  // namespace quavel::art
