#pragma once
// Bitmap fonts rendered from an outline font with FreeType.
#include <functional>

#include "art/canvas.h"
#include "art/font_file.h"

namespace quavel::art {

struct FontSpec {
  Face face = Face::SansBold;
  int pixel_size = 16;
  int spacing = 1;  // blank columns after each glyph
  int pad_top = 0, pad_bottom = 0;
  bool hinting = true;
  // The palette entry of a pixel from its coverage (0..255) and row; 0 is the background.
  std::function<uint8_t(int coverage, int row, int height)> ink;
};

// Glyphs 0..42 (0 the space); every other glyph is left empty.
Font RenderFont(const FontSpec& recipe);

}  // namespace quavel::art
