// The finale waits for its module's end: it lasts as long as the song-length measure (the
// tools' own player run, host/song_length.h) says the module lasts at the same rate. The
// scene's other tests are in tests/show; this one needs the host's measure.
#include <gtest/gtest.h>

#include <array>

#include "host/song_length.h"
#include "platform/video.h"
#include "show/scene_rig.h"
#include "support/mod_writer.h"

namespace quavel::show {
namespace {

using testing::ShowRig;

// The finale run from the panned wide screen it follows in the show: its virtual seconds.
double RunFinale(ShowRig& rig, Quavel& q) {
  testing::SelectDefaultOutput(q);
  q.gfx.SetUnchainedWideMode();
  const platform::Time start = rig.m().Now();
  q.script.finale.Run();
  return static_cast<double>(rig.m().Now() - start) / platform::kPicosPerSecond;
}

TEST(Finale, LastsAsLongAsItsModule) {
  host::SongLengthOptions opt;
  opt.device = 0;
  opt.rate_level = 0;
  opt.cut_at_loop_end = false;
  auto song = host::MeasureSongLength(testing::DataDir() + "/quavel.015", opt);
  ASSERT_TRUE(song.loaded) << song.error;
  ASSERT_TRUE(song.ends);
  // Keys are not read in the finale: they wait for the credits.
  ShowRig rig("3s Escape\n", 200);
  double seconds = 0;
  bool black = true;
  int code = rig.Run([&](Quavel& q) {
    seconds = RunFinale(rig, q);
    auto& vga = rig.m().vga();
    EXPECT_EQ(vga.mode(), 0x13);
    EXPECT_TRUE(vga.sequencer(4) & 0x08) << "chained again: the wide screen has ended";
    for (int e = 0; e < 256; ++e) black &= vga.dac(e) == std::array<uint8_t, 3>{0, 0, 0};
    EXPECT_FALSE(q.sound.playback_active());
    EXPECT_EQ(q.keyboard.ReadKey(), 0x01);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(black);
  // The module plays from before the 80 rotation frames to its end. The timer's whole-number
  // divisor runs the mixer a little faster than the nominal rate (10027 Hz for 10000).
  EXPECT_NEAR(seconds, song.seconds, song.seconds * 0.005);
  EXPECT_GT(seconds, 40.0);
}

TEST(Finale, AModuleThatJumpsBackEndsAtTheLongestTheFinaleLasts) {
  // quavel.015 with a B00 in its first pattern: the song never ends; the finale ends by the
  // song's own clock after kLongestSeconds, and the credits' Escape waits for it.
  quavel::testing::ModSample tone;
  tone.length_words = 500;
  tone.loop_length = 500;
  quavel::testing::ModWriter w;
  w.Sample(1, tone).Orders({0});
  w.Cell(0, 0, 1, {428, 1}).Cell(0, 63, 1, quavel::testing::ModCell{0, 0, 0xB, 0});
  testing::DataFolder data;
  data.Replace("quavel.015", w.Bytes());
  ShowRig rig("3s Escape\n", 600, data.path());
  double seconds = 0;
  int code = rig.Run([&](Quavel& q) {
    seconds = RunFinale(rig, q);
    EXPECT_FALSE(q.sound.playback_active());
  });
  EXPECT_EQ(code, 0) << "ended by the program, not by the rig's time limit";
  EXPECT_NEAR(seconds, Finale::kLongestSeconds, Finale::kLongestSeconds * 0.005);
}

}  // namespace
}  // namespace quavel::show
