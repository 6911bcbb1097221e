// The textured scroller: glyph feeding column by column, the wrap of the text, zero-width
// glyphs, the texture and foreground, and the write to the unchained screen.
#include <gtest/gtest.h>

#include "gfx/gfx_fixture.h"

namespace quavel::gfx::testing {
namespace {

using S = ScrollerBlock;
constexpr uint16_t kW = 8, kH = 3;

// Glyph 1: 2 wide, pixel (r, c) = 10 * (c + 1) + r, but (1, 1) is 0. Glyph 2: 5 wide,
// 40 + 5r + c. Glyph 3: 0 wide, its bitmap's first byte 9.
Bytes ScrollFont() {
  std::vector<uint8_t> widths(256, 0);
  widths[1] = 2;
  widths[2] = 5;
  widths[3] = 0;
  Bytes g1, g2;
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < 2; ++c)
      g1.push_back(r == 1 && c == 1 ? 0 : static_cast<uint8_t>(10 * (c + 1) + r));
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < 5; ++c) g2.push_back(static_cast<uint8_t>(40 + 5 * r + c));
  return Font(kH, {{1, g1}, {2, g2}, {3, {9, 77, 78}}}, widths);
}

// Column c of the text "1 2 3" as fed: g1 c0, g1 c1, g2 c0..4, g3, then again.
uint8_t Fed(int column, int r) {
  column %= 8;
  if (column < 2) return r == 1 && column == 1 ? 0 : static_cast<uint8_t>(10 * (column + 1) + r);
  if (column < 7) return static_cast<uint8_t>(40 + 5 * r + (column - 2));
  return 9;
}

struct ScrollFixture {
  GfxFixture x;
  uint16_t font = x.Block(ScrollFont());
  uint16_t text = [this] {
    uint16_t off = x.p.Reserve(8, 1);
    Bytes t = {1, 2, 3, 0xFF, 0xFF, 0};
    x.mem().CopyIn(x.p.ds(), off, t.data(), t.size());
    return off;
  }();
  uint16_t texture = [this] {
    Bytes t(kW * kH);
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(100 + i);
    return x.Block(t);
  }();
  uint16_t s = x.g.CreateScroller(font, 57079, kW, text, texture);
  uint16_t field(uint16_t f) { return x.mem().Read16(s, f); }
  uint8_t buf(int r, int c) {
    return x.mem().Read8(field(S::ScrollBuffer::kOffset), static_cast<uint16_t>(r * kW + c));
  }
  uint8_t composed(int i) {
    return x.mem().Read8(field(S::ComposeBuffer::kOffset), static_cast<uint16_t>(i));
  }
};

TEST(Scroller, CreationState) {
  ScrollFixture f;
  EXPECT_EQ(f.field(S::Column::kOffset), 255);
  EXPECT_EQ(f.field(S::GlyphWidth::kOffset), 0);
  EXPECT_EQ(f.field(S::Height::kOffset), kH);
  EXPECT_EQ(f.field(S::Size::kOffset), kW * kH);
  EXPECT_EQ(f.field(S::TextIndex::kOffset), 0);
  for (int i = 0; i < kW * kH; ++i) EXPECT_EQ(f.buf(i / kW, i % kW), 0);
}

TEST(Scroller, FeedsGlyphsColumnByColumnAndWraps) {
  ScrollFixture f;
  struct Expect {
    int step;  // after this many steps
    uint16_t text_index, glyph_width, column;
  } table[] = {
      {1, 1, 2, 1},                // the first step fetches the first glyph and feeds its column 0
      {2, 1, 2, 2}, {3, 2, 5, 1},  // glyph of width 5: five steps ...
      {7, 2, 5, 5}, {8, 3, 0, 1},  // ... the sixth fetches the next (zero width: one column)
      {9, 1, 2, 1},                // past the text's last glyph: the first glyph again
  };
  int done = 0;
  for (const auto& e : table) {
    while (done < e.step) {
      f.x.g.ScrollStep(f.s);
      ++done;
      for (int r = 0; r < kH; ++r)
        EXPECT_EQ(f.buf(r, kW - 1), Fed(done - 1, r)) << "step " << done << " row " << r;
    }
    EXPECT_EQ(f.field(S::TextIndex::kOffset), e.text_index) << "after " << e.step;
    EXPECT_EQ(f.field(S::GlyphWidth::kOffset), e.glyph_width) << "after " << e.step;
    EXPECT_EQ(f.field(S::Column::kOffset), e.column) << "after " << e.step;
  }
}

TEST(Scroller, AfterWidthStepsTheBoxHoldsTheFirstColumnsThroughTheTexture) {
  ScrollFixture f;
  for (int i = 0; i < kW; ++i) f.x.g.ScrollStep(f.s);
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) {
      EXPECT_EQ(f.buf(r, c), Fed(c, r)) << r << "," << c;
      // Any non-zero font pixel shows the texture pixel at the same place.
      uint8_t want = Fed(c, r) ? static_cast<uint8_t>(100 + r * kW + c) : 0;
      EXPECT_EQ(f.composed(r * kW + c), want) << r << "," << c;
    }
  // A foreground pixel 0 lets the composed pixel through; a non-zero one replaces it.
  Bytes fg(kW * kH, 0);
  fg[0] = 0xEE;
  f.x.g.OverlayForeground(f.s, f.x.Block(fg));
  EXPECT_EQ(f.composed(0), 0xEE);
  EXPECT_EQ(f.composed(2), 102);
  // The box goes to the unchained screen four pixels a byte, row by row.
  f.x.g.SetUnchainedWideMode();
  f.x.g.DrawScroller(f.s);
  auto& v = f.x.vga();
  EXPECT_EQ(v.plane(0, 57079), 0xEE);
  EXPECT_EQ(v.plane(2, 57079), 102);
  EXPECT_EQ(v.plane(3, 57080), f.composed(7));
  EXPECT_EQ(v.plane(0, 57079 + 320), f.composed(kW));
  EXPECT_EQ(v.plane(0, 57079 + 2 * 320), f.composed(2 * kW));
  EXPECT_EQ(v.plane(0, 57079 + 3 * 320), 0) << "only h rows";
}

TEST(Scroller, ShiftCarriesEachRowsFirstPixelToTheRowAboveThenOverwritesIt) {
  ScrollFixture f;
  for (int i = 0; i < kW + 1; ++i) f.x.g.ScrollStep(f.s);
  // Column 0 of row 1 (fed 8 steps ago) moved into row 0's last place, then the new column
  // replaced it.
  EXPECT_EQ(f.buf(0, kW - 1), Fed(kW, 0));
  EXPECT_EQ(f.buf(1, 0), Fed(1, 1));
}

// Counts the writes into the compose buffer, and by being there makes the scroller write
// it byte by byte through the memory object instead of a host word at a time.
struct CountingWatcher : platform::MemoryWatcher {
  size_t writes = 0;
  void BeforeMemoryWrite(uint32_t, const uint8_t*, size_t) override { ++writes; }
};

TEST(Scroller, ComposeAndOverlayGiveTheSameBytesWordByWordAsByteByByte) {
  // A box whose size is no whole number of words; a font, a texture and a foreground with
  // zeros in among 0x80, 0x01 and others (the bytes a word-wide zero test gets wrong first).
  constexpr uint16_t kWide = 12;
  static constexpr uint8_t kMix[] = {0, 0x80, 0x01, 0xFF, 0, 0x7F, 0, 0x10, 0x80, 0};
  auto run = [](bool watched) {
    GfxFixture x;
    std::vector<uint8_t> widths(256, 0);
    widths[1] = 3;
    Bytes glyph;
    for (int i = 0; i < 3 * kH; ++i) glyph.push_back(kMix[(i * 3 + 1) % 10]);
    uint16_t font = x.Block(Font(kH, {{1, glyph}}, widths));
    uint16_t text = x.p.Reserve(8, 1);
    const Bytes t = {1, 0xFF, 0xFF};
    x.mem().CopyIn(x.p.ds(), text, t.data(), t.size());
    Bytes tex(kWide * kH), fg(kWide * kH);
    for (size_t i = 0; i < tex.size(); ++i) {
      tex[i] = i % 5 ? 0x55 : kMix[i % 10];
      fg[i] = kMix[(i * 7 + 3) % 10];
    }
    uint16_t s = x.g.CreateScroller(font, 57079, kWide, text, x.Block(tex));
    uint16_t foreground = x.Block(fg);
    uint16_t compose = x.mem().Read16(s, S::ComposeBuffer::kOffset);
    CountingWatcher watcher;
    if (watched) x.f.m().mem().Watch(&watcher, platform::Memory::Phys(compose, 0), kWide * kH);
    std::vector<Bytes> frames;
    for (int i = 0; i < 20; ++i) {
      x.g.ScrollStep(s);
      Bytes out(kWide * kH);
      x.mem().CopyOut(compose, 0, out.data(), out.size());
      frames.push_back(out);
      x.g.OverlayForeground(s, foreground);
      x.mem().CopyOut(compose, 0, out.data(), out.size());
      frames.push_back(out);
    }
    if (watched) {
      EXPECT_GE(watcher.writes, 20u * kWide * kH) << "not written byte by byte";
    }
    return frames;
  };
  EXPECT_EQ(run(false), run(true));
}

}  // namespace
}  // namespace quavel::gfx::testing
