#pragma once
// The disk's shared look: night panels, chrome plates and bevels, neon glows, and the
// small helpers the scenes draw them with.
#include <cairo.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "art/bytes.h"
#include "art/canvas.h"
#include "art/sprite_bank.h"

namespace quavel::art {

// Everything one BuildArt run makes, by file number (1 for quavel.001 ...).
using ArtFiles = std::map<int, Bytes>;

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
// The current path filled with a pattern (the path kept when `keep_path`), and the pattern
// released; PaintWith paints the whole surface with it.
void FillWith(cairo_t* cr, cairo_pattern_t* p, bool keep_path = false);
void PaintWith(cairo_t* cr, cairo_pattern_t* p);
// Vertical chrome: bright sky reflection on top, a dark horizon line, warm ground below.
cairo_pattern_t* ChromeGradient(double y0, double y1);
// A chrome frame of thickness t around the rectangle (outside it).
void ChromeFrame(cairo_t* cr, double x, double y, double w, double h, double t, double r);
// A soft glow: the shape of the current path blurred by stroking it wider and fainter.
void Glow(cairo_t* cr, uint32_t colour, double width, int steps, double alpha);
// Text as a path (for chrome fills and outlines).
void TextPath(cairo_t* cr, Face f, double size, double x, double y, const std::string& s,
              int align = 0);
// Deterministic random numbers (the same seed gives the same art).
class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed ? seed : 1) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  double Uniform() { return (Next() >> 8) / double(1 << 24); }
  int Int(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t s_;
};

// A night skyline along the bottom of the canvas: buildings from `ground` up to a height
// band, with lit windows. Colours are given; seed fixed per picture.
void Skyline(cairo_t* cr, int w, double ground, double min_h, double max_h, uint32_t body,
             uint32_t edge, uint32_t window, double window_chance, uint32_t seed);
// A bird seen from afar: two wing curves from x - span to x + span, the wings lifted by
// `lift` at half the span, their inner control points `inner` from the middle.
void Bird(cairo_t* cr, double x, double y, double span, double inner, double lift);
// Fine horizontal grooves over a 320x200 picture, like brushed metal.
void Grooves(cairo_t* cr, double alpha);
// Stars on the canvas above `below_y`.
void Stars(Canvas& c, int count, int below_y, uint32_t seed);

// A sprite frame drawn with cairo (RGB on black) mapped to a picture's palette.
SpriteFrame FrameFromCanvas(const Canvas& c, const Indexer& ix);
std::vector<Rgb> CanvasColours(const Canvas& c);

void MakeSetup(ArtFiles& out);      // quavel.016, quavel.002
void MakeIntro(ArtFiles& out);      // quavel.017, quavel.025
void MakeWide(ArtFiles& out);       // quavel.018, .019, .022, .023, .024, .026 .. .029
void MakeFinale(ArtFiles& out);     // quavel.020
void MakeCredits(ArtFiles& out);    // quavel.021, quavel.030
void MakeAnimation(ArtFiles& out);  // quavel.001, quavel.003

}  // namespace quavel::art

namespace quavel::art {
// The disk's little character: a figure with headphones. phase 0..2pi is one full stride;
// `stride` scales the swing (running 1, walking about 0.6); `scale` 1 is 30x44 pixels.
// pose 0 moves, pose 1 waves with the right hand raised (wave = 0..1), pose 2 nods.
struct FigureStyle {
  uint32_t jacket = 0xd8409a, trousers = 0x3a78d0, skin = 0xf2c6a0, phones = 0xffb02a,
           shoes = 0xe8e8f0, hair = 0x2a1a30;
};
void DrawFigure(cairo_t* cr, double cx, double feet_y, double scale, double phase, double stride,
                const FigureStyle& st, int pose = 0, double wave = 0);
}  // namespace quavel::art
