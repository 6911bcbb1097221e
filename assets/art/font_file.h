#pragma once
// Bitmap fonts: byte 7 the glyph height, bytes 8..263 the widths of glyphs 0..255, bytes
// 264..775 their bitmaps' 16-bit offsets from the start of the file, the bitmaps after that
// (each `height` rows of `width` palette entry numbers, 0 the background).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "art/bytes.h"

namespace quavel::art {

// The glyphs the show's text conversion produces: 0 blank, 1..26 A..Z, 27..35 1..9, 36 0,
// then ! ? . ( ) /.
constexpr int kGlyphCount = 43;
constexpr char kGlyphChars[kGlyphCount + 1] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!?.()/";

struct Glyph {
  int width = 0;
  std::vector<uint8_t> pixels;  // height rows of width bytes
};

struct Font {
  int height = 0;
  std::array<Glyph, 256> glyphs;
};

// Glyphs without pixels get width 0 and point at glyph 0's bitmap, so that a reader that
// takes one byte of them stays inside the file.
Bytes WriteFont(const Font& font);
// Reads a font as the show does (height, widths, offsets); empty error when every glyph's
// bitmap lies inside the file.
Font ReadFont(const Bytes& file, std::string* error);

}  // namespace quavel::art
