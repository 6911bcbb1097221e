// The title captions: 1600 retraces whatever is pressed, only entries 1, 16 and 17 lit, and
// nothing shows of the empty high layer at the first step.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/video.h"
#include "scene_rig.h"

namespace quavel::show {
namespace {

using testing::ShowRig;

struct Sample {
  uint64_t retrace;
  std::array<uint8_t, 3> e1, e16, e17;
  int lit;  // frame pixels that are not black
};

TEST(TitleCaptions, FiveCrossFadesOnThreeGreyEntries) {
  // Keys during the captions wait for later scenes; they change nothing here.
  ShowRig rig("2s Escape\n3s F1\n4s 5\n", 60);
  std::vector<Sample> samples;
  uint64_t start = 0, end = 0;
  bool others_black = true;
  int code = rig.Run([&](Quavel& q) {
    testing::SelectDefaultOutput(q);
    auto& st = q.state;
    st.module = LoadModuleOrFail(q.scenes, q.program.String("quavel.014"));
    st.caption_font = q.files.LoadFile(q.program.String("quavel.025"));
    q.sound.StartPlayback(st.module);
    q.gfx.BlackPalette();
    auto& vga = rig.m().vga();
    vga.SetFrameListener([&](const platform::Frame& f) {
      int lit = 0;
      for (uint32_t px : f.pixels) lit += px != 0;
      samples.push_back({f.retrace, vga.dac(1), vga.dac(16), vga.dac(17), lit});
      for (int e = 0; e < 256; ++e)
        if (e != 1 && e != 16 && e != 17 && vga.dac(e) != std::array<uint8_t, 3>{0, 0, 0})
          others_black = false;
    });
    start = rig.m().retrace_count();
    q.script.captions.Run();
    end = rig.m().retrace_count();
    vga.SetFrameListener({});
    EXPECT_EQ(q.keyboard.ReadKey(), 0x06) << "the keys wait for the next scene, newest first";
    EXPECT_FALSE(q.sound.playback_active());
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(end - start, 1600u) << "five cross-fades of 64 steps of 5 retraces";
  EXPECT_TRUE(others_black) << "only entries 1, 16 and 17 are ever lit";
  ASSERT_FALSE(samples.empty());
  const std::array<uint8_t, 3> white{63, 63, 63};
  int lit_frames = 0;
  for (const auto& s : samples) {
    if (s.retrace <= start || s.retrace > end) continue;
    EXPECT_EQ(s.e17, white) << "pixels of both layers stay white, retrace " << s.retrace;
    EXPECT_EQ(s.e1[0], s.e1[1]);
    EXPECT_EQ(s.e16[0], s.e16[2]);
    lit_frames += s.lit > 0;
    // The first step lights entry 16 while layer H is still empty: nothing shows.
    if (s.retrace <= start + 2) {
      EXPECT_EQ(s.lit, 0) << "retrace " << s.retrace;
    }
  }
  EXPECT_GT(lit_frames, 1400);
  // At the end the palette is black and the screen cleared.
  EXPECT_EQ(samples.back().lit, 0);
}

}  // namespace
}  // namespace quavel::show
