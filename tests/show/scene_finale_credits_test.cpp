// The end credits scroll, fade over 64 frames after Escape and end the program in text mode;
// and the whole show runs from Enter to Escape.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "platform/video.h"
#include "scene_rig.h"

namespace quavel::show {
namespace {

using testing::ShowRig;

TEST(EndCredits, EscapeFadesOverSixtyFourFramesAndEndsInTextMode) {
  // The credits run long enough for the text to start over (a line every 30 frames), then a
  // second Escape during the fade changes nothing.
  int lines = 0;
  {
    platform::Machine m;
    sys::Program p(m.pc(), m.dos().LoadProgram());
    lines = gfx::TextBlocks(p).credit_lines();
  }
  double escape = lines * 30 / 70.09 + 3;
  std::ostringstream keys;
  keys << escape << "s Escape\n" << escape + 0.5 << "s Escape\n";
  ShowRig rig(keys.str(), escape + 30);
  platform::FarPtr keyboard_vector = rig.m().Vector(0x09);
  uint16_t s_offset = 0, fade_offset = 0, palette = 0, picture = 0, first_line = 0;
  int seen_ring = -1;
  int wraps = 0;
  int text_over_picture = 0, compared = 0;
  int code = rig.Run([&](Quavel& q) {
    testing::SelectDefaultOutput(q);
    auto& c = q.script.credits;
    s_offset = c.ring_offset.offset();
    fade_offset = c.fade_left.offset();
    first_line = q.gfx.texts().credits();
    uint16_t last_pointer = 0;
    rig.OnRetrace([&](uint64_t r) {
      palette = q.state.palette;
      picture = q.state.picture;
      if (c.line_pointer < last_pointer) ++wraps;
      last_pointer = c.line_pointer;
      if (c.leaving != 0 && seen_ring < 0) seen_ring = c.ring_offset;
      // Every 25th frame: where the picture has a pixel, the screen shows the picture.
      if (r % 25 == 0 && c.ring != 0 && rig.m().vga().mode() == 0x13) {
        auto& mem = rig.m().mem();
        for (uint16_t i = EndCredits::kWindowStart;
             i < EndCredits::kWindowStart + EndCredits::kWindowBytes; ++i) {
          uint8_t p = mem.Read8(picture, i);
          if (p != 0) {
            ++compared;
            text_over_picture += mem.Read8(0xA000, i) != p;
          }
        }
      }
    });
    c.Run();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(rig.m().vga().mode(), 0x03);
  EXPECT_EQ(rig.m().Vector(0x09), keyboard_vector);
  EXPECT_EQ(rig.m().dos().printed(), "");
  EXPECT_GE(wraps, 1) << "the text starts over after its end mark";
  EXPECT_GT(compared, 0);
  EXPECT_EQ(text_over_picture, 0) << "the text shows only through colour-0 pixels";
  // Escape read in frame t; the first retrace that sees the flag is frame t + 1's, with S
  // already one row on; the exit comes in frame t + 64, after its own step of S.
  ASSERT_GE(seen_ring, 0);
  uint16_t s_end = rig.Word(s_offset);
  EXPECT_EQ(static_cast<uint16_t>(s_end - seen_ring) / 320, 64);
  EXPECT_EQ(rig.Word(fade_offset), 0);
  // The palette block as the 64th step left it: entries 0 to 254 black.
  int lit = 0;
  for (uint16_t i = 0; i < 765; ++i) lit += rig.m().mem().Read8(palette, i) != 0;
  EXPECT_EQ(lit, 0);
  EXPECT_NE(first_line, 0);
}

TEST(Show, RunsEndToEndFromEnterToEscape) {
  // Enter on the setup screen, 5 on the intro, Escape during the captions (the animation
  // runs one pass, the song menu ends at its first key read), the finale to its module's
  // end, and Escape in the credits.
  ShowRig rig("1.5s Enter\n4s 5\n8s Escape\n110s Escape\n", 200);
  platform::FarPtr keyboard_vector = rig.m().Vector(0x09);
  int code = rig.RunShow();
  EXPECT_EQ(code, 0);
  auto& m = rig.m();
  EXPECT_EQ(m.vga().mode(), 0x03);
  EXPECT_EQ(m.Vector(0x09), keyboard_vector);
  EXPECT_EQ(m.dos().printed(), "");
  EXPECT_EQ(m.dos().open_files(), 0);
  double end = static_cast<double>(m.Now()) / platform::kPicosPerSecond;
  EXPECT_GT(end, 111.0) << "64 fade frames of two retraces after the Escape at 110 s";
  EXPECT_LT(end, 112.5);
  for (const auto& mcb : m.dos().Chain())
    if (mcb.seg > m.dos().image().psp) {
      EXPECT_EQ(mcb.owner, 0) << "block " << mcb.seg;
    }
}

}  // namespace
}  // namespace quavel::show
