#pragma once
// Drawing for the pictures: a cairo RGB canvas for the anti-aliased artwork, masks for the
// pixels that must carry a given palette entry (menu texts the show recolours, bands it
// rotates), and a quantiser that fits the rest into the palette entries left free.
#include <cairo.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "art/iff.h"

namespace quavel::art {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;  // 8 bits each
};

// Fonts of the fonts-dejavu-core package (Bitstream Vera derivative, free license).
enum class Face { Sans, SansBold, Mono, MonoBold, Serif, SerifBold };
std::string FontPath(Face f);
cairo_font_face_t* CairoFace(Face f);  // cached for the program's life

class Canvas {
 public:
  Canvas(int w = kWidth, int h = kHeight);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* cr() { return cr_; }
  int width() const { return w_; }
  int height() const { return h_; }
  Rgb At(int x, int y) const;
  void Set(int x, int y, Rgb c);

 private:
  int w_, h_;
  cairo_surface_t* s_;
  cairo_t* cr_;
};

// An 8-bit coverage mask of the same size; draw into it with cr() in any colour.
class Mask {
 public:
  Mask(int w = kWidth, int h = kHeight);
  ~Mask();
  Mask(const Mask&) = delete;
  Mask& operator=(const Mask&) = delete;
  cairo_t* cr() { return cr_; }
  uint8_t At(int x, int y) const;

 private:
  cairo_surface_t* s_;
  cairo_t* cr_;
};

// Text helpers on any cairo context. align: 0 left, 1 centre, 2 right of x; y the baseline.
void DrawText(cairo_t* cr, Face f, double size, double x, double y, const std::string& s,
              int align = 0);
// Selects the face and size and moves to where s starts for that alignment.
void MoveToText(cairo_t* cr, Face f, double size, double x, double y, const std::string& s,
                int align = 0);
double TextWidth(cairo_t* cr, Face f, double size, const std::string& s);

inline uint8_t To6(uint8_t v8) {
  return static_cast<uint8_t>((v8 * 63 + 127) / 255);
}
inline uint8_t To8(uint8_t v6) {
  return static_cast<uint8_t>((v6 * 255 + 31) / 63);
}

// The picture being put together: entries reserved with fixed colours, pixels pinned to an
// entry, and the rest quantised.
class Indexer {
 public:
  Indexer(int w = kWidth, int h = kHeight);
  // Entry e gets colour (6-bit values); `match`: free pixels may also take it when nearest.
  void Reserve(int e, uint8_t r6, uint8_t g6, uint8_t b6, bool match = false);
  void ReserveRange(int first, int count);  // kept out of the quantiser, colours set later
  void Pin(int x, int y, int e) { pin_[PixelAt(x, y, w_)] = static_cast<int16_t>(e); }
  int Pinned(int x, int y) const { return pin_[PixelAt(x, y, w_)]; }
  // Pins every pixel whose coverage is at least `threshold` to entry e.
  void PinMask(const Mask& m, int e, int threshold = 128);
  // Colours that must be in the palette too (sprites drawn over the picture), with a weight.
  void AddSamples(const std::vector<Rgb>& colours, int weight);
  Palette& palette() { return pal_; }
  // Quantises the canvas's unpinned pixels into the unreserved entries.
  std::vector<uint8_t> Finish(const Canvas& c);
  // The same in steps, for pictures that share one palette: the colours of the unpinned
  // pixels (and the added samples), the palette fitted to a histogram, the pixels mapped.
  std::vector<uint32_t> Histogram(const Canvas& c) const;
  void Quantise(const std::vector<uint32_t>& histogram);
  std::vector<uint8_t> Map(const Canvas& c) const;
  // The nearest matchable entry for a colour (after Finish): for sprites over the picture.
  uint8_t Nearest(Rgb c) const;

 private:
  int w_, h_;
  Palette pal_{};
  std::array<bool, 256> reserved_{}, matchable_{};
  std::vector<int16_t> pin_;
  std::vector<std::pair<Rgb, int>> extra_;
  mutable std::vector<int16_t> cache_;
};

// Median cut and a few rounds of k-means on a histogram of 6-bit colours; gives up to k
// colours (6-bit).
std::vector<std::array<uint8_t, 3>> QuantiseColours(const std::vector<uint32_t>& histogram, int k);

// Handy colours.
void SetRgb(cairo_t* cr, uint32_t hex, double alpha = 1.0);

}  // namespace quavel::art
