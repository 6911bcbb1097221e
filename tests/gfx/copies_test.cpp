// Picture copies, clearing, the nibble merge, sparkles and sprites on both layouts.
#include <gtest/gtest.h>

#include "gfx/gfx_fixture.h"

namespace quavel::gfx::testing {
namespace {

uint8_t Screen(GfxFixture& x, uint16_t off) {
  return x.mem().Read8(kScreenSegment, off);
}

// The first block's low nibble becomes the high one and the second's stays low: 0x35 and 0xE7 give
// 0x57. In the last byte 0xF0 and 0x0F give 0x0F, which shows that both high nibbles are dropped.
TEST(Copies, CombineNibblesTakesTheLowFourBitsOfEach) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  Bytes a(64000, 0x35), b(64000, 0xE7);
  a[63999] = 0xF0;
  b[63999] = 0x0F;
  // 4000 paragraphs of 16 bytes hold the 64000 bytes exactly.
  x.g.CombineNibbles(x.Block(a, 4000), x.Block(b, 4000));
  EXPECT_EQ(Screen(x, 0), 0x57);
  EXPECT_EQ(Screen(x, 31999), 0x57);
  EXPECT_EQ(Screen(x, 63999), 0x0F);
}

TEST(Copies, ShowClearAndClearRect) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  Bytes pic(64000);
  // The values run from 1 to 251, so a 0 on the screen can only come from clearing.
  for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<uint8_t>(i % 251 + 1);
  x.g.ShowPicture(x.Block(pic, 4000));
  EXPECT_EQ(Screen(x, 0), 1);
  EXPECT_EQ(Screen(x, 63999), pic[63999]);
  // The arguments are start offset, width, rows and the gap to the next row. The gap is 320 - 3 =
  // 317, so the second row starts at 321 + 3 + 317 = 641.
  x.g.ClearRect(321, 3, 2, 317);
  EXPECT_EQ(Screen(x, 320), pic[320]);
  EXPECT_EQ(Screen(x, 321), 0);
  EXPECT_EQ(Screen(x, 323), 0);
  EXPECT_EQ(Screen(x, 324), pic[324]);
  EXPECT_EQ(Screen(x, 641), 0);
  EXPECT_EQ(Screen(x, 644), pic[644]);
  EXPECT_EQ(Screen(x, 961), pic[961]) << "two rows only";
  x.g.ClearScreen();
  EXPECT_EQ(Screen(x, 0), 0);
  EXPECT_EQ(Screen(x, 63999), 0);
}

TEST(Sparkle, SkipsZerosStopsForGoodAtTheEndMarkAndArmsOnlyOnBlack) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  x.mem().Write8(kScreenSegment, 1001, 0x20);  // a lit pixel under the right arm
  // The list holds 16-bit offsets, low byte first: 0, 0, 0x03E8 = 1000, then the end mark 0xFFFF.
  uint16_t list = x.Block({0, 0, 0, 0, 0xE8, 0x03, 0xFF, 0xFF});
  x.g.DrawSparkle(list);
  EXPECT_EQ(Screen(x, 1000), 0xC6);
  // The arms lie one row, 320 bytes, above and below the centre and one byte to either side.
  EXPECT_EQ(Screen(x, 680), 0x7B);
  EXPECT_EQ(Screen(x, 1320), 0x7B);
  EXPECT_EQ(Screen(x, 999), 0x7B);
  EXPECT_EQ(Screen(x, 1001), 0x20) << "an arm leaves a non-black pixel";
  // The position counts bytes: two zeros and one offset have been passed, and it now rests on the
  // end mark.
  EXPECT_EQ(x.g.sparkle_position(), 6);
  x.g.ClearScreen();
  for (int i = 0; i < 3; ++i) {
    x.g.DrawSparkle(list);
    EXPECT_EQ(x.g.sparkle_position(), 6) << "the end mark sticks";
  }
  EXPECT_EQ(Screen(x, 1000), 0) << "nothing drawn after the end";
  // The centre is drawn whatever lies there.
  x.mem().Write8(kScreenSegment, 500, 0x44);
  // A second fixture is needed because the position in the first one stays on its end mark,
  // whatever list it is given.
  GfxFixture y;
  y.g.SetGraphicsMode();
  y.mem().Write8(kScreenSegment, 500, 0x44);
  y.g.DrawSparkle(y.Block({0xF4, 0x01, 0xFF, 0xFF}));
  EXPECT_EQ(y.mem().Read8(kScreenSegment, 500), 0xC6);
}

TEST(Sprite, RunCodesOnTheLinearScreen) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  // A count is followed by that many pixels, 0xFE moves to the next row and 0xFF ends the frame.
  // After 3 pixels from 1000 the position is 1003, and the gap of 317 leads to 1320.
  uint16_t bank = x.Block(SpriteBank({{0xFF}, {3, 0x10, 0x20, 0x30, 0xFE, 2, 0x40, 0x50, 0xFF}}));
  x.mem().Write8(kScreenSegment, 1003, 0x99);
  x.g.DrawSprite(bank, 1, 1000, 317);
  EXPECT_EQ(Screen(x, 1000), 0x10);
  EXPECT_EQ(Screen(x, 1001), 0x20);
  EXPECT_EQ(Screen(x, 1002), 0x30);
  EXPECT_EQ(Screen(x, 1003), 0x99);
  EXPECT_EQ(Screen(x, 1320), 0x40);
  EXPECT_EQ(Screen(x, 1321), 0x50);
  EXPECT_EQ(Screen(x, 1322), 0x00);
}

TEST(Sprite, RunsOnTheUnchainedScreenGoPlaneByPlane) {
  GfxFixture x;
  x.g.SetUnchainedWideMode();
  uint16_t bank = x.Block(SpriteBank(
      {{6, 1, 2, 3, 4, 5, 6, 0xFE, 1, 7, 0xFF}, {4, 8, 9, 10, 11, 4, 12, 13, 14, 15, 0xFF}}));
  // Each address holds four pixels, one per plane. The run of 6 fills address 2000 and two planes
  // of 2001, but moves the position by 6 / 4 = 1 only, so the next row starts at 2001 + 309 =
  // 2310.
  x.g.DrawSpritePlanar(bank, 0, 2000, 309);
  auto& v = x.vga();
  EXPECT_EQ(v.plane(0, 2000), 1);
  EXPECT_EQ(v.plane(1, 2000), 2);
  EXPECT_EQ(v.plane(2, 2000), 3);
  EXPECT_EQ(v.plane(3, 2000), 4);
  EXPECT_EQ(v.plane(0, 2001), 5);
  EXPECT_EQ(v.plane(1, 2001), 6);
  EXPECT_EQ(v.plane(2, 2001), 0);
  EXPECT_EQ(v.plane(0, 2001 + 309), 7) << "the run of 6 left p at p + 1";
  // Two runs of four on one row stand side by side.
  x.g.DrawSpritePlanar(bank, 1, 100, 0);
  EXPECT_EQ(v.plane(0, 100), 8);
  EXPECT_EQ(v.plane(3, 100), 11);
  EXPECT_EQ(v.plane(0, 101), 12);
  EXPECT_EQ(v.plane(3, 101), 15);
}

TEST(Copies, PictureToPlanesCorners) {
  GfxFixture x;
  x.g.SetUnchainedWideMode();
  Bytes pic(64000);
  for (size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<uint8_t>(i * 7 % 255 + 1);
  auto px = [&](int X, int Y) { return pic[Y * 320 + X]; };
  // A row of 320 pixels takes 80 addresses, here 100 to 179. Rows lie 320 addresses apart, so the
  // second starts at 420.
  x.g.CopyPictureToPlanes(x.Block(pic, 4000), 100);
  auto& v = x.vga();
  EXPECT_EQ(v.plane(0, 100), px(0, 0));
  EXPECT_EQ(v.plane(3, 100), px(3, 0));
  EXPECT_EQ(v.plane(0, 101), px(4, 0));
  EXPECT_EQ(v.plane(3, 179), px(319, 0));
  EXPECT_EQ(v.plane(0, 420), px(0, 1));
  EXPECT_EQ(v.plane(3, 199 * 320 + 179), px(319, 199));
  EXPECT_EQ(v.plane(0, 99), 0) << "left of the column";
  EXPECT_EQ(v.plane(0, 180), 0) << "right of the picture";
}

}  // namespace
}  // namespace quavel::gfx::testing
