// The stereo cards' own left and right as a listener hears them: four voices each holding a
// different level, so that the two pair sums differ and a frame's halves cannot be mistaken
// for each other; read from what the card plays, not from the program's frame buffer.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "sound_rig.h"

namespace quavel::testing {
namespace {

TEST(CardSides, VoicesTwoAndThreeLeftOneAndFourRight) {
  // Voice levels +48, -32, -64, +16 at volume 64 give the voice values 128 + level: sum A
  // (voices 1 + 4) = 176 + 144 = 320, sum B (voices 2 + 3) = 96 + 64 = 160.
  const uint8_t levels[4] = {0x30, 0xE0, 0xC0, 0x10};
  struct Case {
    uint16_t device;
    std::vector<uint8_t> frame;  // the card's left, then its right
  } cases[] = {
      // B / 2 = 80 left, A / 2 = 160 right.
      {sound::kSbProStereo, {80, 160}},
      // B x 128 - 32768 = -12288 left, A x 128 - 32768 = 8192 right, low bytes first.
      {sound::kSb16Stereo, {0x00, 0xD0, 0x00, 0x20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    SoundRig rig;
    ModWriter w;
    for (int v = 1; v <= 4; ++v) {
      ModSample s;
      s.length_words = 500;
      s.loop_length = 500;
      s.fill = levels[v - 1];
      w.Sample(v, s);
      w.Cell(0, 0, v, {428, static_cast<uint8_t>(v)});
    }
    w.Orders({0});
    uint16_t mod = rig.Load(w);
    ASSERT_TRUE(rig.Select(c.device, 7));
    ASSERT_TRUE(rig.out().StartPlayback(mod));
    rig.Run(0.5);
    auto chunks = rig.card().TakeOutput();
    rig.out().StopPlayback();
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks[0].format.channels, 2);
    ASSERT_EQ(chunks[0].format.FrameBytes(), c.frame.size());
    // Frames by what they hold (their bytes packed, the first lowest): the notes start on
    // the first row, after 6 ticks of silence.
    auto pack = [](const uint8_t* b, size_t n) {
      uint32_t v = 0;
      for (size_t k = 0; k < n; ++k) v |= static_cast<uint32_t>(b[k]) << (8 * k);
      return v;
    };
    const size_t n = c.frame.size();
    std::map<uint32_t, size_t> seen;
    size_t frames = 0;
    for (const auto& chunk : chunks)
      for (size_t i = 0; i + n <= chunk.data.size(); i += n, ++frames)
        ++seen[pack(chunk.data.data() + i, n)];
    const uint32_t voices = pack(c.frame.data(), n), silence = n == 2 ? 0x8080u : 0u;
    EXPECT_GT(seen[voices], frames / 2) << "most of the half second plays the four voices";
    EXPECT_EQ(seen[voices] + seen[silence], frames) << "no other frame, no side swapped";
  }
}

}  // namespace
}  // namespace quavel::testing
