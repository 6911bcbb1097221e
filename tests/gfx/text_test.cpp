// Text conversion, centring and drawing with the proportional bitmap fonts, and the
// program's own six text blocks.
#include <gtest/gtest.h>

#include <functional>

#include "gfx/gfx_fixture.h"
#include "sys/counts.h"

namespace quavel::gfx::testing {
namespace {

uint16_t PutText(GfxFixture& x, const Bytes& b) {
  uint16_t off = x.p.Reserve(static_cast<uint32_t>(b.size()), 1);
  x.mem().CopyIn(x.p.ds(), off, b.data(), b.size());
  return off;
}

TEST(ConvertText, ReplacesCodesAndKeepsRecordsAndEnds) {
  struct Case {
    Bytes in, out;
  } cases[] = {
      {{0x41, 0x62, 0x31, 0x20, 0xFF, 0xFF}, {1, 2, 27, 0, 0xFF, 0xFF}},
      {{0xFE, 0xFF, 0x41, 0x41, 0xFF, 0xFF}, {0xFE, 0xFF, 0x41, 1, 0xFF, 0xFF}},
      {{0x41, 0xFF, 0x42, 0xFF, 0xFF}, {1, 0xFF, 2, 0xFF, 0xFF}},
      {{0x5A, 0x7A, 0x39, 0x30, 0x21, 0x3F, 0x2E, 0x28, 0x29, 0x2F, 0xFF, 0xFF},
       {26, 26, 35, 36, 37, 38, 39, 40, 41, 42, 0xFF, 0xFF}},
      {{0x86, 0x8F, 0x84, 0x8E, 0x94, 0x99, 0x2C, 0x2D, 0x3A, 0x2B, 0x7C, 0xFF, 0xFF},
       {27, 27, 28, 28, 29, 29, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
      {{0xFF, 0xFF, 0x41}, {0xFF, 0xFF, 0x41}},  // nothing after the block end
  };
  for (const auto& c : cases) {
    GfxFixture x;
    uint16_t t = PutText(x, c.in);
    x.g.ConvertText(t);
    EXPECT_EQ(x.Read(x.p.ds(), t, c.in.size()), c.out);
  }
}

// A font of height 2 in which glyph g is g + 1 pixels wide, every pixel g * 16 + row.
Bytes TestFont() {
  std::vector<std::pair<uint8_t, Bytes>> glyphs;
  std::vector<uint8_t> widths(256, 0);
  for (int g = 1; g <= 42; ++g) {
    widths[g] = static_cast<uint8_t>(g + 1);
    Bytes bm;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c <= g; ++c) bm.push_back(c == 0 ? 0 : static_cast<uint8_t>(g * 4 + r));
    glyphs.emplace_back(static_cast<uint8_t>(g), bm);
  }
  widths[0] = 3;
  return Font(2, glyphs, widths);
}

TEST(CentreLine, MovesLeftByHalfTheWidthAndLeavesTheLine) {
  GfxFixture x;
  uint16_t font = x.Block(TestFont());
  struct Case {
    Bytes line;
    uint16_t p, want;
  } cases[] = {
      {{42, 42, 14, 0xFF}, 1000, 950},  // widths 43 + 43 + 15 = 101: left by 50
      {{1, 1, 0xFF}, 10, 8},
      {{0xFF}, 500, 500},
      {{1, 0xFF, 40}, 100, 99},                          // stops at the line end
      {{40, 0xFF}, 10, static_cast<uint16_t>(10 - 20)},  // 16-bit result
  };
  for (const auto& c : cases) {
    uint16_t t = PutText(x, c.line);
    EXPECT_EQ(x.g.CentreLine(font, t, c.p), c.want);
    EXPECT_EQ(x.Read(x.p.ds(), t, c.line.size()), c.line);
  }
}

TEST(DrawText, PositionRecordsRectanglesAndOffsetsThatWrap) {
  GfxFixture x;
  uint16_t font = x.Block(TestFont());
  uint16_t dest = *x.files.AllocBlock(4096);
  x.mem().Fill(dest, 0, 0x55, 0x10000);
  // 0xFE 0x32 0x00: the glyphs start at offset 50.
  uint16_t t = PutText(x, {0xFE, 0x32, 0x00, 2, 1, 0xFF, 3, 0xFF});
  uint16_t next = x.g.DrawText(font, dest, 0x10000, 7, t);
  EXPECT_EQ(next, t + 6) << "just after the line end";
  EXPECT_EQ(x.Read(dest, 49, 7), (Bytes{0x55, 0, 8, 8, 0, 4, 0x55}))
      << "glyph 2 (3 wide) then glyph 1 (2 wide); its zeros replace the background";
  EXPECT_EQ(x.Read(dest, 50 + 320, 5), (Bytes{0, 9, 9, 0, 5}));
  // Near the end of the block the later rows continue at its start.
  uint16_t w = PutText(x, {3, 0xFF});
  x.g.DrawText(font, dest, 0x10000, 65536 - 100, w);
  EXPECT_EQ(x.Read(dest, 65436, 4), (Bytes{0, 12, 12, 12}));
  EXPECT_EQ(x.Read(dest, 220, 4), (Bytes{0, 13, 13, 13})) << "(65436 + 320) mod 65536";
}

TEST(DrawText, LeavesOutWhatWouldPassTheEndOfItsBlock) {
  // A font whose height byte says 255 rows, drawn without the load-time check: the glyph's
  // rows beyond a small block must not reach the DOS memory control block behind it.
  GfxFixture x;
  Bytes tall = TestFont();
  tall[7] = 255;
  uint16_t font = x.Block(tall, 4095);
  uint16_t dest = *x.files.AllocBlock(99);  // 100 paragraphs: 1600 bytes, 5 rows
  uint16_t behind = *x.files.AllocBlock(10);
  x.mem().Fill(dest, 0, 0x55, 1600);
  x.mem().Fill(behind, 0, 0x77, 176);
  auto chain = x.m().dos().Chain();
  uint16_t t = PutText(x, {2, 42, 0xFF});
  x.g.DrawText(font, dest, 1600, 300, t);
  EXPECT_EQ(x.Read(dest, 300, 3), (Bytes{0, 8, 8})) << "rows inside the block are drawn";
  EXPECT_EQ(x.Read(dest, 620, 3), (Bytes{0, 9, 9}));
  EXPECT_NE(x.Read(dest, 1580, 20), Bytes(20, 0x55)) << "so is row 4, the block's last";
  EXPECT_EQ(x.Read(behind, 0, 176), Bytes(176, 0x77)) << "the next block is untouched";
  auto after = x.m().dos().Chain();
  ASSERT_EQ(after.size(), chain.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    EXPECT_EQ(after[i].seg, chain[i].seg);
    EXPECT_EQ(after[i].type, chain[i].type);
    EXPECT_EQ(after[i].size, chain[i].size);
  }
}

TEST(LoadFont, RefusesAFontItsUserCannotDraw) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
    const char* message;  // "" when the font loads
  } cases[] = {
      {"as written", [](Bytes&) {}, ""},
      {"one row more than its user has", [](Bytes& f) { f[7] = 3; },
       "font.bin: glyph height 3 does not fit (1 to 2 rows)"},
      {"height 255", [](Bytes& f) { f[7] = 255; }, "font.bin: glyph height 255 does not fit"},
      {"height 0", [](Bytes& f) { f[7] = 0; }, "font.bin: glyph height 0 does not fit"},
      {"cut in its header", [](Bytes& f) { f.resize(700); }, "font.bin: not a font (700 bytes"},
      {"empty", [](Bytes& f) { f.clear(); }, "font.bin: not a font (0 bytes"},
      {"a bitmap past the end",
       [](Bytes& f) {
         f[264 + 2 * 42] = static_cast<uint8_t>((f.size() - 10) & 0xFF);
         f[265 + 2 * 42] = static_cast<uint8_t>((f.size() - 10) >> 8);
       },
       "font.bin: the bitmap of glyph 42 runs past the end of the file"},
      {"a zero-width glyph pointing at the end",
       [](Bytes& f) {
         f[8 + 200] = 0;
         f[264 + 400] = static_cast<uint8_t>(f.size() & 0xFF);
         f[265 + 400] = static_cast<uint8_t>(f.size() >> 8);
       },
       "font.bin: the bitmap of glyph 200 runs past"},
      {"a wide glyph", [](Bytes& f) { f[8 + 42] = 255; }, "font.bin: the bitmap of glyph 42 runs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GfxFixture x;
    Bytes font = TestFont();
    c.spoil(font);
    uint16_t name = x.File("font.bin", font);
    uint16_t seg = 0;
    int code = x.Run([&] { seg = x.g.LoadFont(name, 2); });  // the test font's own height
    if (*c.message == 0) {
      EXPECT_EQ(code, -1);
      EXPECT_EQ(x.Read(seg, 0, font.size()), font);
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(x.printed().rfind(c.message, 0), 0u) << x.printed();
    }
  }
}

TEST(TextBlocks, ConvertToGlyphsInTheirFormats) {
  GfxFixture x;
  auto& tb = x.g.texts();
  std::vector<uint16_t> blocks = {tb.scroll_text(), tb.caption(1), tb.caption(2),
                                  tb.caption(3),    tb.caption(4), tb.credits()};
  for (uint16_t b : blocks) x.g.ConvertText(b);
  const uint16_t ds = x.p.ds();
  auto at = [&](uint32_t off) { return x.mem().Read8(ds, static_cast<uint16_t>(off)); };
  // A line of 1 to max_len glyph numbers at c; c moves past its end mark.
  auto read_line = [&](uint32_t& c, int max_len) {
    int len = 0;
    while (at(c) != 0xFF) {
      EXPECT_LE(at(c), 42);
      ++c;
      ++len;
    }
    EXPECT_GE(len, 1);
    EXPECT_LE(len, max_len);
    ++c;
  };
  // Scroll text: one line, the block end and a zero byte.
  uint32_t i = tb.scroll_text();
  int chars = 0;
  while (at(i) != 0xFF) {
    EXPECT_LE(at(i), 42) << "glyph numbers only";
    ++i;
    ++chars;
  }
  EXPECT_EQ(chars, tb.scroll_characters());
  EXPECT_EQ(chars, sys::kScrollCharacters) << "the scroller's pass is timed by this length";
  EXPECT_EQ(at(i + 1), 0xFF);
  EXPECT_EQ(at(i + 2), 0x00);
  // Captions: two or three positioned lines of up to 13 characters on the 320x200 screen.
  for (int n = 1; n <= 4; ++n) {
    uint32_t c = tb.caption(n);
    int lines = 0;
    while (at(c) != 0xFF) {
      ASSERT_EQ(at(c), 0xFE) << "caption " << n;
      uint16_t pos = static_cast<uint16_t>(at(c + 1) | (at(c + 2) << 8));
      EXPECT_LT(pos, 64000);
      c += 3;
      read_line(c, 13);
      ++lines;
    }
    EXPECT_GE(lines, 2);
    EXPECT_LE(lines, 3);
  }
  // Credits: lines of 1 to 15 characters, no position records.
  uint32_t c = tb.credits();
  int lines = 0;
  while (at(c) != 0xFF) {
    read_line(c, 15);
    ++lines;
  }
  EXPECT_EQ(lines, tb.credit_lines());
  EXPECT_EQ(lines, 304) << "the credits' pass is timed by this count (a line every 30 frames)";
}

}  // namespace
}  // namespace quavel::gfx::testing
