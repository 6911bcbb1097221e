// quavel-assets --check: decodes each art file as the show reads it and checks what the
// show relies on.
#include "art/check.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "art/loaders.h"
#include "art/show_view.h"
#include "gfx/text_blocks.h"
#include "tool/assets.h"

namespace quavel::art {

namespace {

// Plays or decodes each numbered data file twice, once with the readers here and once through the
// show's own code by way of the Show functions, and records every disagreement or broken rule as a
// failure. A Checker carries the directory and the growing failure list through one check function
// per group of files. Its Picture, Bank and FontFile methods fetch and decode a file, report what
// is wrong with the file itself, and hand the result back for the rules that tie several files
// together. The credit texts are judged by CheckTexts, which needs no files, and CheckArt prints
// the collected list.
class Checker {
 public:
  explicit Checker(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::vector<CheckFailure> failures;

  // Only records; it does not stop the check. A caller that cannot go on must return by itself,
  // and one that loops over pixels breaks out after the first hit so that one bad area does not
  // fill the list.
  void Fail(int n, const std::string& rule, const std::string& detail) {
    failures.push_back({DataFileName(n), rule, detail});
  }

  // The file's bytes; files the show loads whole must stay below 64 KB.
  std::optional<Bytes> Get(int n, bool whole = true) {
    // A null result has already been reported here, so callers just return without adding a
    // failure of their own.
    Loaded l = LoadDataFile(dir_, n);
    if (!l.bytes) {
      Fail(n, "file present", "cannot read " + (dir_ / l.name).string());
      return std::nullopt;
    }
    // The limit is exclusive: 65535 bytes pass and 65536 fail. An oversized file is not handed on,
    // so none of its other rules are checked.
    if (whole && l.bytes->size() >= 65536) {
      Fail(n, "smaller than 65536 bytes", "it is " + std::to_string(l.bytes->size()) + " bytes");
      return std::nullopt;
    }
    return l.bytes;
  }

  // Returns nothing when the show cannot load the picture or a chunk is absent. A malformed IFF
  // walk, a wrong pixel count or a disagreement is recorded, but the picture is still returned so
  // that the later rules run too.
  std::optional<DecodedPicture> Picture(int n) {
    auto b = Get(n);
    if (!b) return std::nullopt;
    // The picture is what the show's own LoadPicture makes of the file.
    ShowView v = ShowPicture(dir_, n);
    if (!v.failure.empty()) {
      Fail(n, "the show's LoadPicture reads it", v.failure);
      return std::nullopt;
    }
    std::string walk = WalkIff(*b);
    if (!walk.empty()) Fail(n, "well-formed IFF PBM", walk);
    DecodedPicture d = DecodeLikeLoader(*b);
    if (!d.has_body || !d.has_cmap) {
      Fail(n, "BODY and CMAP present", d.has_body ? "no CMAP" : "no BODY");
      return std::nullopt;
    }
    if (d.pixels_out != static_cast<size_t>(kPixels))
      Fail(n, "BODY gives 64000 pixels", "it gives " + std::to_string(d.pixels_out));
    // Two separate readings of the same bytes must agree, which catches a file that only one of
    // the two decoders understands as intended.
    if (v.pixels != d.pixels || v.palette != d.palette)
      Fail(n, "the show's LoadPicture agrees with the IFF reading", "pixels or palette differ");
    // From here on the show's result counts, so the rules in the callers judge what reaches the
    // screen even when the two readings differ.
    d.pixels = v.pixels;
    d.palette = v.palette;
    // CMAP values must be the 6-bit palette with its top bits repeated.
    size_t c = FindTag(*b, "CMAP") + 8;
    // Dropping the two low bits and expanding again must give the same byte. The 6-bit value 32
    // expands to 130, so a file holding 128 there fails: 128 >> 2 is 32, which comes back as 130.
    for (size_t i = 0; i < 768; ++i)
      if (CmapByte(static_cast<uint8_t>((*b)[c + i] >> 2)) != (*b)[c + i]) {
        Fail(n, "CMAP holds 6-bit DAC values",
             "byte " + std::to_string(i) + " is " + std::to_string((*b)[c + i]));
        break;
      }
    return d;
  }

  // Every entry of a range the show recolours or rotates must be used by the picture.
  void RangeUsed(int n, const DecodedPicture& d, int first, int count, const std::string& what,
                 bool rotates = true) {
    // Counts pixels per palette entry over the whole picture, so one pixel anywhere is enough for
    // an entry to pass. The first unused entry ends the method, and the colour rule below is then
    // not reached.
    std::vector<int> uses(256, 0);
    for (uint8_t p : d.pixels) uses[p]++;
    for (int e = first; e < first + count; ++e)
      if (uses[static_cast<size_t>(e)] == 0) {
        Fail(n,
             what + " uses entries " + std::to_string(first) + ".." +
                 std::to_string(first + count - 1),
             "entry " + std::to_string(e) + " is on no pixel");
        return;
      }
    // The range must hold more than one colour, or rotating it shows nothing.
    std::set<std::array<uint8_t, 3>> cols;
    for (int e = first; e < first + count; ++e)
      cols.insert({d.palette[3 * e], d.palette[3 * e + 1], d.palette[3 * e + 2]});
    // Ranges that are recoloured rather than rotated pass false for rotates, because their entries
    // may all look alike in the file.
    if (rotates && cols.size() < 2)
      Fail(n, what + " has more than one colour", "all entries alike");
  }

  // Reads the bank and checks each frame's size and, for planar banks, its run lengths. Empty
  // means the file could not be fetched or held no frames; after a reader error the frames read so
  // far are returned, so callers must not assume the requested count.
  std::vector<DecodedSprite> Bank(int n, int frames, int width, int max_rows, bool planar) {
    auto b = Get(n);
    if (!b) return {};
    std::string err;
    auto v = ReadSpriteBank(*b, frames, &err);
    if (!err.empty()) {
      Fail(n, "frames well formed", err);
      return v;
    }
    // Frame 0 sets the height that all the others are held to; an empty bank gives 0. The drawing
    // area asked of the show is clamped to 1..200 rows, so an absurd height in the file is not
    // passed on.
    int h0 = v.empty() ? 0 : v[0].frame.height;
    // The show's DrawSprite must draw exactly these rectangles.
    ShowView shown = ShowSprites(dir_, n, frames, width, std::max(1, std::min(h0, 200)));
    if (!shown.failure.empty()) {
      Fail(n, "the show's LoadFile and DrawSprite read it", shown.failure);
    } else {
      // Frames of the wrong width or height are left out of the comparison, since their pixels
      // cannot line up with the rectangle drawn; the size rules below report them instead.
      for (size_t i = 0; i < v.size() && i < shown.frames.size(); ++i)
        if (v[i].frame.width == width && v[i].frame.height == h0 &&
            shown.frames[i] != v[i].frame.pixels) {
          Fail(n, "DrawSprite draws each frame as written",
               "frame " + std::to_string(i) + " differs");
          break;
        }
    }
    for (size_t i = 0; i < v.size(); ++i) {
      const SpriteFrame& f = v[i].frame;
      std::string fr = "frame " + std::to_string(i);
      if (f.width != width)
        Fail(n, "frame width " + std::to_string(width),
             fr + " is " + std::to_string(f.width) + " wide");
      if (f.height > max_rows || f.height < 1)
        Fail(n, "at most " + std::to_string(max_rows) + " rows",
             fr + " has " + std::to_string(f.height));
      if (f.height != h0) Fail(n, "all frames the same height", fr + " differs from frame 0");
      if (planar) {
        for (size_t r = 0; r < v[i].runs.size(); ++r) {
          const auto& runs = v[i].runs[r];
          // The last run of a row may have any length, because nothing follows it. Runs of 8 and 5
          // pass, while 6 and 4 fail on the 6. Writing k + 1 < size also keeps an empty row from
          // wrapping the unsigned size below zero.
          for (size_t k = 0; k + 1 < runs.size(); ++k)
            if (runs[k] % 4)
              Fail(n, "planar runs followed by a run are multiples of 4",
                   fr + " row " + std::to_string(r) + " has a run of " + std::to_string(runs[k]));
        }
        if (width % 4) Fail(n, "planar rows a multiple of 4 wide", std::to_string(width));
      }
    }
    return v;
  }

  // Gives nothing only when the file is unusable; a font that breaks a height, drawing or ink rule
  // is still returned for the caller's own checks.
  std::optional<Font> FontFile(int n, int max_rows) {
    auto b = Get(n);
    if (!b) return std::nullopt;
    std::string err;
    Font f = ReadFont(*b, &err);
    if (!err.empty()) {
      Fail(n, "glyph bitmaps inside the file", err);
      return std::nullopt;
    }
    if (f.height < 1 || f.height > max_rows)
      Fail(n, "glyph height 1.." + std::to_string(max_rows), "it is " + std::to_string(f.height));
    ShowView shown = ShowFont(dir_, n, f);
    if (!shown.failure.empty()) Fail(n, "the show's LoadFile and DrawText read it", shown.failure);
    // The failure test sits in the loop condition so that shown.frames is not indexed when the
    // show could not draw the font.
    for (int g = 0; g < kGlyphCount && shown.failure.empty(); ++g)
      if (shown.frames[static_cast<size_t>(g)] != f.glyphs[static_cast<size_t>(g)].pixels) {
        Fail(n, "DrawText draws each glyph as written", "glyph " + std::to_string(g) + " differs");
        break;
      }
    for (int g = 0; g < kGlyphCount; ++g) {
      const Glyph& gl = f.glyphs[static_cast<size_t>(g)];
      // A glyph without width has no pixels to look at, so skipping it avoids a second report
      // about missing ink.
      if (gl.width == 0) {
        Fail(n, "glyphs 0..42 present", "glyph " + std::to_string(g) + " has width 0");
        continue;
      }
      // Ink is any pixel that is not colour 0. Glyph 0 must have none because it serves as the
      // space, and every other glyph must have some.
      bool ink = std::any_of(gl.pixels.begin(), gl.pixels.end(), [](uint8_t p) { return p != 0; });
      if (g == 0 && ink) Fail(n, "glyph 0 is blank", "it has ink");
      if (g > 0 && !ink)
        Fail(n, "glyphs 1..42 have ink", "glyph " + std::to_string(g) + " is empty");
    }
    return f;
  }

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// A weighted sum that is not divided, so it is ten times a brightness. With 6-bit components it
// runs from 0 to 630, and a grey of 30 gives 300; the thresholds in the checks below are on this
// scale.
int Luma(const Palette& p, int e) {
  return 3 * p[3 * e] + 6 * p[3 * e + 1] + p[3 * e + 2];
}

void CheckSetup(Checker& c) {
  using namespace place;
  auto pic = c.Picture(16);
  if (pic) {
    for (int y = kTrackY; y < kTrackY + kTrackH; ++y)
      for (int x = kTrackX; x < kTrackX + kTrackW; ++x)
        if (pic->pixels[PixelAt(x, y, kWidth)] != 0) {
          c.Fail(16, "figure track (rows 125..168, columns 100..199) is colour 0",
                 "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is not");
          // Pushes y past the track so that the outer loop ends as well, leaving one report for
          // the first stray pixel.
          y = 1000;
          break;
        }
    c.RangeUsed(16, *pic, kSetupMenuEntry, 7, "the device menu", false);
    // Entry n must lie below entry n - 1 (the menu reads top to bottom).
    double last = -1;
    // Compares the mean row of each entry's pixels with that of the entry before. Means of 40 then
    // 52 pass, while equal means fail. An entry on no pixel gets -1, which is never above last, so
    // it fails too.
    for (int n = 0; n < 7; ++n) {
      double sum = 0, cnt = 0;
      for (int i = 0; i < kPixels; ++i)
        if (pic->pixels[static_cast<size_t>(i)] == kSetupMenuEntry + n) {
          const int row = i / kWidth;
          sum += row, cnt++;
        }
      double mean = cnt ? sum / cnt : -1;
      if (mean <= last) {
        c.Fail(16, "menu entries 200..206 top to bottom",
               "entry " + std::to_string(200 + n) + " is above the one before");
        break;
      }
      last = mean;
    }
    // Brightness is measured against entry 0 rather than as an absolute. If entry 0 is black, a
    // grey of 30 just passes at 300 and a grey of 31 fails at 310.
    for (int n = 0; n < 7; ++n)
      if (Luma(pic->palette, kSetupMenuEntry + n) > Luma(pic->palette, 0) + 300)
        c.Fail(16, "menu entries dim in the file",
               "entry " + std::to_string(200 + n) + " is bright");
  }
  auto figure = c.Bank(2, kFigureFrames, kFigureWidth, kFigureMaxRows, false);
  // The figure's pixels share the picture's palette, so a pixel in the menu's range would change
  // colour along with a menu text.
  if (pic && !figure.empty()) {
    for (const auto& f : figure)
      for (uint8_t p : f.frame.pixels)
        if (p >= kSetupMenuEntry && p < kSetupMenuEntry + 7) {
          c.Fail(2, "figure avoids the menu entries 200..206", "a pixel uses " + std::to_string(p));
          return;
        }
  }
}

void CheckIntro(Checker& c) {
  using namespace place;
  auto pic = c.Picture(17);
  if (pic) c.RangeUsed(17, *pic, kIntroBandFirst, kIntroBandCount, "the cycling band");
  // The height limit is the screen divided by the number of caption lines, so that a full set of
  // lines fits from top to bottom.
  auto font = c.FontFile(25, kHeight / kCaptionLines);
  if (font) {
    int widest = 0;
    for (int g = 0; g < kGlyphCount; ++g) {
      const Glyph& gl = font->glyphs[static_cast<size_t>(g)];
      widest = std::max(widest, gl.width);
      for (uint8_t p : gl.pixels)
        if (p > 1) {
          c.Fail(25, "glyphs in colour 1 on colour 0",
                 "glyph " + std::to_string(g) + " has colour " + std::to_string(p));
          // Ends the outer loop over the glyphs too, after the first wrong colour.
          g = kGlyphCount;
          break;
        }
    }
    int avg = 0;
    // Averages glyphs 1 to 26, the letters, with the fraction dropped. On a 320-pixel line, an
    // average of 24 gives 13 * 24 = 312 and passes, while 25 gives 325 and fails.
    for (int g = 1; g <= 26; ++g) avg += font->glyphs[static_cast<size_t>(g)].width;
    avg /= 26;
    if (avg * kCaptionChars > kWidth)
      c.Fail(25, "13 characters fit on a line",
             "letters average " + std::to_string(avg) + " pixels");
  }
}

void CheckWide(Checker& c) {
  using namespace place;
  auto left = c.Picture(18);
  // Joining the three components with OR gives zero only if red, green and blue are all zero.
  if (left && (left->palette[0] | left->palette[1] | left->palette[2]))
    c.Fail(18, "colour 0 is black (the gap the walker crosses)", "it is not");
  c.Bank(26, kWalkerFramesA, kWalkerWidth, kWalkerMaxRows, true);
  c.Bank(27, kWalkerFramesB, kWalkerWidth, kWalkerMaxRows, true);
  auto menu = c.Picture(19);
  if (menu) c.RangeUsed(19, *menu, kMenuBandFirst, kMenuBandCount, "the dial's band");
  auto s1 = c.Bank(28, kSyncFrames, kSync1Width, 200, true);
  auto s2 = c.Bank(29, kSyncFrames, kSync2Width, 200, true);
  auto font = c.FontFile(22, kScrollerMaxRows);
  if (font) {
    // The two images hold one byte per pixel and must be exactly as tall as the font, so changing
    // the glyph height of file 22 means remaking files 23 and 24 as well.
    size_t size = static_cast<size_t>(kScrollerWidth) * static_cast<size_t>(font->height);
    for (int n : {23, 24}) {
      auto b = c.Get(n);
      if (b && b->size() != size)
        c.Fail(n, "a 144 x font-height image",
               std::to_string(b->size()) + " bytes, not " + std::to_string(size));
    }
    if (kScrollerY + font->height > kHeight)
      c.Fail(22, "scroller box inside the picture",
             "rows end at " + std::to_string(kScrollerY + font->height));
  }
  // The sync animations' last frame is what stays on screen: it must match the picture.
  for (auto* bank : {&s1, &s2}) {
    // A bank that could not be fetched is empty, and back() on it would be undefined; its failure
    // is already in the list.
    if (!menu || bank->empty() || bank->size() < 10) continue;
    int n = bank == &s1 ? 28 : 29;
    // The frame's top left corner is laid at row 0 and column kSyncX of the menu picture, and
    // every pixel is compared, colour 0 included.
    const SpriteFrame& f = bank->back().frame;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x)
        if (f.pixels[PixelAt(x, y, f.width)] != menu->pixels[PixelAt(kSyncX + x, y, kWidth)]) {
          c.Fail(n, "last frame matches the song menu picture at column 80",
                 "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs");
          y = f.height;
          break;
        }
  }
}

void CheckFinale(Checker& c) {
  using namespace place;
  auto pic = c.Picture(20);
  if (pic) c.RangeUsed(20, *pic, kFinaleBandFirst, kFinaleBandCount, "the turning rings");
}

// The program's texts, and its credit lines against the window of quavel.021 in the letters of
// quavel.030.
void CheckCreditTexts(Checker& c, const DecodedPicture& pic, const Font& font) {
  using namespace place;
  // The credits show only through colour 0: the window is the run of columns around the
  // middle that are colour 0 on every one of its rows.
  auto open = [&](int x) {
    // One pixel of another colour on any of the rows closes the whole column, so the window found
    // is the part that is clear from top to bottom.
    for (int y = kCreditsTop; y <= kCreditsBottom; ++y)
      if (pic.pixels[PixelAt(x, y, kWidth)] != 0) return false;
    return true;
  };
  // Starts as an empty window, with last one below first. If the middle column is closed it stays
  // that way, and no line with any width can fit. Otherwise both ends walk outwards until a closed
  // column or the picture's edge stops them: with columns 20 to 299 open, the result is 20 and
  // 299, both inclusive.
  int first = kWidth / 2, last = kWidth / 2 - 1;
  if (open(kWidth / 2)) {
    while (first > 0 && open(first - 1)) --first;
    last = kWidth / 2;
    while (last < kWidth - 1 && open(last + 1)) ++last;
  }
  TextView texts = ShowTexts(c.dir(), 30);
  if (!texts.failure.empty()) {
    c.Fail(30, "the show's CentreLine reads the credits", texts.failure);
    return;
  }
  // The text rules report through their own list, which is appended here to the shared one.
  for (auto& f : CheckTexts(texts, font, first, last)) c.failures.push_back(std::move(f));
}

void CheckCredits(Checker& c) {
  using namespace place;
  auto pic = c.Picture(21);
  auto font = c.FontFile(30, kCreditsMaxRows);
  if (pic) {
    for (int p : pic->pixels)
      if (p == 255) {
        c.Fail(21, "entry 255 unused", "a pixel uses it");
        break;
      }
    // The window must be open where a centred line of 15 of the widest letters lands.
    int half = 60;
    // Without a readable font the test falls back to 60 columns either side of the middle, that is
    // 100 to 219.
    if (font) {
      int avg = 0;
      for (int g = 1; g <= 26; ++g) avg += font->glyphs[static_cast<size_t>(g)].width;
      // Until here avg holds the sum of the widths of glyphs 1 to 26. A sum of 416 gives a mean of
      // 16, a line of 15 * 16 = 240 and a half of 120, so columns 40 to 279 must be open. The cap
      // of 150 keeps the range inside the picture.
      half = std::min(150, avg / 26 * kCreditsLineChars / 2);
    }
    for (int y = kCreditsTop; y <= kCreditsBottom; ++y)
      for (int x = 160 - half; x < 160 + half; ++x)
        if (pic->pixels[PixelAt(x, y, kWidth)] != 0) {
          c.Fail(21, "window rows 15..183 colour 0 where the lines show",
                 "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is not");
          y = 1000;
          break;
        }
  }
  if (font && pic) {
    CheckCreditTexts(c, *pic, *font);
    for (int g = 1; g < kGlyphCount; ++g)
      for (uint8_t p : font->glyphs[static_cast<size_t>(g)].pixels)
        if (p == 255) {
          // Also skips the brightness rule below, so that one is judged only for a font free of
          // entry 255.
          c.Fail(30, "glyphs avoid entry 255", "glyph " + std::to_string(g));
          return;
        }
    // The brightest ink of each glyph must read on the dark window.
    for (int g = 1; g < kGlyphCount; ++g) {
      // The glyphs are drawn over the picture, so their colours are looked up in its palette. One
      // bright enough pixel is sufficient, which lets a glyph have dark shading around its edges.
      int best = 0;
      for (uint8_t p : font->glyphs[static_cast<size_t>(g)].pixels)
        best = std::max(best, Luma(pic->palette, p));
      if (best < 300) {
        c.Fail(30, "ink reads well on black", "glyph " + std::to_string(g) + " is too dark");
        return;
      }
    }
  }
}

// Played by the show's own LoadAnimation and NextFrame, one frame past the end: each frame
// as written, and the frame after the last must be frame 1 again, drawn over a screen that
// shows frame 0.
void CheckAnimationPlays(Checker& c, const DecodedAnimation& a) {
  // Asks for one frame more than the file has, so the last one returned is the first after the
  // loop. The caller must have made sure that there are at least two frames, because frame 1 is
  // read below.
  ShowView shown = ShowAnimation(c.dir(), 1, a.frame_count + 1);
  if (!shown.failure.empty()) {
    c.Fail(1, "the show's LoadAnimation and NextFrame play it", shown.failure);
    return;
  }
  for (int f = 0; f < a.frame_count; ++f)
    if (shown.frames[static_cast<size_t>(f)] != a.frames[static_cast<size_t>(f)]) {
      c.Fail(1, "NextFrame shows each frame as written", "frame " + std::to_string(f) + " differs");
      break;
    }
  // The final frame repeats frame 0, so the loop goes on with frame 1. With 5 frames, 0 to 4, six
  // are played and the sixth must equal frame 1.
  if (shown.frames.back() != a.frames[1])
    c.Fail(1, "loop seam: after the last frame the show plays frame 1 cleanly", "it does not");
}

// The sparkle entries bright and distinct, colour 0 dark and the background of frame 0.
void CheckAnimationColours(Checker& c, const DecodedAnimation& a) {
  using namespace place;
  for (int e : {kSparkleCentre, kSparkleArm})
    if (Luma(a.palette, e) < 400)
      c.Fail(1, "sparkle entries 198 and 123 bright", "entry " + std::to_string(e) + " is dark");
  // Compares the three palette bytes of both entries; a difference in a single component is
  // enough.
  if (std::equal(a.palette.begin() + 3 * kSparkleCentre, a.palette.begin() + 3 * kSparkleCentre + 3,
                 a.palette.begin() + 3 * kSparkleArm))
    c.Fail(1, "sparkle entries 198 and 123 distinct", "they are the same colour");
  if (Luma(a.palette, 0) > 40) c.Fail(1, "colour 0 dark", "it is bright");
  std::vector<int> uses(256, 0);
  for (uint8_t p : a.frames[0]) uses[p]++;
  // max_element returns the first of equal maxima, so colour 0 still counts as the background when
  // another colour ties with it.
  if (std::max_element(uses.begin(), uses.end()) != uses.begin())
    c.Fail(1, "the background is colour 0", "another colour is more common in frame 0");
}

// quavel.001: its chunks, frame count and loop seam, how the show plays it, its colours.
// False when it is missing or does not decode, and nothing more can be checked.
bool CheckAnimationFile(Checker& c) {
  using namespace place;
  // Passing false lifts the 64 KB limit, as this file is not loaded whole.
  auto b = c.Get(1, false);
  if (!b) return false;
  std::string err;
  DecodedAnimation a = ReadAnimation(*b, &err);
  if (!err.empty()) {
    c.Fail(1, "chunks decode", err);
    return false;
  }
  int chunks = static_cast<int>(a.chunk_sizes.size());
  if (chunks > kMaxChunks) c.Fail(1, "at most 119 chunks", std::to_string(chunks));
  // The range test comes first because the seam test indexes the last frame, which exists only
  // when the count is sensible.
  if (a.frame_count < 2 || a.frame_count > chunks)
    c.Fail(1, "frame count within the chunk list",
           std::to_string(a.frame_count) + " frames, " + std::to_string(chunks) + " chunks");
  else if (a.frames[static_cast<size_t>(a.frame_count - 1)] != a.frames[0])
    c.Fail(1, "loop seam: the last frame equals frame 0",
           "frame " + std::to_string(a.frame_count - 1) + " differs");
  if (a.frame_count >= 2 && a.frame_count <= chunks && chunks <= kMaxChunks)
    CheckAnimationPlays(c, a);
  CheckAnimationColours(c, a);
  // True means that the file decoded, not that it passed; broken rules are in the failure list.
  return true;
}

// quavel.003: the sparkle list as the show's DrawSparkle reads it, long enough, and every
// point with room for its arms.
void CheckSparkleList(Checker& c) {
  using namespace place;
  auto s = c.Get(3);
  if (!s) return;
  std::string err;
  auto pts = ReadSparkleList(*s, &err);
  if (!err.empty()) c.Fail(3, "ends with FFFFh", err);
  ShowView shown = ShowSparkles(c.dir(), 3);
  // The points are compared only if the show could read the list, and order and duplicates count
  // as well as the values.
  if (!shown.failure.empty())
    c.Fail(3, "the show's DrawSparkle reads it", shown.failure);
  else if (shown.points != pts)
    c.Fail(3, "DrawSparkle draws the points as written",
           std::to_string(shown.points.size()) + " points drawn");
  if (static_cast<int>(pts.size()) < kSparklePasses)
    c.Fail(3, "at least 721 points", std::to_string(pts.size()));
  for (uint16_t p : pts) {
    // Each point is an offset into the 320-column screen: 1000 is column 40, row 3. A 16-bit
    // offset can reach beyond the last row, so y needs its upper limit too. One pixel is kept free
    // on every side.
    int x = p % kWidth, y = p / kWidth;
    if (x < 1 || x > kWidth - 2 || y < 1 || y > kHeight - 2) {
      c.Fail(3, "points inside the screen with room for the arms", "point " + std::to_string(p));
      break;
    }
  }
}

void CheckAnimation(Checker& c) {
  // The sparkle list is looked at only once the animation has been decoded.
  if (CheckAnimationFile(c)) CheckSparkleList(c);
}

}  // namespace

// Works purely on its arguments. The columns first and last are inclusive, and a window with last
// below first is allowed and fits nothing. Faults of the wording are filed under the program's
// texts, but a line too wide for the window under the font's file.
std::vector<CheckFailure> CheckTexts(const TextView& texts, const Font& credits_font, int first,
                                     int last) {
  std::vector<CheckFailure> out;
  const std::string kTexts = "the program's texts";
  auto fail = [&](const std::string& file, const std::string& rule, const std::string& detail) {
    out.push_back({file, rule, detail});
  };
  // Every character is a space or one of the glyphs: any other code converts to glyph 0 and
  // shows as a space where the writer meant something else.
  auto foreign = [&](const std::string& s) {
    for (char ch : s) {
      // The cast is needed because char may be signed, and a code above 127 would otherwise become
      // a negative index.
      auto code = static_cast<uint8_t>(ch);
      if (code != ' ' && texts.glyph_table[code] == 0) return true;
    }
    return false;
  };
  auto quoted = [](size_t i, const std::string& s) {
    return "line " + std::to_string(i + 1) + " \"" + s + "\"";
  };
  if (static_cast<int>(texts.scroll.size()) != gfx::kScrollCharacters)
    fail(kTexts, "scroll text of " + std::to_string(gfx::kScrollCharacters) + " characters",
         "it has " + std::to_string(texts.scroll.size()));
  // The whole tail must match, so a missing end mark fails just as extra bytes do.
  if (texts.scroll_end != std::vector<uint8_t>{0xFF, 0x00})
    fail(kTexts, "scroll text is one line, then the block end and a zero byte",
         "more follows its line");
  if (foreign(texts.scroll))
    fail(kTexts, "scroll text uses only spaces and the fonts' glyphs", "it has other characters");
  if (static_cast<int>(texts.credits.size()) != gfx::kCreditLines)
    fail(kTexts, "credits of " + std::to_string(gfx::kCreditLines) + " lines",
         "they have " + std::to_string(texts.credits.size()));
  const std::string window = "every credit line fits the window (columns " + std::to_string(first) +
                             ".." + std::to_string(last) + ")";
  for (size_t i = 0; i < texts.credits.size(); ++i) {
    const std::string& l = texts.credits[i];
    if (l.empty() || static_cast<int>(l.size()) > gfx::kCreditLineChars)
      fail(kTexts, "credit lines of 1 to " + std::to_string(gfx::kCreditLineChars) + " characters",
           quoted(i, l) + " has " + std::to_string(l.size()));
    if (foreign(l))
      fail(kTexts, "credit lines use only spaces and the fonts' glyphs", quoted(i, l));
    // A line for which the show gave no start column cannot be placed, so only its length and
    // characters are checked.
    if (i >= texts.credit_left.size()) continue;
    // DrawText advances by each glyph's width from where CentreLine put the line.
    int left = texts.credit_left[i], right = left;
    // Leaves right one past the last column. A line starting at column 100 whose glyph widths add
    // up to 120 ends with right at 220 and covers 100 to 219, hence the right - 1 in the test.
    for (char ch : l)
      right += credits_font.glyphs[texts.glyph_table[static_cast<uint8_t>(ch)]].width;
    if (left < first || right - 1 > last)
      fail(DataFileName(30), window,
           quoted(i, l) + " covers columns " + std::to_string(left) + ".." +
               std::to_string(right - 1));
  }
  return out;
}

// Runs every group even after failures, so a single run lists the problems of all of them. The
// list keeps the order of these calls, which is not the order of the file numbers.
std::vector<CheckFailure> CheckArtFiles(const std::filesystem::path& dir) {
  Checker c(dir);
  CheckSetup(c);
  CheckIntro(c);
  CheckAnimation(c);
  CheckWide(c);
  CheckFinale(c);
  CheckCredits(c);
  return c.failures;
}

}  // namespace quavel::art

namespace quavel::assets {

// Prints one line per failure to stderr and returns true only when there was none.
bool CheckArt(const std::filesystem::path& dir) {
  auto failures = art::CheckArtFiles(dir);
  for (const auto& f : failures) std::fprintf(stderr, "quavel-assets: %s\n", f.Message().c_str());
  return failures.empty();
}

}  // namespace quavel::assets
