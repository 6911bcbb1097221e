// The scan-out proves the screen layouts: what the monitor shows comes from the program's
// own register writes and memory writes, read back as the CRT controller walks memory.
// Every frame here is also saved as a PNG under the build tree's test-frames folder.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gfx/gfx_fixture.h"
#include "support/test_frames.h"

namespace quavel::gfx::testing {
namespace {

uint32_t Rgb(const platform::Vga& vga, uint8_t index) {
  auto c = vga.dac(index);
  auto e = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
  return (e(c[0]) << 16) | (e(c[1]) << 8) | e(c[2]);
}

// Two pictures that differ everywhere: A counts 1..63 across, B 64.. with the row mixed in.
uint8_t PixelA(int x, int y) {
  return static_cast<uint8_t>(1 + (x + (y / 8)) % 63);
}
uint8_t PixelB(int x, int y) {
  return static_cast<uint8_t>(64 + (x / 2 + y) % 128);
}

Bytes Picture(uint8_t (*pixel)(int, int)) {
  Bytes px(64000);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) px[y * 320 + x] = pixel(x, y);
  return px;
}

Bytes TestPalette() {
  Bytes dac(768);
  for (int i = 0; i < 256; ++i) {
    dac[i * 3] = static_cast<uint8_t>(i < 64 ? i : 63 - (i & 63));
    dac[i * 3 + 1] = static_cast<uint8_t>((i * 5) & 63);
    dac[i * 3 + 2] = static_cast<uint8_t>(i >= 64 ? (i & 63) : 10);
  }
  return dac;
}

// Loads a picture through the program's own decoder from an IFF file.
LoadedPicture LoadTestPicture(GfxFixture& x, const std::string& name, uint8_t (*pixel)(int, int)) {
  uint16_t n = x.File(name, Iff(Literal(Picture(pixel)), CmapFromDac(TestPalette())));
  return x.g.LoadPicture(n);
}

TEST(ScanOut, WideScreenShowsBothPicturesAndPansByPixels) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  x.g.SetUnchainedWideMode();
  auto a = LoadTestPicture(x, "a.iff", PixelA);
  auto b = LoadTestPicture(x, "b.iff", PixelB);
  x.g.CopyPictureToPlanes(a.picture, 0);
  x.g.CopyPictureToPlanes(b.picture, 100);
  x.g.SetPalette(a.palette, 0);

  // The wide screen: A at pixel columns 0..319, B at 400..719, the rest cleared by the
  // mode set.
  auto wide = [](int col, int y) -> uint8_t {
    if (col < 320) return PixelA(col, y);
    if (col >= 400 && col < 720) return PixelB(col - 400, y);
    return 0;
  };
  auto matches = [&](const platform::Frame& f, int start) {
    if (f.width != 320 || f.height != 200) return false;
    for (int y = 0; y < 200; ++y)
      for (int i = 0; i < 320; ++i)
        if (f.At(i, y) != Rgb(x.vga(), wide(start + i, y))) return false;
    return true;
  };
  std::vector<platform::Frame> seen;
  x.vga().SetFrameListener([&](const platform::Frame& f) { seen.push_back(f); });
  int previous = 0;
  for (int start : {0, 1, 2, 3, 4, 399}) {
    seen.clear();
    x.g.SetDisplayStart(static_cast<uint16_t>(start));
    // SetDisplayStart returns inside a retrace; the frame displayed after it comes out at
    // the next retrace.
    uint64_t n = x.m().retrace_count();
    while (x.m().retrace_count() == n) x.g.WaitRetrace();
    const auto& f = x.vga().latest_frame();
    EXPECT_TRUE(matches(f, start)) << "frame after SetDisplayStart(" << start << ")";
    quavel::testing::SaveTestFrame(f, "wide_x" + std::to_string(start));
    // No frame in between shows the new start address with the old panning or the other
    // way round: each is the old view or the new one.
    for (const auto& s : seen)
      EXPECT_TRUE(matches(s, previous) || matches(s, start))
          << "a torn frame between x = " << previous << " and x = " << start;
    previous = start;
  }
  EXPECT_EQ(x.vga().crtc(0x0C), 0);
  EXPECT_EQ(x.vga().crtc(0x0D), 399 / 4);
  EXPECT_EQ(x.vga().attribute(0x13), (399 % 4) * 2);
}

TEST(ScanOut, LinearScreenShowsThePictureThroughTheDac) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  auto a = LoadTestPicture(x, "a.iff", PixelB);
  x.g.BlackPalette();
  x.g.ShowPicture(a.picture);
  x.g.WaitRetrace();
  const auto& black = x.vga().latest_frame();
  ASSERT_EQ(black.width, 320);
  ASSERT_EQ(black.height, 200);
  EXPECT_EQ(black.At(100, 100), 0u) << "drawn while the palette is black";
  x.g.SetPalette(a.palette, 0);
  x.g.WaitRetrace();
  const auto& f = x.vga().latest_frame();
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int i = 0; i < 320; ++i) wrong += f.At(i, y) != Rgb(x.vga(), PixelB(i, y));
  EXPECT_EQ(wrong, 0);
  quavel::testing::SaveTestFrame(f, "linear_picture");
}

TEST(ScanOut, UnchainingWithoutRedrawShowsTheChainedBytesSpreadOut) {
  // Mode 13h stores pixel a in plane a mod 4 at byte a rounded down to a multiple of 4;
  // byte mode then shows each plane byte as one pixel of a group, so what was drawn
  // chained appears four times wider.
  GfxFixture x;
  x.g.SetGraphicsMode();
  for (uint16_t i = 0; i < 320; ++i)
    x.mem().Write8(kScreenSegment, i, static_cast<uint8_t>(i & 0xFF));
  x.g.UnchainScreen();
  x.g.WaitRetrace();
  x.g.WaitRetrace();
  const auto& f = x.vga().latest_frame();
  for (int i : {0, 1, 2, 3, 16, 17, 18, 19})
    EXPECT_EQ(f.At(i, 0), Rgb(x.vga(), static_cast<uint8_t>((i / 16) * 4 + i % 4))) << i;
}

}  // namespace
}  // namespace quavel::gfx::testing
