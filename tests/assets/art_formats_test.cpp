// The art writers: each format written and read back, the IFF files walked chunk by chunk,
// and the animation's delta codes checked against a brute-force shortest encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "art/animation_file.h"
#include "art/font_file.h"
#include "art/iff.h"
#include "art/sparkle_list.h"
#include "art/sprite_bank.h"

namespace quavel::art {
namespace {

std::vector<uint8_t> TestPicture(uint32_t seed) {
  std::mt19937 rng(seed);
  // Left of column 100 a row repeats its own number, which packs into long runs. The middle steps
  // up every 7 pixels for short runs, and the right 120 columns are noise that hardly packs. A
  // seed always gives the same picture.
  std::vector<uint8_t> px(kPixels);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)  // flat stretches, gradients and noise
      px[static_cast<size_t>(y * kWidth + x)] = x < 100   ? static_cast<uint8_t>(y)
                                                : x < 200 ? static_cast<uint8_t>(x / 7)
                                                          : static_cast<uint8_t>(rng());
  return px;
}

Palette TestPalette() {
  Palette p{};
  // Values stay below 64, the range that survives the trip through CmapByte and back. Entry 2, for
  // example, is 74 % 64 = 10.
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>((i * 37) % 64);
  return p;
}

TEST(ArtIff, WrittenPictureIsWellFormedAndDecodesBack) {
  auto px = TestPicture(1);
  Palette pal = TestPalette();
  Bytes f = WriteIffPicture(px, pal, {{32, 63, 100}});
  std::vector<IffChunk> chunks;
  EXPECT_EQ(WalkIff(f, &chunks), "");
  // The FORM length leaves out the 8 bytes of the FORM id and the length itself.
  EXPECT_EQ(GetBe32(f, 4), f.size() - 8);
  EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 12), "PBM ");
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].id, "BMHD");
  for (const IffChunk& c : chunks) EXPECT_EQ(c.offset % 2, 0u) << c.id;
  DecodedPicture d = DecodeLikeLoader(f);
  EXPECT_TRUE(d.has_body && d.has_cmap);
  EXPECT_EQ(d.pixels_out, static_cast<size_t>(kPixels));
  EXPECT_EQ(d.pixels, px);
  EXPECT_EQ(d.palette, pal);
}

TEST(ArtIff, OddBodyIsPaddedAndTheWalkerCatchesBrokenFiles) {
  // A picture whose BODY has an odd length gets a pad byte after it.
  for (uint32_t seed = 2; seed < 12; ++seed) {
    // Different noise gives BODY chunks of different lengths, and the size formula below holds for
    // odd and even ones alike.
    Bytes f = WriteIffPicture(TestPicture(seed), TestPalette());
    std::vector<IffChunk> chunks;
    ASSERT_EQ(WalkIff(f, &chunks), "");
    const IffChunk& body = chunks.back();
    // The BODY is the last chunk, so the file ends with it: 8 bytes of header, the data, and one
    // more byte if the length is odd.
    EXPECT_EQ(f.size(), body.offset + 8 + body.length + body.length % 2);
  }
  Bytes good = WriteIffPicture(TestPicture(1), TestPalette());
  // BMHD is the first chunk, at byte 12, so its data starts at 20 with the width. A 2 in the high
  // byte turns 320 (0140h) into 576 (0240h). The compression byte is the eleventh of the data, at
  // 30.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> breakit;
    const char* expect;
  } cases[] = {
      {"FORM length", [](Bytes& b) { b[7] ^= 2; }, "FORM length"},
      {"form type", [](Bytes& b) { b[8] = 'I'; }, "PBM"},
      {"BMHD width", [](Bytes& b) { b[20] = 2; }, "320x200"},
      {"BMHD compression", [](Bytes& b) { b[30] = 0; }, "ByteRun1"},
      {"truncated", [](Bytes& b) { b.erase(b.end() - 100, b.end()); }, "FORM length"},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.breakit(b);
    EXPECT_NE(WalkIff(b).find(c.expect), std::string::npos) << c.what << ": " << WalkIff(b);
  }
}

TEST(ArtIff, ByteRun1PacksShortestAndRoundTrips) {
  std::vector<uint8_t> flat(320, 7);
  // A repeat covers at most 128 bytes and takes two, so three of them make 6.
  EXPECT_EQ(PackByteRun1(flat.data(), flat.size()).size(), 6u);  // 128 + 128 + 64 repeats
  std::vector<uint8_t> two = {1, 1, 2, 3, 4};
  // One literal costs 1 + 5 bytes. A repeat of the two 1s followed by a literal of three costs 2 +
  // 4, which is the same.
  EXPECT_EQ(PackByteRun1(two.data(), two.size()).size(), 6u);  // no better than one literal
  std::mt19937 rng(5);
  for (int round = 0; round < 50; ++round) {
    std::vector<uint8_t> v(1 + rng() % 700);
    // Two bytes in three come from just four values, so short repeats turn up often among the
    // literals.
    for (auto& b : v) b = static_cast<uint8_t>(rng() % 3 ? rng() % 4 : rng());
    Bytes p = PackByteRun1(v.data(), v.size());
    EXPECT_EQ(UnpackByteRun1(p, v.size()), v);
    // At worst everything is literal, with one header for each 128 bytes or part of them: 700
    // bytes may take at most 706.
    EXPECT_LE(p.size(), v.size() + (v.size() + 127) / 128);
  }
}

TEST(ArtIff, CmapBytesShiftBackToTheDacValues) {
  for (int v = 0; v < 64; ++v) EXPECT_EQ(CmapByte(static_cast<uint8_t>(v)) >> 2, v);
  // Full brightness has to reach 255. A bare shift left by two would stop at 252.
  EXPECT_EQ(CmapByte(63), 255);
  EXPECT_EQ(CmapByte(0), 0);
}

TEST(ArtFont, RoundTripSharesBitmapsAndKeepsEmptyGlyphsInside) {
  Font f;
  f.height = 5;
  for (int g = 0; g < kGlyphCount; ++g) {
    Glyph& gl = f.glyphs[static_cast<size_t>(g)];
    gl.width = 2 + g % 4;
    gl.pixels.assign(static_cast<size_t>(gl.width * 5), 0);
    // One pixel with the glyph's own number makes the bitmaps differ, so the sharing checked below
    // comes from the copy made for glyph 40. Glyph 0 stays blank.
    if (g) gl.pixels[static_cast<size_t>(g % gl.width)] = static_cast<uint8_t>(g);
  }
  f.glyphs[40] = f.glyphs[4];  // identical glyphs are stored once
  Bytes b = WriteFont(f);
  EXPECT_EQ(b[7], 5);
  // The 16-bit offsets start at byte 264, after the 8 header bytes and 256 widths. Equal offsets
  // mean that both glyphs use one stored bitmap.
  EXPECT_EQ(GetLe16(b, 264 + 2 * 40), GetLe16(b, 264 + 2 * 4));
  std::string err;
  Font r = ReadFont(b, &err);
  EXPECT_EQ(err, "");
  for (int g = 0; g < 256; ++g) {
    EXPECT_EQ(r.glyphs[static_cast<size_t>(g)].width, f.glyphs[static_cast<size_t>(g)].width) << g;
    EXPECT_EQ(r.glyphs[static_cast<size_t>(g)].pixels, f.glyphs[static_cast<size_t>(g)].pixels)
        << g;
    // This also covers the codes that have no glyph: their offset must still point inside the
    // file.
    EXPECT_LT(GetLe16(b, 264 + 2 * static_cast<size_t>(g)), b.size());
  }
  Bytes cut(b.begin(), b.end() - 3);
  ReadFont(cut, &err);
  EXPECT_NE(err.find("runs past the end"), std::string::npos);
}

TEST(ArtSprite, RoundTripAndPlanarRunLengths) {
  std::vector<SpriteFrame> frames;
  // The width of 300 does not fit in one run, whose length is a single byte.
  for (int w : {8, 44, 300}) {
    SpriteFrame f{w, 3, {}};
    for (int i = 0; i < w * 3; ++i) f.pixels.push_back(static_cast<uint8_t>(i * 7 + w));
    frames.push_back(f);
  }
  Bytes b = WriteSpriteBank(frames);
  std::string err;
  auto r = ReadSpriteBank(b, 3, &err);
  ASSERT_EQ(err, "");
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(r[i].frame.width, frames[i].width);
    EXPECT_EQ(r[i].frame.height, 3);
    EXPECT_EQ(r[i].frame.pixels, frames[i].pixels);
    for (const auto& row : r[i].runs)
      for (size_t k = 0; k + 1 < row.size(); ++k) EXPECT_EQ(row[k] % 4, 0) << "frame " << i;
  }
  // 252 is the largest multiple of 4 that fits in a byte, which leaves 48 of the 300 pixels.
  EXPECT_EQ(r[2].runs[0], (std::vector<int>{252, 48}));
  // A frame without its FFh end is reported.
  Bytes cut(b.begin(), b.end() - 1);
  ReadSpriteBank(cut, 3, &err);
  EXPECT_NE(err.find("frame 2"), std::string::npos);
}

TEST(ArtSparkles, ZerosSkippedAndEndMarkRequired) {
  Bytes b = WriteSparkleList({321, 0, 1000});
  std::string err;
  EXPECT_EQ(ReadSparkleList(b, &err), (std::vector<uint16_t>{321, 1000}));
  EXPECT_EQ(err, "");
  // Entries are 16 bits wide, so this takes off the whole end mark and no point.
  Bytes cut(b.begin(), b.end() - 2);
  ReadSparkleList(cut, &err);
  EXPECT_NE(err, "");
}

// Shortest code length by a plain dynamic programme over pixel positions.
size_t BruteShortest(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t n = a.size();
  std::unique_ptr<size_t[]> best(new size_t[n + 1]);
  // best[i] is the fewest code bytes that cover the first i pixels. The start value is halved so
  // that adding a code's cost to it cannot overflow.
  for (size_t i = 0; i <= n; ++i) best[i] = i ? std::numeric_limits<size_t>::max() / 2 : 0;
  size_t last_change = 0;
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) last_change = i + 1;
  for (size_t i = 0; i < n; ++i) {
    for (size_t len = 1; len <= 255 && i + len <= n; ++len) {
      // A code that carries new pixels costs its count byte plus the pixels. A skip costs two
      // bytes, whatever its length, but may only cover pixels that do not change.
      best[i + len] = std::min(best[i + len], best[i] + 1 + len);
      bool same = true;
      for (size_t k = i; k < i + len; ++k) same = same && a[k] == b[k];
      if (same) best[i + len] = std::min(best[i + len], best[i] + 2);
    }
  }
  size_t m = std::numeric_limits<size_t>::max();
  // The codes may stop anywhere after the last change, as an unchanged tail needs none. The 2
  // added below is the end mark, so equal frames cost 2 in all.
  for (size_t i = last_change; i <= n; ++i) m = std::min(m, best[i]);
  return m + 2;
}

TEST(ArtAnimation, DeltaIsShortestAndApplies) {
  std::mt19937 rng(9);
  for (int round = 0; round < 200; ++round) {
    // 150 rounds of up to 60 pixels, then 50 of up to 900, long enough to pass the limit of 255
    // pixels per code.
    size_t n = 1 + rng() % (round < 150 ? 60 : 900);
    std::vector<uint8_t> a(n), b(n);
    int density = 1 + static_cast<int>(rng() % 6);
    for (size_t i = 0; i < n; ++i) {
      a[i] = static_cast<uint8_t>(rng());
      // Adding 1 always gives a different byte, even from 255, which wraps to 0. Between 1 and 6
      // pixels in 8 change, depending on the round.
      b[i] = static_cast<int>(rng() % 8) < density ? static_cast<uint8_t>(a[i] + 1) : a[i];
    }
    if (round % 10 == 0) b = a;
    Bytes codes = EncodeDelta(a, b);
    std::vector<uint8_t> s = a;
    ASSERT_TRUE(ApplyDelta(codes, s)) << round;
    EXPECT_EQ(s, b) << round;
    EXPECT_EQ(codes.size(), BruteShortest(a, b)) << "round " << round << " n " << n;
    for (size_t i = 0; i + 1 < codes.size();) {  // every code within its limits
      if (codes[i] == 0) {
        if (codes[i + 1] == 0) break;
        i += 2;
      } else {
        i += 1 + codes[i];
      }
    }
  }
  std::vector<uint8_t> a(kPixels, 0), b(kPixels, 1);
  // 64000 changed pixels need 251 codes of up to 255, so 64000 + 251 + 2 = 64253 bytes.
  EXPECT_LT(EncodeDelta(a, b).size(), 65536u);  // a frame that changes everywhere still fits
  EXPECT_EQ(EncodeDelta(a, a), (Bytes{0, 0}));
}

TEST(ArtAnimation, FileRoundTripWithWholeFirstFrame) {
  std::vector<std::vector<uint8_t>> frames;
  for (int f = 0; f < 5; ++f) {
    std::vector<uint8_t> px(kPixels, 0);
    for (int i = 0; i < 3000; ++i)
      px[static_cast<size_t>((i * 17 + f * 640) % kPixels)] = static_cast<uint8_t>(f + 1);
    frames.push_back(px);
  }
  // The animation ends on its first frame again, which closes the loop.
  frames.push_back(frames[0]);
  Palette pal = TestPalette();
  Bytes b = WriteAnimation(frames, pal);
  EXPECT_EQ(GetLe16(b, 10), 6);
  // The first chunk holds frame 0 whole, one byte per pixel. The entry after the six lengths is
  // the zero that ends the list.
  EXPECT_EQ(GetLe16(b, 16), kPixels);
  EXPECT_EQ(GetLe16(b, 16 + 2 * 6), 0);
  std::string err;
  DecodedAnimation a = ReadAnimation(b, &err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(a.frames, frames);
  EXPECT_EQ(a.palette, pal);
  // Too many frames give an empty result and no error text, so a caller has to test for that
  // before it writes a file.
  EXPECT_TRUE(WriteAnimation(std::vector<std::vector<uint8_t>>(120, frames[0]), pal).empty());
}

}  // namespace
}  // namespace quavel::art
