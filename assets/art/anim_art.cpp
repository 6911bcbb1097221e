// quavel.001, the animation: a chrome quaver turning in space over a field of stars, ray
// marched, one full turn in 118 frames so that frame 118 is frame 0 again; quavel.003, the
// sparkles: stars of that field catching the light, from the note outwards.
#include <algorithm>
#include <cmath>
#include <thread>

#include "art/animation_file.h"
#include "art/check.h"
#include "art/sparkle_list.h"
#include "art/style.h"

namespace quavel::art {

namespace {

using namespace place;
constexpr int kFrames = 119;          // chunks 0..118; frame 118 equals frame 0
constexpr int kPeriod = kFrames - 1;  // one turn

struct V {
  double x, y, z;
};
V operator+(V a, V b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator-(V a, V b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator*(V a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
double Dot(V a, V b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Len(V a) {
  return std::sqrt(Dot(a, a));
}
V Norm(V a) {
  return a * (1.0 / Len(a));
}

double Capsule(V p, V a, V b, double r) {
  V pa = p - a, ba = b - a;
  double h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0, 1.0);
  return Len(pa - ba * h) - r;
}
double SMin(double a, double b, double k) {
  double h = std::clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
  return b * (1 - h) + a * h - k * h * (1 - h);
}

// The quaver in its own space: a slanted oval head, a stem, a curled flag.
double Note(V p) {
  // Head: an ellipsoid turned 25 degrees.
  V q = p - V{-0.30, -0.58, 0};
  double c = std::cos(0.45), s = std::sin(0.45);
  V r{c * q.x + s * q.y, -s * q.x + c * q.y, q.z};
  V k{r.x / 0.34, r.y / 0.24, r.z / 0.20};
  double head = (Len(k) - 1.0) * 0.20;
  double stem = Capsule(p, {0.02, -0.52, 0}, {0.02, 0.78, 0}, 0.05);
  double d = SMin(head, stem, 0.06);
  // The flag: a cubic curve from the stem's top, curling down, as a chain of tapering
  // capsules blended together.
  const V c0{0.02, 0.78, 0}, c1{0.34, 0.60, 0}, c2{0.48, 0.28, 0}, c3{0.24, -0.04, 0};
  V prev = c0;
  constexpr int kSeg = 24;
  double flag = 1e9;
  for (int i = 1; i <= kSeg; ++i) {
    double t = static_cast<double>(i) / kSeg, u = 1 - t;
    V pt = c0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + c3 * (t * t * t);
    flag = std::min(flag, Capsule(p, prev, pt, 0.066 - 0.030 * t));
    prev = pt;
  }
  d = SMin(d, flag, 0.04);
  return d;
}

struct Pose {
  double cy, sy, cx, sx, cz, sz;
  double bob;
};
Pose PoseAt(int f) {
  double t = 2 * M_PI * f / kPeriod;
  double yaw = t, pitch = 0.22 + 0.10 * std::sin(t), roll = 0.18 * std::sin(t + 1.0);
  return {std::cos(yaw),  std::sin(yaw),  std::cos(pitch),   std::sin(pitch),
          std::cos(roll), std::sin(roll), 0.05 * std::sin(t)};
}
// World to object space (inverse of roll * pitch * yaw).
V ToObject(const Pose& o, V p) {
  p.y -= o.bob;
  V a{o.cz * p.x + o.sz * p.y, -o.sz * p.x + o.cz * p.y, p.z};
  V b{a.x, o.cx * a.y + o.sx * a.z, -o.sx * a.y + o.cx * a.z};
  return {o.cy * b.x - o.sy * b.z, b.y, o.sy * b.x + o.cy * b.z};
}
double Scene(const Pose& o, V p) {
  return Note(ToObject(o, p));
}

// The chrome's surroundings: a deep blue sky with a cyan horizon, a warm ground, and two
// studio lights that make the highlights.
V Env(V d) {
  V col;
  if (d.y > 0) {
    double t = std::pow(d.y, 0.6);
    col = V{0.55, 0.85, 1.0} * (1 - t) + V{0.05, 0.08, 0.35} * t;
  } else {
    double t = std::pow(-d.y, 0.5);
    col = V{1.0, 0.55, 0.35} * (1 - t) + V{0.18, 0.05, 0.15} * t;
  }
  double band = std::exp(-std::pow(d.y / 0.05, 2));
  col = col + V{1.0, 0.92, 1.0} * (1.1 * band);
  // A magenta neon strip and a cyan one in the surroundings, for the disk's colours.
  col = col +
        V{1.0, 0.2, 0.7} * (0.9 * std::exp(-std::pow((d.y - 0.45) / 0.03, 2)) * std::max(0.0, d.x));
  col = col + V{0.2, 0.9, 1.0} *
                  (0.7 * std::exp(-std::pow((d.y + 0.35) / 0.04, 2)) * std::max(0.0, -d.x));
  V l1 = Norm(V{-0.6, 0.7, -0.5}), l2 = Norm(V{0.8, 0.3, -0.6});
  col = col + V{1, 1, 1} * (2.5 * std::pow(std::max(0.0, Dot(d, l1)), 60));
  col = col + V{1.0, 0.6, 0.9} * (1.2 * std::pow(std::max(0.0, Dot(d, l2)), 30));
  return col;
}

// One ray through (px, py) in screen space: the colour, or nothing when it misses.
bool Trace(const Pose& o, double px, double py, V* out) {
  const V eye{0, 0, -3.6};
  const double focal = 3.3;
  V dir = Norm(V{(px - 160) / 100.0, -(py - 100) / 100.0, focal});
  // The note stays within a sphere of radius 1.1 around the origin.
  double b = Dot(eye, dir), cc = Dot(eye, eye) - 1.1 * 1.1;
  double disc = b * b - cc;
  if (disc < 0) return false;
  double t = -b - std::sqrt(disc), tmax = -b + std::sqrt(disc);
  for (int i = 0; i < 96 && t < tmax; ++i) {
    V p = eye + dir * t;
    double d = Scene(o, p);
    if (d < 0.0008) {
      const double e = 0.0008;
      V n = Norm(V{Scene(o, p + V{e, 0, 0}) - Scene(o, p - V{e, 0, 0}),
                   Scene(o, p + V{0, e, 0}) - Scene(o, p - V{0, e, 0}),
                   Scene(o, p + V{0, 0, e}) - Scene(o, p - V{0, 0, e})});
      V r = dir - n * (2 * Dot(dir, n));
      double fres = 0.8 + 0.2 * std::pow(1 - std::max(0.0, -Dot(dir, n)), 3);
      V col = Env(r) * fres;
      // A violet rim where the surface turns away.
      double rim = std::pow(1 - std::fabs(Dot(dir, n)), 4);
      col = col + V{0.5, 0.3, 1.0} * (0.5 * rim);
      *out = col;
      return true;
    }
    t += d * 0.9;
  }
  return false;
}

struct Star {
  int x, y;
  uint8_t v;
};

std::vector<Star> StarField() {
  Rng rng(1);
  std::vector<Star> s;
  std::vector<bool> used(kPixels, false);
  while (s.size() < 520) {
    int x = 2 + rng.Int(kWidth - 4), y = 2 + rng.Int(kHeight - 4);
    // Keep stars apart so that each sparkle's arms fall on black.
    bool near = false;
    for (int dy = -2; dy <= 2 && !near; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (used[PixelAt(x + dx, y + dy, kWidth)]) near = true;
    if (near) continue;
    used[PixelAt(x, y, kWidth)] = true;
    double b = rng.Uniform();
    s.push_back({x, y, static_cast<uint8_t>(35 + 220 * b * b * b)});
  }
  return s;
}

// One turn of the note in RGB: for each frame, each pixel's colour and how many of its four
// corners' rays hit the note (0: the pixel is sky).
struct Turn {
  std::vector<std::vector<V>> rgb = std::vector<std::vector<V>>(kPeriod);
  std::vector<std::vector<uint8_t>> hit = std::vector<std::vector<uint8_t>>(kPeriod);
};

// One frame, 1 ray per pixel corner; a pixel is the mean of its four corners, which smooths
// the edges at the cost of one ray a pixel.
void RenderFrame(int f, std::vector<V>& rgb, std::vector<uint8_t>& hit) {
  Pose o = PoseAt(f);
  std::vector<V> corner(static_cast<size_t>((kWidth + 1) * (kHeight + 1)));
  std::vector<uint8_t> ch(corner.size());
  for (int y = 0; y <= kHeight; ++y)
    for (int x = 0; x <= kWidth; ++x) {
      V c{0, 0, 0};
      bool h = (x > 40 && x < 280) && Trace(o, x, y, &c);
      corner[PixelAt(x, y, kWidth + 1)] = c;
      ch[PixelAt(x, y, kWidth + 1)] = h;
    }
  rgb.assign(kPixels, V{0, 0, 0});
  hit.assign(kPixels, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      size_t i0 = PixelAt(x, y, kWidth + 1);
      size_t is[4] = {i0, i0 + 1, i0 + kWidth + 1, i0 + kWidth + 2};
      V sum{0, 0, 0};
      int n = 0;
      for (size_t i : is) sum = sum + corner[i], n += ch[i];
      rgb[PixelAt(x, y, kWidth)] = sum * 0.25;
      hit[PixelAt(x, y, kWidth)] = static_cast<uint8_t>(n);
    }
}

// Every frame of the turn, the frames shared out over the host's cores.
Turn RenderTurn() {
  Turn turn;
  unsigned threads = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int f = static_cast<int>(t); f < kPeriod; f += static_cast<int>(threads)) {
        RenderFrame(f, turn.rgb[static_cast<size_t>(f)], turn.hit[static_cast<size_t>(f)]);
      }
    });
  for (auto& th : pool) th.join();
  return turn;
}

// A colour component 0..1 as a DAC value 0..63.
uint8_t To6(double v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 63));
}

// The animation's palette: 0 black, the sparkle colours, a grey ramp for the stars, the rest
// for chrome.
struct AnimationPalette {
  Palette pal{};
  std::vector<int> star_entries, chrome_entries;
  std::vector<std::array<uint8_t, 3>> chrome;  // the chrome entries' colours, in order

  void Set(int e, uint8_t r, uint8_t g, uint8_t b) {
    const size_t at = 3 * static_cast<size_t>(e);
    pal[at] = r, pal[at + 1] = g, pal[at + 2] = b;
  }
};

// The fixed part of the palette: the sparkle colours and the stars' ramp; the chrome entries
// are set aside for QuantiseChrome.
AnimationPalette FixedColours() {
  AnimationPalette ap;
  ap.Set(kSparkleCentre, 63, 63, 60);
  ap.Set(kSparkleArm, 36, 48, 63);
  for (int e = 1; e < 256; ++e) {
    if (e == kSparkleCentre || e == kSparkleArm) continue;
    if (ap.star_entries.size() < 12)
      ap.star_entries.push_back(e);
    else
      ap.chrome_entries.push_back(e);
  }
  for (size_t i = 0; i < ap.star_entries.size(); ++i) {
    double v = 0.12 + 0.88 * i / (ap.star_entries.size() - 1);
    ap.Set(ap.star_entries[i], static_cast<uint8_t>(v * 58), static_cast<uint8_t>(v * 60),
           static_cast<uint8_t>(v * 63));
  }
  return ap;
}

// The chrome entries from the colours of the note's pixels over the whole turn.
void QuantiseChrome(AnimationPalette& ap, const Turn& turn) {
  std::vector<uint32_t> hist(1u << 18, 0);
  for (int f = 0; f < kPeriod; ++f)
    for (int i = 0; i < kPixels; ++i)
      if (turn.hit[static_cast<size_t>(f)][static_cast<size_t>(i)]) {
        V c = turn.rgb[static_cast<size_t>(f)][static_cast<size_t>(i)];
        hist[(uint32_t{To6(c.x)} << 12) | (uint32_t{To6(c.y)} << 6) | To6(c.z)]++;
      }
  hist[0] = 0;
  ap.chrome = QuantiseColours(hist, static_cast<int>(ap.chrome_entries.size()));
  for (size_t i = 0; i < ap.chrome.size(); ++i)
    ap.Set(ap.chrome_entries[i], ap.chrome[i][0], ap.chrome[i][1], ap.chrome[i][2]);
}

// The nearest of black and the chrome entries to a 6-bit colour, by a weighted distance
// (green counts most, blue least), remembered for each colour asked.
class ChromeMatcher {
 public:
  explicit ChromeMatcher(const AnimationPalette& ap) : ap_(ap), cache_(1u << 18, -1) {}

  uint8_t Nearest(uint8_t r, uint8_t g, uint8_t b) {
    uint32_t key = (uint32_t{r} << 12) | (uint32_t{g} << 6) | b;
    if (cache_[key] >= 0) return static_cast<uint8_t>(cache_[key]);
    const Palette& pal = ap_.pal;
    int best = 0, bd = 3 * r * r + 4 * g * g + 2 * b * b;  // entry 0, black
    for (size_t i = 0; i < ap_.chrome.size(); ++i) {
      int e = ap_.chrome_entries[i];
      const size_t at = 3 * static_cast<size_t>(e);
      int dr = r - pal[at], dg = g - pal[at + 1], db = b - pal[at + 2];
      int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (d < bd) bd = d, best = e;
    }
    cache_[key] = static_cast<int16_t>(best);
    return static_cast<uint8_t>(best);
  }

 private:
  const AnimationPalette& ap_;
  std::vector<int16_t> cache_;
};

// The sky behind the note: black with the star field, each star on the ramp by brightness.
std::vector<uint8_t> StarrySky(const std::vector<Star>& stars, const std::vector<int>& ramp) {
  std::vector<uint8_t> sky(kPixels, 0);
  for (const Star& s : stars) {
    size_t k = static_cast<size_t>(s.v * (ramp.size() - 1) / 255);
    sky[PixelAt(s.x, s.y, kWidth)] = static_cast<uint8_t>(ramp[k]);
  }
  return sky;
}

// The turn's frames in palette entries over the sky, and the seam: the last frame is the
// first. `ever` marks the pixels the note covers in some frame.
std::vector<std::vector<uint8_t>> IndexFrames(const Turn& turn, const std::vector<uint8_t>& sky,
                                              ChromeMatcher& chrome, std::vector<bool>& ever) {
  std::vector<std::vector<uint8_t>> frames;
  ever.assign(kPixels, false);
  for (int f = 0; f < kPeriod; ++f) {
    std::vector<uint8_t> px = sky;
    for (int i = 0; i < kPixels; ++i)
      if (turn.hit[static_cast<size_t>(f)][static_cast<size_t>(i)]) {
        V c = turn.rgb[static_cast<size_t>(f)][static_cast<size_t>(i)];
        // Edge pixels: the corner mean already blends towards black.
        px[static_cast<size_t>(i)] = chrome.Nearest(To6(c.x), To6(c.y), To6(c.z));
        ever[static_cast<size_t>(i)] = true;
      }
    frames.push_back(std::move(px));
  }
  frames.push_back(frames[0]);
  return frames;
}

// Sparkles: stars the note never covers (nor touches with their arms), in order of their
// distance from the note, so the light spreads outwards through the field; new stars on
// black sky make up the rest of the list.
std::vector<uint16_t> SparkleOrder(const std::vector<Star>& stars, const std::vector<bool>& ever,
                                   std::vector<uint8_t> sky) {
  std::vector<std::pair<double, uint16_t>> pts;
  Rng rng(3);
  for (const Star& s : stars) {
    bool clear = true;
    for (int dy = -2; dy <= 2 && clear; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (ever[PixelAt(s.x + dx, s.y + dy, kWidth)]) clear = false;
    if (!clear) continue;
    double d = std::hypot((s.x - 160) * 0.8, s.y - 100) + rng.Uniform() * 40;
    pts.emplace_back(d, static_cast<uint16_t>(s.y * kWidth + s.x));
  }
  while (pts.size() < 780) {
    int x = 3 + rng.Int(kWidth - 6), y = 3 + rng.Int(kHeight - 6);
    bool clear = true;
    for (int dy = -2; dy <= 2 && clear; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        size_t i = PixelAt(x + dx, y + dy, kWidth);
        if (ever[i] || sky[i]) clear = false;
      }
    if (!clear) continue;
    sky[PixelAt(x, y, kWidth)] = 1;  // taken
    double d = std::hypot((x - 160) * 0.8, y - 100) + rng.Uniform() * 40;
    pts.emplace_back(d, static_cast<uint16_t>(y * kWidth + x));
  }
  std::sort(pts.begin(), pts.end());
  std::vector<uint16_t> list;
  list.reserve(pts.size());
  for (auto& p : pts) list.push_back(p.second);
  return list;
}

}  // namespace

void MakeAnimation(ArtFiles& out) {
  Turn turn = RenderTurn();
  AnimationPalette ap = FixedColours();
  QuantiseChrome(ap, turn);
  ChromeMatcher chrome(ap);
  std::vector<Star> stars = StarField();
  std::vector<uint8_t> sky = StarrySky(stars, ap.star_entries);
  std::vector<bool> ever;
  out[1] = WriteAnimation(IndexFrames(turn, sky, chrome, ever), ap.pal);
  out[3] = WriteSparkleList(SparkleOrder(stars, ever, sky));
}

}  // namespace quavel::art
