// The textured text scroller: a w x h pixel buffer that moves one pixel left a frame and
// takes one column of the current glyph at its right edge; the font's pixels only say where
// the letters are, the texture shows through them, and a foreground image lies on top.
#include "gfx/graphics.h"

namespace quavel::gfx {

using S = ScrollerBlock;

namespace {
// 0xFF in each byte of the word that is not 0, 0x00 in each byte that is 0 (the bytes of
// a word apart, with no carry from one into the next).
uint64_t NonZeroBytes(uint64_t x) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t high = (((x & kLow7) + kLow7) | x) & ~kLow7;
  return (high >> 7) * 0xFF;
}

// Whether [a, a + n) and [b, b + n) share bytes at different places: a word of one would
// then take bytes of the other that a byte-by-byte walk had already changed.
bool Skewed(const uint8_t* a, const uint8_t* b, size_t n) {
  return a != b && a < b + n && b < a + n;
}

// dst[i] := op(dst[i], a[i], b[i]) for i from 0 to size - 1 over three buffers at the start
// of their blocks, a host word at a time, where op treats the bytes of a word apart (so that
// a byte comes out as it would on its own). Only over plain RAM, and where the destination
// overlaps no source at another place; false otherwise, and the caller goes byte by byte.
template <class Op>
bool CombineWords(platform::Memory& mem, uint16_t dst, uint16_t a, uint16_t b, uint16_t size,
                  Op op) {
  uint8_t* d = mem.PlainBytes(dst, 0, size);
  const uint8_t* pa = mem.PlainBytes(a, 0, size);
  const uint8_t* pb = mem.PlainBytes(b, 0, size);
  if (!d || !pa || !pb || Skewed(d, pa, size) || Skewed(d, pb, size)) return false;
  size_t i = 0;
  for (; i + 8 <= size; i += 8)
    platform::StoreLittle<uint64_t>(
        d + i, op(platform::LoadLittle<uint64_t>(d + i), platform::LoadLittle<uint64_t>(pa + i),
                  platform::LoadLittle<uint64_t>(pb + i)));
  for (; i < size; ++i) d[i] = static_cast<uint8_t>(op(d[i], pa[i], pb[i]));
  return true;
}
}  // namespace

uint16_t Graphics::CreateScroller(uint16_t font, uint16_t screen_position, uint16_t width,
                                  uint16_t text_start, uint16_t texture) {
  auto& mem = p_.mem();
  uint16_t s = Alloc(2, "scroller");
  const platform::RecordView sr(mem, s, 0), fr(mem, font, 0);
  sr.Set<S::Font>(font);
  sr.Set<S::ScreenPosition>(screen_position);
  sr.Set<S::Width>(width);
  sr.Set<S::Column>(255);
  sr.Set<S::GlyphWidth>(0);
  uint8_t h = fr.Get<FontFile::Height>();
  uint32_t size = static_cast<uint32_t>(width) * h;
  if (size >= 0x10000)
    p_.Fail("scroller: a box of " + std::to_string(width) + " x " + std::to_string(h) +
            " pixels does not fit one block");
  sr.Set<S::Height>(h);
  sr.Set<S::Size>(static_cast<uint16_t>(size));
  auto paragraphs = static_cast<uint16_t>(size / 16 + 1);
  uint16_t scroll = Alloc(paragraphs, "scroller");
  uint16_t compose = Alloc(paragraphs, "scroller");
  mem.Fill(scroll, 0, 0, size);
  sr.Set<S::ScrollBuffer>(scroll);
  sr.Set<S::ComposeBuffer>(compose);
  sr.Set<S::TextIndex>(0);
  sr.Set<S::TextStart>(text_start);
  sr.Set<S::Texture>(texture);
  return s;
}

void Graphics::ScrollStep(uint16_t s) {
  auto& mem = p_.mem();
  const uint16_t ds = p_.ds();
  const platform::RecordView sr(mem, s, 0);
  const uint16_t font = sr.Get<S::Font>();
  const platform::RecordView fr(mem, font, 0);
  const uint16_t w = sr.Get<S::Width>();
  const uint16_t h = sr.Get<S::Height>();
  const uint16_t size = sr.Get<S::Size>();
  const uint16_t buf = sr.Get<S::ScrollBuffer>();
  uint16_t column = sr.Get<S::Column>();
  uint16_t glyph_width = sr.Get<S::GlyphWidth>();
  if (column >= glyph_width) {
    const uint16_t start = sr.Get<S::TextStart>();
    uint16_t index = sr.Get<S::TextIndex>();
    uint8_t g = mem.Read8(ds, static_cast<uint16_t>(start + index));
    ++index;
    if (g == 0xFF) {
      // The text repeats without a gap.
      index = 0;
      g = mem.Read8(ds, start);
      ++index;
      if (g == 0xFF) g = 0;  // an empty text scrolls blanks
    }
    sr.Set<S::TextIndex>(index);
    glyph_width = fr.Get<FontFile::Widths>(g);
    column = 0;
    sr.Set<S::GlyphWidth>(glyph_width);
    sr.Set<S::GlyphOffset>(fr.Get<FontFile::Offsets>(g));
  }
  // One shift of the whole buffer by a byte moves every row a pixel left; the last copy
  // takes the byte just past the buffer, from the block's slack paragraph.
  mem.Move(buf, 0, buf, 1, size);
  const uint16_t glyph = sr.Get<S::GlyphOffset>();
  for (uint16_t r = 0; r < h; ++r)
    mem.Write8(buf, static_cast<uint16_t>(r * w + w - 1),
               mem.Read8(font, static_cast<uint16_t>(glyph + r * glyph_width + column)));
  sr.Set<S::Column>(static_cast<uint16_t>(column + 1));
  const uint16_t texture = sr.Get<S::Texture>();
  const uint16_t compose = sr.Get<S::ComposeBuffer>();
  // The texture where the text has a pixel, 0 elsewhere.
  if (CombineWords(mem, compose, buf, texture, size,
                   [](uint64_t, uint64_t text, uint64_t tex) { return tex & NonZeroBytes(text); }))
    return;
  for (uint32_t i = 0; i < size; ++i) {
    auto a = static_cast<uint16_t>(i);
    mem.Write8(compose, a, mem.Read8(buf, a) ? mem.Read8(texture, a) : 0);
  }
}

void Graphics::OverlayForeground(uint16_t s, uint16_t foreground) {
  auto& mem = p_.mem();
  const platform::RecordView sr(mem, s, 0);
  const uint16_t size = sr.Get<S::Size>();
  const uint16_t compose = sr.Get<S::ComposeBuffer>();
  if (CombineWords(
          mem, compose, foreground, foreground, size,
          [](uint64_t out, uint64_t fg, uint64_t) { return (out & ~NonZeroBytes(fg)) | fg; }))
    return;
  for (uint32_t i = 0; i < size; ++i) {
    auto a = static_cast<uint16_t>(i);
    uint8_t v = mem.Read8(foreground, a);
    if (v) mem.Write8(compose, a, v);
  }
}

void Graphics::DrawScroller(uint16_t s) {
  auto& mem = p_.mem();
  const platform::RecordView sr(mem, s, 0);
  const uint16_t pos = sr.Get<S::ScreenPosition>();
  const uint16_t w = sr.Get<S::Width>();
  const uint16_t h = sr.Get<S::Height>();
  const uint16_t compose = sr.Get<S::ComposeBuffer>();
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
