// The animation scene: 721 passes or one after an Escape, the 32-frame fade that leaves
// entry 255 alone, and the extended memory given back.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/video.h"
#include "platform/xms.h"
#include "scene_rig.h"

namespace quavel::show {
namespace {

using testing::ShowRig;

TEST(AnimationScene, RunsItsPassesOrOneAfterEscape) {
  struct Case {
    const char* what;
    const char* keys;
    uint16_t last_pass;
    uint64_t retraces;
  };
  // Frame 0 needs no wait; a pass waits 3 retraces (the change frame's own wait and two
  // more); the fade-out 32 x 3.
  const Case cases[] = {
      {"no Escape: 721 passes", "", 720, 721 * 3 + 96},
      {"Escape pressed before the scene: one pass", "r1 Escape", 0, 3 + 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowRig rig(c.keys, 120);
    uint64_t start = 0, end = 0;
    uint16_t last_pass = 0xFFFF;
    std::array<uint8_t, 3> entry255_set{}, entry255_end{};
    bool rest_black = true;
    uint32_t xms_before = 0, xms_after = 0;
    int code = rig.Run([&](Quavel& q) {
      testing::SelectDefaultOutput(q);
      q.gfx.BlackPalette();
      auto& vga = rig.m().vga();
      vga.SetFrameListener([&](const platform::Frame& f) {
        if (f.retrace == start + 1) entry255_set = vga.dac(255);
      });
      xms_before = rig.m().xms().free_kb();
      start = rig.m().retrace_count();
      q.script.animation.Run();
      end = rig.m().retrace_count();
      vga.SetFrameListener({});
      last_pass = q.script.animation.pass;
      xms_after = rig.m().xms().free_kb();
      entry255_end = vga.dac(255);
      for (int e = 0; e < 255; ++e)
        if (vga.dac(e) != std::array<uint8_t, 3>{0, 0, 0}) rest_black = false;
      EXPECT_FALSE(q.sound.playback_active());
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(last_pass, c.last_pass);
    EXPECT_EQ(end - start, c.retraces);
    EXPECT_TRUE(rest_black) << "64 fade steps take entries 0 to 254 to black";
    EXPECT_EQ(entry255_end, entry255_set) << "entry 255 is never faded";
    EXPECT_EQ(xms_after, xms_before) << "the animation's extended memory is given back";
  }
}

}  // namespace
}  // namespace quavel::show
