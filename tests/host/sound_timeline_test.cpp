// Sound without breaks in time: silence in the next chunk's format before a chunk that
// starts after the sound had got to, none for a chunk that follows on, and silence in whole
// frames up to a moment, in the format last heard.
#include <gtest/gtest.h>

#include "host/sound_timeline.h"

namespace quavel::host {
namespace {

constexpr platform::Time kMs = platform::kPicosPerSecond / 1000;

platform::PcmChunk Tone(platform::PcmFormat f, platform::Time at, size_t frames) {
  platform::PcmChunk c;
  c.format = f;
  c.data.assign(frames * f.FrameBytes(), 0x11);
  c.spans.push_back({0, {at, 0, 1, f.rate_num, f.rate_den}});
  return c;
}

TEST(SoundTimeline, FillsWhatTheDevicesLeftOut) {
  SoundTimeline t;
  const platform::PcmFormat mono{10000, 1, 1, 8}, wide{44100, 1, 2, 16};
  // 100 ms of silence before the first sound, at its rate; none before the next, which
  // follows on; 50 ms before a chunk after a pause.
  auto out = t.Fill({Tone(mono, 100 * kMs, 100), Tone(mono, 110 * kMs, 100)});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].frames(), 1000u);
  EXPECT_EQ(out[0].data[0], 0x80);
  EXPECT_EQ(out[1].frames(), 100u);
  EXPECT_EQ(out[2].frames(), 100u);
  EXPECT_EQ(t.until(), 120 * kMs);
  out = t.Fill({Tone(wide, 170 * kMs, 441)});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].format, wide);
  EXPECT_EQ(out[0].frames(), 2205u);
  EXPECT_EQ(out[0].data, std::vector<uint8_t>(2205 * 4, 0x00)) << "16-bit silence is 0";
  // Silence up to a moment: in the last format, whole frames, only when enough is missing.
  EXPECT_TRUE(t.SilenceUntil(t.until() + 5 * kMs, 10 * kMs).empty());
  const platform::Time from = t.until();
  out = t.SilenceUntil(from + 20 * kMs + kMs / 2, 10 * kMs);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].format, wide);
  EXPECT_EQ(out[0].frames(), 904u);  // 20.5 ms at 44100 Hz
  EXPECT_NEAR(static_cast<double>(t.until() - from), 904e12 / 44100, 1);
}

TEST(SoundTimeline, SilenceBeforeAnySoundIsAtTheSpeakersRate) {
  SoundTimeline t;
  auto out = t.SilenceUntil(10 * kMs, kMs);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].format.RateHz(), 48000.0);
  EXPECT_EQ(out[0].frames(), 480u);
  EXPECT_EQ(t.until(), 10 * kMs);
}

}  // namespace
}  // namespace quavel::host
