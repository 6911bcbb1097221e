// quavel-assets --sheet: every picture, sprite bank, font and the first animation frames on
// one PNG, each in the palette the show draws it with.
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "art/canvas.h"
#include "art/check.h"
#include "art/loaders.h"
#include "tool/assets.h"

namespace quavel::art {

namespace {

class Sheet {
 public:
  // The surface is made before the context because members are initialised in declaration order,
  // s_ first, and cairo_create needs a surface to draw on. Moving cr_ above s_ in the class would
  // hand it an uninitialised pointer.
  Sheet(int w, int h)
      : s_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)), cr_(cairo_create(s_)) {
    cairo_set_source_rgb(cr_, 0.16, 0.16, 0.18);
    cairo_paint(cr_);
  }
  ~Sheet() {
    cairo_destroy(cr_);
    cairo_surface_destroy(s_);
  }
  void Label(double x, double y, const std::string& s) {
    cairo_set_source_rgb(cr_, 0.85, 0.85, 0.9);
    DrawText(cr_, Face::Sans, 11, x, y, s);
  }
  // Indexed pixels through a palette, each pixel scale x scale.
  void Blit(int x0, int y0, int w, int h, const uint8_t* px, const Palette& pal, int scale) {
    // Pending cairo drawing, such as a label, has to reach the surface before its bytes are
    // written directly. The matching cairo_surface_mark_dirty at the end tells cairo that the
    // pixels changed without its knowledge.
    cairo_surface_flush(s_);
    uint8_t* d = cairo_image_surface_get_data(s_);
    // Rows are stepped by the stride cairo reports, in bytes, which need not equal four times the
    // width.
    int stride = cairo_image_surface_get_stride(s_);
    int sw = cairo_image_surface_get_width(s_), sh = cairo_image_surface_get_height(s_);
    for (int y = 0; y < h * scale; ++y)
      for (int x = 0; x < w * scale; ++x) {
        int X = x0 + x, Y = y0 + y;
        // Pixels that fall outside the surface are dropped, so content running past the bottom of
        // the fixed-size sheet is cut off instead of being written beyond the buffer.
        if (X < 0 || Y < 0 || X >= sw || Y >= sh) continue;
        // Integer division repeats the source pixels: at scale 3, x = 0, 1, 2 read column 0 and x
        // = 3, 4, 5 read column 1. Rows repeat the same way.
        uint8_t e = px[(y / scale) * w + x / scale];
        // CAIRO_FORMAT_RGB24 keeps each pixel as a 32-bit word in the machine's byte order, red in
        // bits 16 to 23. The colour is therefore built as an integer and copied whole. Entry e
        // takes three palette bytes, so entry 2 is at 6, 7 and 8.
        uint32_t v = (uint32_t{To8(pal[3 * e])} << 16) | (uint32_t{To8(pal[3 * e + 1])} << 8) |
                     To8(pal[3 * e + 2]);
        std::memcpy(d + Y * stride + X * 4, &v, 4);
      }
    cairo_surface_mark_dirty(s_);
  }
  bool Save(const std::filesystem::path& p) {
    return cairo_surface_write_to_png(s_, p.string().c_str()) == CAIRO_STATUS_SUCCESS;
  }

 private:
  cairo_surface_t* s_;
  cairo_t* cr_;
};

// Entry 0 black, every other entry white: for fonts whose ink only marks where text is.
Palette Grey1() {
  Palette p{};
  // Starting at 3 passes over the three components of entry 0, which the value initialisation left
  // at zero.
  for (size_t i = 3; i < p.size(); ++i) p[i] = 63;
  return p;
}

constexpr int kSheetWidth = 1340, kSheetHeight = 2150;

// The six pictures in two rows at the top; gives them decoded, by file number, for the
// palettes of the sprites and fonts below.
std::map<int, DecodedPicture> PlacePictures(Sheet& sh, const std::filesystem::path& dir) {
  const char* names[] = {"016 setup",     "017 intro",  "018 left of the wide screen",
                         "019 song menu", "020 finale", "021 credits background"};
  std::map<int, DecodedPicture> pics;
  for (int i = 0; i < 6; ++i) {
    // The names are matched to files by position alone, so their order has to follow the file
    // numbers: index 0 is 016 and index 5 is 021.
    int n = 16 + i;
    // Four pictures fit in a row: the fourth starts at 10 + 3 * 332 = 1006 and ends at 1326,
    // inside the width of 1340. Index 5 lands at x = 342, y = 245.
    int x = 10 + (i % 4) * 332, y = 20 + (i / 4) * 225;
    sh.Label(x, y - 4, std::string("quavel.") + names[i]);
    auto b = LoadDataFile(dir, n).bytes;
    // A file that does not load keeps its label over an empty place and gets no entry in the map,
    // which is how later steps know that its palette is missing.
    if (!b) continue;
    std::optional<DecodedPicture> d = DecodeLikeLoader(*b);
    if (d) {
      sh.Blit(x, y, kWidth, kHeight, d->pixels.data(), d->palette, 1);
      pics[n] = *d;
    }
  }
  return pics;
}

// Sprite banks, each in its picture's palette, from row y on; y ends under them.
void PlaceSpriteBanks(Sheet& sh, const std::filesystem::path& dir,
                      std::map<int, DecodedPicture>& pics, int& y) {
  // For each bank: its file number, how many frames to decode, the picture that lends its palette,
  // and the enlargement. The frame count is stated here and passed to ReadSpriteBank.
  struct B {
    int n, frames, pic, scale;
    const char* what;
  } banks[] = {{2, 9, 16, 3, "002 setup figure"},
               {26, 23, 18, 2, "026 walker A"},
               {27, 3, 18, 2, "027 walker B"},
               {28, 10, 19, 3, "028 sync 1"},
               {29, 10, 19, 2, "029 sync 2"}};
  for (const B& b : banks) {
    auto bytes = LoadDataFile(dir, b.n).bytes;
    // The test uses count because operator[] on the map would insert an empty picture. A skipped
    // bank leaves y alone, so no gap appears.
    if (!bytes || !pics.count(b.pic)) continue;
    std::string err;
    auto frames = ReadSpriteBank(*bytes, b.frames, &err);
    sh.Label(10, y + 12, std::string("quavel.") + b.what);
    int x = 10, rowh = 0;
    y += 18;
    for (const auto& f : frames) {
      // The wrap is tested before drawing, so a frame moves whole to the next line. rowh holds the
      // tallest frame of this bank so far, and is not reset here.
      if (x + f.frame.width * b.scale > kSheetWidth - 10) {
        x = 10;
        y += rowh + 4;
      }
      if (!f.frame.pixels.empty())
        sh.Blit(x, y, f.frame.width, f.frame.height, f.frame.pixels.data(), pics[b.pic].palette,
                b.scale);
      x += f.frame.width * b.scale + 4;
      rowh = std::max(rowh, f.frame.height * b.scale);
    }
    y += rowh + 8;
  }
}

// The scroller box as the show composes it: texture through the letters, foreground on top,
// beside the texture and the foreground alone (all x3).
void PlaceScrollerBox(Sheet& sh, const std::filesystem::path& dir, const Font& font,
                      const Palette& menu_palette, int& y) {
  auto tex = LoadDataFile(dir, 23).bytes, fg = LoadDataFile(dir, 24).bytes;
  size_t size = static_cast<size_t>(place::kScrollerWidth) * static_cast<size_t>(font.height);
  // The composition below indexes both files with the same i up to size, so each must hold exactly
  // one byte per pixel of a box as high as this font.
  if (!tex || !fg || tex->size() != size || fg->size() != size) return;
  std::vector<uint8_t> text(size, 0), box(size);
  const char* msg = "QUAVEL NINE SONGS";
  int col = 0;
  for (const char* p = msg; *p && col < place::kScrollerWidth; ++p) {
    // Space maps to glyph 0 and A to Z map to 1 to 26, so 'Q' gives 17. The message must therefore
    // stay within capitals and spaces.
    int g = *p == ' ' ? 0 : *p - 'A' + 1;
    const Glyph& gl = font.glyphs[static_cast<size_t>(g)];
    // Both conditions end the copy, so a letter crossing the right edge is cut at the last column
    // of the box.
    for (int cx = 0; cx < gl.width && col < place::kScrollerWidth; ++cx, ++col)
      for (int r = 0; r < font.height; ++r)
        text[PixelAt(col, r, place::kScrollerWidth)] = gl.pixels[PixelAt(cx, r, gl.width)];
  }
  // A nonzero foreground pixel wins; otherwise the texture shows where the text has ink, and the
  // rest is 0. The text's own colour value is never shown, only whether it is zero.
  for (size_t i = 0; i < size; ++i) box[i] = (*fg)[i] ? (*fg)[i] : text[i] ? (*tex)[i] : 0;
  sh.Label(10, y + 12, "quavel.023 texture, 024 foreground, and the box they make (x3)");
  y += 18;
  sh.Blit(10, y, place::kScrollerWidth, font.height, tex->data(), menu_palette, 3);
  sh.Blit(450, y, place::kScrollerWidth, font.height, fg->data(), menu_palette, 3);
  sh.Blit(890, y, place::kScrollerWidth, font.height, box.data(), menu_palette, 3);
  y += font.height * 3 + 8;
}

// Fonts: glyphs 0..42 side by side, and after the scroller font the box it is shown in.
void PlaceFonts(Sheet& sh, const std::filesystem::path& dir, std::map<int, DecodedPicture>& pics,
                int& y) {
  // A pic of 0 means that no picture lends its palette, and the font is drawn with Grey1 instead.
  struct F {
    int n, pic;
    const char* what;
  } fonts[] = {{25, 0, "025 caption font (colour 1 shown white)"},
               {22, 0, "022 scroller font (ink shown white; the texture colours it)"},
               {30, 21, "030 credits font"}};
  for (const F& f : fonts) {
    auto bytes = LoadDataFile(dir, f.n).bytes;
    if (!bytes) continue;
    std::string err;
    Font font = ReadFont(*bytes, &err);
    Palette pal = f.pic ? pics[f.pic].palette : Grey1();
    sh.Label(10, y + 12, std::string("quavel.") + f.what);
    y += 18;
    int x = 10;
    // Fonts up to 22 rows high are doubled; taller ones stay at their own size.
    int scale = font.height <= 22 ? 2 : 1;
    for (int g = 0; g < kGlyphCount; ++g) {
      const Glyph& gl = font.glyphs[static_cast<size_t>(g)];
      if (x + gl.width * scale > kSheetWidth - 10) {
        x = 10;
        y += font.height * scale + 4;
      }
      if (gl.width) sh.Blit(x, y, gl.width, font.height, gl.pixels.data(), pal, scale);
      x += gl.width * scale + 2;
    }
    y += font.height * scale + 8;
    // This runs once y is already below the glyphs, and y moves on by reference, so the next font
    // starts under the box. The palette comes from the song menu picture.
    if (f.n == 22 && pics.count(19)) PlaceScrollerBox(sh, dir, font, pics[19].palette, y);
  }
}

// The animation's first frames, and its last frame with every sparkle lit; gives the
// animation (empty when it does not load).
DecodedAnimation PlaceAnimation(Sheet& sh, const std::filesystem::path& dir, int& y) {
  auto ab = LoadDataFile(dir, 1).bytes;
  DecodedAnimation a;
  if (!ab) return a;
  std::string err;
  a = ReadAnimation(*ab, &err);
  sh.Label(10, y + 12,
           "quavel.001 animation frames 0, 1, 2, 3, 30, 60 and quavel.003 sparkles over the last "
           "frame");
  y += 18;
  int shown[] = {0, 1, 2, 3, 30, 60};
  int x = 10;
  for (int f : shown) {
    // A shorter animation shows fewer frames, with no gap for those it lacks.
    if (f >= static_cast<int>(a.frames.size())) continue;
    // Four frames fit in a row; after them x is 10 + 4 * 332 = 1338, so the fifth wraps. The
    // sparkle view then follows frames 30 and 60 in the second row.
    if (x + kWidth > kSheetWidth) x = 10, y += kHeight + 6;
    sh.Blit(x, y, kWidth, kHeight, a.frames[static_cast<size_t>(f)].data(), a.palette, 1);
    x += kWidth + 12;
  }
  auto sb = LoadDataFile(dir, 3).bytes;
  if (sb && !a.frames.empty()) {
    // The sparkles go onto a copy, since the decoded frames are returned and used again for the
    // close-ups.
    std::vector<uint8_t> scr = a.frames.back();
    for (uint16_t p : ReadSparkleList(*sb, &err)) {
      scr[p] = static_cast<uint8_t>(place::kSparkleCentre);
      for (int d : {-320, 320, 1, -1}) {
        const int q = p + d;
        // An arm is drawn only inside the picture and only over colour 0, leaving the drawn image
        // intact. For p = 5 the arm above would be at -315 and is skipped.
        if (q >= 0 && q < kPixels && scr[static_cast<size_t>(q)] == 0)
          scr[static_cast<size_t>(q)] = static_cast<uint8_t>(place::kSparkleArm);
      }
    }
    if (x + kWidth > kSheetWidth) x = 10, y += kHeight + 6;
    sh.Blit(x, y, kWidth, kHeight, scr.data(), a.palette, 1);
  }
  return a;
}

// Close-ups beside the sheet, at twice the size: two animation frames and each picture.
bool SaveCloseUps(const std::filesystem::path& png, const DecodedAnimation& a,
                  const std::map<int, DecodedPicture>& pics) {
  bool ok = true;
  for (int f : {0, 40})
    if (f < static_cast<int>(a.frames.size())) {
      Sheet one(2 * kWidth, 2 * kHeight);
      one.Blit(0, 0, kWidth, kHeight, a.frames[static_cast<size_t>(f)].data(), a.palette, 2);
      // Save stands to the left of && so that it runs even after an earlier failure; ok, once
      // false, stays false.
      ok = one.Save(png.parent_path() /
                    (png.stem().string() + "-001-" + std::to_string(f) + ".png")) &&
           ok;
    }
  for (auto& [n, d] : pics) {
    Sheet one(2 * kWidth, 2 * kHeight);
    one.Blit(0, 0, kWidth, kHeight, d.pixels.data(), d.palette, 2);
    // substr(7) drops the seven characters of "quavel.", so picture 16 beside sheet.png becomes
    // sheet-016.png.
    auto stem =
        png.parent_path() / (png.stem().string() + "-" + DataFileName(n).substr(7) + ".png");
    ok = one.Save(stem) && ok;
  }
  return ok;
}

}  // namespace

// The pictures come first because the later steps borrow their palettes. From there y is handed
// down by reference, each step starting where the one before it ended, so reordering the calls
// reorders the sheet.
bool DrawContactSheet(const std::filesystem::path& dir, const std::filesystem::path& png) {
  Sheet sh(kSheetWidth, kSheetHeight);
  std::map<int, DecodedPicture> pics = PlacePictures(sh, dir);
  // The second picture row starts at 245 and is 200 high, so it ends at 445 and leaves room for
  // the first label.
  int y = 470;
  PlaceSpriteBanks(sh, dir, pics, y);
  PlaceFonts(sh, dir, pics, y);
  DecodedAnimation a = PlaceAnimation(sh, dir, y);
  bool ok = sh.Save(png);
  // The close-ups are attempted even when the main sheet could not be saved, as the call comes
  // before ok in the expression.
  return SaveCloseUps(png, a, pics) && ok;
}

}  // namespace quavel::art

namespace quavel::assets {
// False means that some PNG could not be written. Data files that are absent or do not decode only
// leave their part off the sheet.
bool DrawSheet(const std::filesystem::path& dir, const std::filesystem::path& png) {
  bool ok = art::DrawContactSheet(dir, png);
  if (!ok) std::fprintf(stderr, "quavel-assets: cannot write %s\n", png.c_str());
  return ok;
}
}  // namespace quavel::assets
