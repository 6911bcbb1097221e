/*
 * Plays the test tones through a parallel-port DAC for one second and through each card device for
 * three, and counts the frames that come out.
 */
#include <gtest/gtest.h>

#include "sound_rig.h"

namespace quavel::testing {
namespace {

TEST(SoundSmoke, DacPlays) {
  SoundRig rig;
  uint16_t mod = rig.LoadTones();
  rig.Select(sound::kDacLpt1, 7);
  ASSERT_TRUE(rig.out().StartPlayback(mod));
  rig.Run(1.0);
  auto chunks = rig.lpt().TakeOutput();
  size_t n = 0;
  for (auto& c : chunks) n += c.frames();
  // Timer clock 1193182 Hz / divisor 26 = 45891.6 interrupts a second, one frame each; the mixing
  // rate, 45874, is only near it.
  EXPECT_NEAR(static_cast<double>(n), 45891.6, 2);
  EXPECT_TRUE(rig.out().StopPlayback());
}

TEST(SoundSmoke, CardPlays) {
  for (uint16_t d : {0, 1, 5, 6}) {
    SoundRig rig;
    uint16_t mod = rig.LoadTones();
    ASSERT_TRUE(rig.Select(d, 7));
    ASSERT_TRUE(rig.out().StartPlayback(mod));
    rig.Run(3.0);
    auto chunks = rig.card().TakeOutput();
    size_t n = 0;
    for (auto& c : chunks) n += c.frames();
    // Printed for reading only; the checks are selection, start and stop.
    std::printf("device %d: %zu frames in %zu chunks, rate %.1f, blocks %llu\n", d, n,
                chunks.size(), chunks.empty() ? 0.0 : chunks[0].format.RateHz(),
                (unsigned long long)rig.card().blocks_ended());
    EXPECT_TRUE(rig.out().StopPlayback());
  }
}

}  // namespace
}  // namespace quavel::testing
