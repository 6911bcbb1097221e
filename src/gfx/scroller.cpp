// The textured text scroller: a w x h pixel buffer that moves one pixel left a frame and
// takes one column of the current glyph at its right edge; the font's pixels only say where
// the letters are, the texture shows through them, and a foreground image lies on top.
#include "gfx/graphics.h"

namespace quavel::gfx {

using S = ScrollerBlock;

uint16_t Graphics::CreateScroller(uint16_t font, uint16_t screen_position, uint16_t width,
                                  uint16_t text_start, uint16_t texture) {
  auto& mem = p_.mem();
  uint16_t s = Alloc(2, "scroller");
  mem.Write16(s, S::kFont, font);
  mem.Write16(s, S::kScreenPosition, screen_position);
  mem.Write16(s, S::kWidth, width);
  mem.Write16(s, S::kColumn, 255);
  mem.Write16(s, S::kGlyphWidth, 0);
  uint8_t h = mem.Read8(font, FontFile::kHeight);
  uint32_t size = static_cast<uint32_t>(width) * h;
  if (size >= 0x10000)
    p_.Fail("scroller: a box of " + std::to_string(width) + " x " + std::to_string(h) +
            " pixels does not fit one block");
  mem.Write16(s, S::kHeight, h);
  mem.Write16(s, S::kSize, static_cast<uint16_t>(size));
  auto paragraphs = static_cast<uint16_t>(size / 16 + 1);
  uint16_t scroll = Alloc(paragraphs, "scroller");
  uint16_t compose = Alloc(paragraphs, "scroller");
  mem.Fill(scroll, 0, 0, size);
  mem.Write16(s, S::kScrollBuffer, scroll);
  mem.Write16(s, S::kComposeBuffer, compose);
  mem.Write16(s, S::kTextIndex, 0);
  mem.Write16(s, S::kTextStart, text_start);
  mem.Write16(s, S::kTexture, texture);
  return s;
}

void Graphics::ScrollStep(uint16_t s) {
  auto& mem = p_.mem();
  const uint16_t ds = p_.ds();
  const uint16_t font = mem.Read16(s, S::kFont);
  const uint16_t w = mem.Read16(s, S::kWidth);
  const uint16_t h = mem.Read16(s, S::kHeight);
  const uint16_t size = mem.Read16(s, S::kSize);
  const uint16_t buf = mem.Read16(s, S::kScrollBuffer);
  uint16_t column = mem.Read16(s, S::kColumn);
  uint16_t glyph_width = mem.Read16(s, S::kGlyphWidth);
  if (column >= glyph_width) {
    const uint16_t start = mem.Read16(s, S::kTextStart);
    uint16_t index = mem.Read16(s, S::kTextIndex);
    uint8_t g = mem.Read8(ds, static_cast<uint16_t>(start + index));
    ++index;
    if (g == 0xFF) {
      // The text repeats without a gap.
      index = 0;
      g = mem.Read8(ds, start);
      ++index;
      if (g == 0xFF) g = 0;  // an empty text scrolls blanks
    }
    mem.Write16(s, S::kTextIndex, index);
    glyph_width = mem.Read8(font, static_cast<uint16_t>(FontFile::kWidths + g));
    column = 0;
    mem.Write16(s, S::kGlyphWidth, glyph_width);
    mem.Write16(s, S::kGlyphOffset,
                mem.Read16(font, static_cast<uint16_t>(FontFile::kOffsets + g * 2)));
  }
  // One shift of the whole buffer by a byte moves every row a pixel left; the last copy
  // takes the byte just past the buffer, from the block's slack paragraph.
  for (uint32_t i = 0; i < size; ++i)
    mem.Write8(buf, static_cast<uint16_t>(i), mem.Read8(buf, static_cast<uint16_t>(i + 1)));
  const uint16_t glyph = mem.Read16(s, S::kGlyphOffset);
  for (uint16_t r = 0; r < h; ++r)
    mem.Write8(buf, static_cast<uint16_t>(r * w + w - 1),
               mem.Read8(font, static_cast<uint16_t>(glyph + r * glyph_width + column)));
  mem.Write16(s, S::kColumn, static_cast<uint16_t>(column + 1));
  const uint16_t texture = mem.Read16(s, S::kTexture);
  const uint16_t compose = mem.Read16(s, S::kComposeBuffer);
  for (uint32_t i = 0; i < size; ++i) {
    auto a = static_cast<uint16_t>(i);
    mem.Write8(compose, a, mem.Read8(buf, a) ? mem.Read8(texture, a) : 0);
  }
}

void Graphics::OverlayForeground(uint16_t s, uint16_t foreground) {
  auto& mem = p_.mem();
  const uint16_t size = mem.Read16(s, S::kSize);
  const uint16_t compose = mem.Read16(s, S::kComposeBuffer);
  for (uint32_t i = 0; i < size; ++i) {
    auto a = static_cast<uint16_t>(i);
    uint8_t v = mem.Read8(foreground, a);
    if (v) mem.Write8(compose, a, v);
  }
}

void Graphics::DrawScroller(uint16_t s) {
  auto& mem = p_.mem();
  const uint16_t pos = mem.Read16(s, S::kScreenPosition);
  const uint16_t w = mem.Read16(s, S::kWidth);
  const uint16_t h = mem.Read16(s, S::kHeight);
  const uint16_t compose = mem.Read16(s, S::kComposeBuffer);
  for (uint16_t r = 0; r < h; ++r) {
    auto d = static_cast<uint16_t>(pos + r * 320);
    auto src = static_cast<uint16_t>(r * w);
    for (uint16_t g = 0; g < w / 4; ++g) {
      for (int plane = 0; plane < 4; ++plane) {
        SelectPlane(plane);
        mem.Write8(kScreenSegment, d, mem.Read8(compose, src++));
      }
      d = static_cast<uint16_t>(d + 1);
    }
  }
}

}  // namespace quavel::gfx
