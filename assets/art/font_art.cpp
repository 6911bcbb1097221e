/*
 * Turns the characters of kGlyphChars from an outline face into palette-indexed cells of one
 * common height. A first pass copies each glyph's coverage and finds the greatest rise above and
 * drop below the baseline. Only then is the cell height known, so a second pass places the bitmaps
 * and maps coverage through the recipe's ink.
 */
#include "art/font_art.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace quavel::art {

Font RenderFont(const FontSpec& recipe) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  Font font;
  // A face that cannot be opened gives a font of height 0 with empty glyphs.
  if (FT_New_Face(lib, FontPath(recipe.face).c_str(), 0, &face) != 0) {
    FT_Done_FreeType(lib);
    return font;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(recipe.pixel_size));
  FT_Int32 flags = FT_LOAD_RENDER | (recipe.hinting ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING);
  struct G {
    int left, top, w, h, advance;
    std::vector<uint8_t> cov;
  };
  std::vector<G> gs;
  int ascent = 0, descent = 0;
  for (int g = 0; g < kGlyphCount; ++g) {
    FT_Load_Char(face, static_cast<FT_ULong>(kGlyphChars[g]), flags);
    FT_GlyphSlot s = face->glyph;
    G x{s->bitmap_left,
        s->bitmap_top,
        static_cast<int>(s->bitmap.width),
        static_cast<int>(s->bitmap.rows),
        static_cast<int>((s->advance.x + 32) >> 6),
        {}};
    // The face has one glyph slot, overwritten by the next load, so the coverage is copied out
    // here.
    for (int r = 0; r < x.h; ++r)
      for (int c = 0; c < x.w; ++c) x.cov.push_back(s->bitmap.buffer[r * s->bitmap.pitch + c]);
    if (x.h > 0) {
      ascent = std::max(ascent, x.top);
      descent = std::max(descent, x.h - x.top);
    }
    gs.push_back(std::move(x));
  }
  int height = recipe.pad_top + ascent + descent + recipe.pad_bottom;
  font.height = height;
  int baseline = recipe.pad_top + ascent;
  for (int g = 0; g < kGlyphCount; ++g) {
    const G& x = gs[static_cast<size_t>(g)];
    // Cells start one column before the ink when a glyph reaches left of its origin.
    int shift = std::max(0, -x.left);
    // With left -2, w 10 and advance 9, shift is 2 and the ink fills columns 0 to 9, so the width
    // is 10 plus spacing.
    int width = std::max(x.advance, x.left + shift + x.w) + recipe.spacing;
    Glyph& gl = font.glyphs[static_cast<size_t>(g)];
    gl.width = width;
    gl.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int r = 0; r < x.h; ++r)
      for (int c = 0; c < x.w; ++c) {
        int cov = x.cov[PixelAt(c, r, x.w)];
        int y = baseline - x.top + r, xx = x.left + shift + c;
        if (y < 0 || y >= height || xx < 0 || xx >= width || cov == 0) continue;
        gl.pixels[PixelAt(xx, y, width)] = recipe.ink(cov, y, height);
      }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return font;
}

}  // namespace quavel::art
