/*
 * Draws the looks that scenes share, mostly by adding to or using up the current path of the
 * caller's cairo context, and turns finished canvases into palette data. RoundRect gives the
 * outlines that ChromeFrame fills through FillWith with a ChromeGradient. Skyline and Stars each
 * start their own Rng from the seed, so equal arguments repeat the same picture. CanvasColours
 * gathers the colours a palette must serve, and FrameFromCanvas maps pixels onto it.
 */
#include "art/style.h"

#include <cmath>

namespace quavel::art {

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // The new sub-path keeps the first arc from being joined to earlier path content; cairo_arc adds
  // the straight edges itself by linking each arc to the last.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void FillWith(cairo_t* cr, cairo_pattern_t* p, bool keep_path) {
  cairo_set_source(cr, p);
  if (keep_path)
    cairo_fill_preserve(cr);
  else
    cairo_fill(cr);
  // The context holds its own reference to the source, so this drops the caller's, who must not
  // use p afterwards.
  cairo_pattern_destroy(p);
}

void PaintWith(cairo_t* cr, cairo_pattern_t* p) {
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

cairo_pattern_t* ChromeGradient(double y0, double y1) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(p, 0.00, 0.55, 0.62, 0.85);
  cairo_pattern_add_color_stop_rgb(p, 0.20, 0.95, 0.97, 1.00);
  cairo_pattern_add_color_stop_rgb(p, 0.47, 0.50, 0.55, 0.75);
  cairo_pattern_add_color_stop_rgb(p, 0.52, 0.16, 0.12, 0.28);
  cairo_pattern_add_color_stop_rgb(p, 0.60, 0.55, 0.30, 0.40);
  cairo_pattern_add_color_stop_rgb(p, 0.80, 0.98, 0.72, 0.45);
  cairo_pattern_add_color_stop_rgb(p, 1.00, 0.60, 0.35, 0.30);
  return p;
}

void ChromeFrame(cairo_t* cr, double x, double y, double w, double h, double t, double r) {
  cairo_save(cr);
  // With even-odd filling the inner rectangle cuts a hole in the outer one, so what is already
  // drawn inside the frame stays.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  RoundRect(cr, x - t, y - t, w + 2 * t, h + 2 * t, r + t);
  RoundRect(cr, x, y, w, h, r);
  FillWith(cr, ChromeGradient(y - t, y + h + t));
  // A dark inner line and a bright outer line give the bevel.
  RoundRect(cr, x - 0.5, y - 0.5, w + 1, h + 1, r);
  cairo_set_source_rgba(cr, 0.05, 0.03, 0.10, 0.9);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  RoundRect(cr, x - t + 0.5, y - t + 0.5, w + 2 * t - 1, h + 2 * t - 1, r + t);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void Glow(cairo_t* cr, uint32_t colour, double width, int steps, double alpha) {
  cairo_save(cr);
  // Each stroke uses up the path, so a copy is put back for every step. Width 8 in 5 steps strokes
  // 8, 6.4, 4.8, 3.2 and 1.6 wide, overlapping most near the outline. The path is empty
  // afterwards, since cairo_restore does not bring it back.
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (int i = steps; i >= 1; --i) {
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    SetRgb(cr, colour, alpha / steps);
    cairo_set_line_width(cr, width * i / steps);
    cairo_stroke(cr);
  }
  cairo_path_destroy(path);
  cairo_restore(cr);
}

void TextPath(cairo_t* cr, Face f, double size, double x, double y, const std::string& s,
              int align) {
  MoveToText(cr, f, size, x, y, s, align);
  cairo_text_path(cr, s.c_str());
}

void Skyline(cairo_t* cr, int w, double ground, double min_h, double max_h, uint32_t body,
             uint32_t edge, uint32_t window, double window_chance, uint32_t seed) {
  // All buildings share this one sequence, so adding or reordering a draw changes everything to
  // the right of it.
  Rng rng(seed);
  double x = -4;
  while (x < w + 4) {
    double bw = 10 + rng.Int(22);
    double bh = min_h + rng.Uniform() * (max_h - min_h);
    double top = ground - bh;
    SetRgb(cr, body);
    cairo_rectangle(cr, x, top, bw, bh + 1);
    cairo_fill(cr);
    int roof = rng.Int(5);
    if (roof == 0) {  // a mast with a red light
      SetRgb(cr, body);
      cairo_rectangle(cr, x + bw / 2 - 0.5, top - 8, 1, 8);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1.0, 0.25, 0.3);
      cairo_arc(cr, x + bw / 2, top - 8.5, 1.0, 0, 2 * M_PI);
      cairo_fill(cr);
    } else if (roof == 1) {  // a stepped top
      SetRgb(cr, body);
      cairo_rectangle(cr, x + 2, top - 4, bw - 4, 4);
      cairo_fill(cr);
    }
    SetRgb(cr, edge);
    cairo_rectangle(cr, x, top, 1, bh);
    cairo_fill(cr);
    for (double wy = top + 3; wy < ground - 3; wy += 4)
      for (double wx = x + 2; wx < x + bw - 2; wx += 3)
        if (rng.Uniform() < window_chance) {
          SetRgb(cr, window, 0.6 + 0.4 * rng.Uniform());
          cairo_rectangle(cr, wx, wy, 1, 2);
          cairo_fill(cr);
        }
    x += bw + rng.Int(3);
  }
}

void Stars(Canvas& c, int count, int below_y, uint32_t seed) {
  Rng rng(seed);
  for (int i = 0; i < count; ++i) {
    int x = rng.Int(c.width()), y = rng.Int(below_y);
    double b = rng.Uniform();
    // Squaring b makes dim stars commoner: b = 0.5 gives 131 instead of 172, and the brightest is
    // 254.
    auto v = static_cast<uint8_t>(90 + 165 * b * b);
    c.Set(x, y, {static_cast<uint8_t>(v * 0.9), static_cast<uint8_t>(v * 0.92), v});
  }
}

SpriteFrame FrameFromCanvas(const Canvas& c, const Indexer& ix) {
  SpriteFrame f;
  f.width = c.width();
  f.height = c.height();
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      Rgb p = c.At(x, y);
      // Near black becomes entry 0: channels summing to 11 do, 12 goes to Nearest. CanvasColours
      // has the same limit, so it samples just the pixels that need a match.
      f.pixels.push_back(p.r + p.g + p.b < 12 ? 0 : ix.Nearest(p));
    }
  return f;
}

std::vector<Rgb> CanvasColours(const Canvas& c) {
  std::vector<Rgb> v;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      Rgb p = c.At(x, y);
      if (p.r + p.g + p.b >= 12) v.push_back(p);
    }
  return v;
}

void Bird(cairo_t* cr, double x, double y, double span, double inner, double lift) {
  // This only extends the path; the caller strokes it. With both control points at y - lift, a
  // wing rises to three quarters of lift, so 4 gives 3.
  cairo_move_to(cr, x - span, y);
  cairo_curve_to(cr, x - span / 2, y - lift, x - inner, y - lift, x, y);
  cairo_curve_to(cr, x + inner, y - lift, x + span / 2, y - lift, x + span, y);
}

void Grooves(cairo_t* cr, double alpha) {
  for (int y = 0; y < 200; y += 2) {
    cairo_set_source_rgba(cr, 1, 1, 1, alpha);
    cairo_rectangle(cr, 0, y, 320, 1);
    cairo_fill(cr);
  }
}

}  // namespace quavel::art
