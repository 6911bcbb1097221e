/*
 * Draws text and shapes through Cairo and turns the finished picture into bytes that are entries
 * of a 256-colour palette with 6-bit components. A Canvas holds the colours and a Mask a coverage
 * value per pixel; an Indexer first takes its reserved entries, pinned pixels and extra samples.
 * Its Finish then counts the canvas's colours, fills the entries not reserved by median cut and
 * k-means, and maps each pixel to its pin or to the nearest matchable entry. Reservations and pins
 * therefore have to be in place before Finish.
 */
#include "art/canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace quavel::art {

std::string FontPath(Face f) {
  const char* dir = "/usr/share/fonts/truetype/dejavu/";
  switch (f) {
    case Face::Sans:
      return std::string(dir) + "DejaVuSans.ttf";
    case Face::SansBold:
      return std::string(dir) + "DejaVuSans-Bold.ttf";
    case Face::Mono:
      return std::string(dir) + "DejaVuSansMono.ttf";
    case Face::MonoBold:
      return std::string(dir) + "DejaVuSansMono-Bold.ttf";
    case Face::Serif:
      return std::string(dir) + "DejaVuSerif.ttf";
    case Face::SerifBold:
      return std::string(dir) + "DejaVuSerif-Bold.ttf";
  }
  return {};
}

// Loads each face once and keeps it for the life of the process, so the result belongs to this
// cache and callers must not destroy it. A face that fails to load gives null and is not
// remembered, so the next call tries again.
cairo_font_face_t* CairoFace(Face f) {
  static std::mutex mu;
  static FT_Library lib = nullptr;
  static std::map<Face, cairo_font_face_t*> faces;
  // The lock covers the FreeType library as well as the map, since faces may not be opened on one
  // library from two threads at once.
  std::lock_guard<std::mutex> lock(mu);
  auto it = faces.find(f);
  if (it != faces.end()) return it->second;
  if (!lib) FT_Init_FreeType(&lib);
  FT_Face face = nullptr;
  if (FT_New_Face(lib, FontPath(f).c_str(), 0, &face) != 0) return nullptr;
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  faces[f] = cf;
  return cf;
}

Canvas::Canvas(int w, int h) : w_(w), h_(h) {
  s_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cr_ = cairo_create(s_);
  cairo_set_source_rgb(cr_, 0, 0, 0);
  cairo_paint(cr_);
}
Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(s_);
}
Rgb Canvas::At(int x, int y) const {
  // Cairo may still hold drawing back; the flush brings it into the pixel memory before that is
  // read.
  cairo_surface_flush(s_);
  const uint8_t* d = cairo_image_surface_get_data(s_);
  int stride = cairo_image_surface_get_stride(s_);
  uint32_t v;
  // RGB24 keeps a pixel as a 32-bit word in the host's byte order with red in bits 16 to 23, so
  // copying the whole word works on either byte order.
  std::memcpy(&v, d + y * stride + x * 4, 4);
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
void Canvas::Set(int x, int y, Rgb c) {
  cairo_surface_flush(s_);
  uint8_t* d = cairo_image_surface_get_data(s_);
  int stride = cairo_image_surface_get_stride(s_);
  uint32_t v = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
  std::memcpy(d + y * stride + x * 4, &v, 4);
  // Tells Cairo that the pixels changed behind its back, so that later drawing starts from them.
  cairo_surface_mark_dirty(s_);
}

Mask::Mask(int w, int h) {
  s_ = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cr_ = cairo_create(s_);
}
Mask::~Mask() {
  cairo_destroy(cr_);
  cairo_surface_destroy(s_);
}
uint8_t Mask::At(int x, int y) const {
  cairo_surface_flush(s_);
  // A8 has one byte per pixel, but rows lie a stride apart, which can be more than the width.
  return cairo_image_surface_get_data(s_)[y * cairo_image_surface_get_stride(s_) + x];
}

// Measures the advance, not the inked width, so spaces at the end count. The face and size stay
// set on the context, and DrawText relies on that when it shows the text.
double TextWidth(cairo_t* cr, Face f, double size, const std::string& s) {
  cairo_set_font_face(cr, CairoFace(f));
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  return e.x_advance;
}

void MoveToText(cairo_t* cr, Face f, double size, double x, double y, const std::string& s,
                int align) {
  double w = TextWidth(cr, f, size, s);
  // 1 centres the text on x, 2 ends it there, and other values start it there.
  double dx = align == 1 ? -w / 2 : align == 2 ? -w : 0;
  cairo_move_to(cr, x + dx, y);
}

void DrawText(cairo_t* cr, Face f, double size, double x, double y, const std::string& s,
              int align) {
  MoveToText(cr, f, size, x, y, s, align);
  cairo_show_text(cr, s.c_str());
  // Showing text leaves a current point behind it; clearing the path keeps the next shape from
  // joining on to it.
  cairo_new_path(cr);
}

// The colour is 0xRRGGBB: 0xFF8000 becomes 1.0, about 0.5 and 0.
void SetRgb(cairo_t* cr, uint32_t hex, double alpha) {
  cairo_set_source_rgba(cr, ((hex >> 16) & 255) / 255.0, ((hex >> 8) & 255) / 255.0,
                        (hex & 255) / 255.0, alpha);
}

// A pin of -1 means the pixel is not pinned. Entry 0 starts as matchable black, which Quantise
// counts on when it drops black from the histogram.
Indexer::Indexer(int w, int h) : w_(w), h_(h), pin_(static_cast<size_t>(w * h), -1) {
  Reserve(0, 0, 0, 0, true);
}

// With `match` false the entry keeps its colour in the palette, but Nearest passes over it, so
// only pinned pixels reach it.
void Indexer::Reserve(int e, uint8_t r6, uint8_t g6, uint8_t b6, bool match) {
  auto i = static_cast<size_t>(e);
  reserved_[i] = true;
  matchable_[i] = match;
  pal_[3 * i] = r6;
  pal_[3 * i + 1] = g6;
  pal_[3 * i + 2] = b6;
}

// Only withholds the entries from Quantise; their colours and whether they can be matched stay as
// they were.
void Indexer::ReserveRange(int first, int count) {
  for (int e = first; e < first + count; ++e) reserved_[static_cast<size_t>(e)] = true;
}

void Indexer::PinMask(const Mask& m, int e, int threshold) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x)
      if (m.At(x, y) >= threshold) Pin(x, y, e);
}

// Each sample counts as `weight` pixels in the histogram, giving the palette room for colours that
// the canvas itself need not hold.
void Indexer::AddSamples(const std::vector<Rgb>& colours, int weight) {
  for (const Rgb& c : colours) extra_.emplace_back(c, weight);
}

namespace {
// Packs the 6-bit components into 18 bits, red highest, which is why the histogram and cache have
// 1 << 18 places. Components 63, 0, 1 give 63 * 4096 + 1 = 258049.
uint32_t Key(Rgb c) {
  return (uint32_t{To6(c.r)} << 12) | (uint32_t{To6(c.g)} << 6) | To6(c.b);
}
int Dist(int r, int g, int b, const uint8_t* p) {
  int dr = r - p[0], dg = g - p[1], db = b - p[2];
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// The colours of a histogram that occur, each with its count; the median cut sorts ranges
// of this list in place, so a box is a range of it.
struct CountedColour {
  int c[3];
  uint64_t n;
};
struct ColourBox {
  size_t lo, hi;  // range in the list
};
using ColourCentre = std::array<double, 3>;

// Colours with no pixels are left out, so each count is positive and a box that holds a colour has
// a mean.
std::vector<CountedColour> CountedColours(const std::vector<uint32_t>& hist) {
  std::vector<CountedColour> e;
  for (uint32_t key = 0; key < hist.size(); ++key)
    if (hist[key]) e.push_back({{int(key >> 12), int((key >> 6) & 63), int(key & 63)}, hist[key]});
  return e;
}

// How much a box wants splitting: its widest axis (green weighs most, blue least, as in the
// colour distance) times the square root of the pixels it holds; -1 for a single colour.
// `axis` is set to that widest axis.
double BoxScore(const std::vector<CountedColour>& e, const ColourBox& b, int* axis) {
  int mn[3] = {64, 64, 64}, mx[3] = {-1, -1, -1};
  uint64_t n = 0;
  for (size_t i = b.lo; i < b.hi; ++i) {
    for (int a = 0; a < 3; ++a)
      mn[a] = std::min(mn[a], e[i].c[a]), mx[a] = std::max(mx[a], e[i].c[a]);
    n += e[i].n;
  }
  // Ranges of 10 in red, 8 in green and 14 in blue weigh 30, 32 and 28, so green is the axis to
  // cut.
  int wts[3] = {3, 4, 2};
  int best = 0;
  double bs = -1;
  for (int a = 0; a < 3; ++a) {
    double s = double(mx[a] - mn[a]) * wts[a];
    if (s > bs) bs = s, best = a;
  }
  *axis = best;
  return b.hi - b.lo < 2 ? -1.0 : bs * std::sqrt(double(n));
}

// Sorts the box along the axis (ties in colour order, so the cut is the same on every host)
// and gives where its pixels are halved.
size_t MedianOf(std::vector<CountedColour>& e, const ColourBox& b, int axis) {
  std::sort(e.begin() + static_cast<long>(b.lo), e.begin() + static_cast<long>(b.hi),
            [axis](const CountedColour& x, const CountedColour& y) {
              if (x.c[axis] != y.c[axis]) return x.c[axis] < y.c[axis];
              return (x.c[0] << 12 | x.c[1] << 6 | x.c[2]) < (y.c[0] << 12 | y.c[1] << 6 | y.c[2]);
            });
  uint64_t total = 0, acc = 0;
  for (size_t i = b.lo; i < b.hi; ++i) total += e[i].n;
  // The box must hold at least two colours; the cut then falls strictly inside it and neither half
  // is empty. Counts 1, 1, 8 never reach half before the last colour, so the cut leaves that one
  // alone.
  size_t cut = b.lo + 1;
  for (size_t i = b.lo; i < b.hi - 1; ++i) {
    acc += e[i].n;
    cut = i + 1;
    if (acc * 2 >= total) break;
  }
  return cut;
}

// Median cut: the box that most wants it is split until there are k boxes, or none can be.
std::vector<ColourBox> MedianCut(std::vector<CountedColour>& e, int k) {
  std::vector<ColourBox> boxes{{0, e.size()}};
  while (static_cast<int>(boxes.size()) < k) {
    int best = -1, axis = 0;
    // Starting from 0 rules out single-colour boxes, which score -1.
    double bs = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      int a;
      double s = BoxScore(e, boxes[i], &a);
      if (s > bs) bs = s, best = static_cast<int>(i), axis = a;
    }
    if (best < 0) break;
    ColourBox b = boxes[static_cast<size_t>(best)];
    size_t cut = MedianOf(e, b, axis);
    // The halves replace the box exactly, so the boxes go on covering the list without overlap and
    // sorting one never disturbs another.
    boxes[static_cast<size_t>(best)] = {b.lo, cut};
    boxes.push_back({cut, b.hi});
  }
  return boxes;
}

// Each box's mean colour, weighted by the pixels.
std::vector<ColourCentre> BoxCentres(const std::vector<CountedColour>& e,
                                     const std::vector<ColourBox>& boxes) {
  std::vector<ColourCentre> cent;
  for (const ColourBox& b : boxes) {
    double s[3] = {0, 0, 0}, n = 0;
    for (size_t i = b.lo; i < b.hi; ++i) {
      for (int a = 0; a < 3; ++a) s[a] += e[i].c[a] * double(e[i].n);
      n += double(e[i].n);
    }
    cent.push_back({s[0] / n, s[1] / n, s[2] / n});
  }
  return cent;
}

// Five rounds of k-means: every colour goes to its nearest centre, every centre to the mean
// of its colours (a centre that gets none stays).
void RefineCentres(const std::vector<CountedColour>& e, std::vector<ColourCentre>& cent) {
  for (int iter = 0; iter < 5; ++iter) {
    // Three sums weighted by pixels, then the pixel count that divides them.
    std::vector<std::array<double, 4>> acc(cent.size(), {0, 0, 0, 0});
    for (const CountedColour& x : e) {
      size_t bi = 0;
      double bd = 1e18;
      for (size_t j = 0; j < cent.size(); ++j) {
        double dr = x.c[0] - cent[j][0], dg = x.c[1] - cent[j][1], db = x.c[2] - cent[j][2];
        double d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bd) bd = d, bi = j;
      }
      for (int a = 0; a < 3; ++a) acc[bi][static_cast<size_t>(a)] += x.c[a] * double(x.n);
      acc[bi][3] += double(x.n);
    }
    for (size_t j = 0; j < cent.size(); ++j)
      if (acc[j][3] > 0)
        for (int a = 0; a < 3; ++a)
          cent[j][static_cast<size_t>(a)] = acc[j][static_cast<size_t>(a)] / acc[j][3];
  }
}

}  // namespace

// Takes a histogram indexed by 18-bit colour and gives at most k colours in 6-bit components. When
// k is enough for every colour that occurs, they come back unchanged: 10 colours with k = 200 give
// those 10.
std::vector<std::array<uint8_t, 3>> QuantiseColours(const std::vector<uint32_t>& hist, int k) {
  std::vector<CountedColour> e = CountedColours(hist);
  std::vector<std::array<uint8_t, 3>> out;
  if (e.empty() || k <= 0) return out;
  if (static_cast<int>(e.size()) <= k) {
    for (const CountedColour& x : e)
      out.push_back({uint8_t(x.c[0]), uint8_t(x.c[1]), uint8_t(x.c[2])});
    return out;
  }
  // MedianCut reorders `e` and its boxes are ranges in that new order, so the means must be taken
  // from the same list.
  std::vector<ColourCentre> cent = BoxCentres(e, MedianCut(e, k));
  RefineCentres(e, cent);
  for (auto& c : cent)
    out.push_back(
        {uint8_t(std::lround(c[0])), uint8_t(std::lround(c[1])), uint8_t(std::lround(c[2]))});
  return out;
}

// Pinned pixels are not counted, because their entries are already settled and their canvas
// colours would use up palette entries for nothing.
std::vector<uint32_t> Indexer::Histogram(const Canvas& c) const {
  std::vector<uint32_t> hist(1u << 18, 0);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x)
      if (Pinned(x, y) < 0) hist[Key(c.At(x, y))]++;
  for (auto& [col, wt] : extra_) hist[Key(col)] += static_cast<uint32_t>(wt);
  return hist;
}

void Indexer::Quantise(const std::vector<uint32_t>& histogram) {
  std::vector<uint32_t> hist = histogram;
  // Entry 0 already matches black exactly, so black needs no free entry.
  if (matchable_[0] && pal_[0] == 0 && pal_[1] == 0 && pal_[2] == 0)
    hist[0] = 0;  // black is entry 0
  std::vector<int> free;
  for (int e = 0; e < 256; ++e)
    if (!reserved_[static_cast<size_t>(e)]) free.push_back(e);
  auto cols = QuantiseColours(hist, static_cast<int>(free.size()));
  for (size_t i = 0; i < free.size(); ++i) {
    auto e = static_cast<size_t>(free[i]);
    // Free entries left over when there are fewer colours than places are barred from matching, as
    // they hold no chosen colour.
    matchable_[e] = i < cols.size();
    if (i < cols.size())
      for (int a = 0; a < 3; ++a)
        pal_[3 * e + static_cast<size_t>(a)] = cols[i][static_cast<size_t>(a)];
  }
  // Remembered answers belong to the old palette and would point at entries whose colours have
  // changed.
  cache_.assign(1u << 18, -1);
}

// Leaves the palette alone, so several canvases can be mapped after one Quantise.
std::vector<uint8_t> Indexer::Map(const Canvas& c) const {
  std::vector<uint8_t> px(static_cast<size_t>(w_ * h_));
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      int p = Pinned(x, y);
      px[PixelAt(x, y, w_)] = p >= 0 ? static_cast<uint8_t>(p) : Nearest(c.At(x, y));
    }
  return px;
}

std::vector<uint8_t> Indexer::Finish(const Canvas& c) {
  Quantise(Histogram(c));
  return Map(c);
}

// Remembers its answer per 18-bit colour even though it is const, so two threads must not use one
// Indexer at once. Only Quantise empties those answers; reserve entries before the first lookup.
uint8_t Indexer::Nearest(Rgb c) const {
  if (cache_.empty()) cache_.assign(1u << 18, -1);
  uint32_t k = Key(c);
  if (cache_[k] >= 0) return static_cast<uint8_t>(cache_[k]);
  int r = int(k >> 12), g = int((k >> 6) & 63), b = int(k & 63);
  // The largest possible distance is 9 * 63 * 63 = 35721, so the first matchable entry always
  // replaces this start. Ties keep the lower entry, and with nothing matchable the answer is 0.
  int best = 0, bd = 1 << 30;
  for (int e = 0; e < 256; ++e) {
    if (!matchable_[static_cast<size_t>(e)]) continue;
    int d = Dist(r, g, b, &pal_[3 * static_cast<size_t>(e)]);
    if (d < bd) bd = d, best = e;
  }
  cache_[k] = static_cast<int16_t>(best);
  return static_cast<uint8_t>(best);
}

}  // namespace quavel::art
