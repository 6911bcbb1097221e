// What a listener may change on the way to the speakers and WAV files: the stereo devices'
// separation and a gain, and nothing at all when neither is asked for.
#include "host/listening.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/record.h"

namespace quavel::testing {
namespace {

// Samples are interleaved by channel: raw unsigned bytes (0x80 is silence) for 8 bits, signed
// little-endian words for 16.
platform::PcmChunk Chunk(uint8_t channels, uint8_t bits, const std::vector<int>& samples) {
  platform::PcmChunk c;
  c.format = {22050, 1, channels, bits};
  for (int s : samples) {
    if (bits == 8) {
      c.data.push_back(static_cast<uint8_t>(s));
    } else {
      c.data.resize(c.data.size() + 2);
      platform::StoreLittle<int16_t>(c.data.data() + c.data.size() - 2, static_cast<int16_t>(s));
    }
  }
  // The clock values are not zero, so a mix that reset the chunk's times would be caught.
  c.spans.push_back({0, {1000, 5, 1, 22050, 1}});
  return c;
}

// Also checks that the output is 16-bit, which an active mix gives even for an 8-bit device.
std::vector<int> Samples16(const platform::PcmChunk& c) {
  EXPECT_EQ(c.format.bits, 16);
  std::vector<int> out;
  for (size_t i = 0; i + 1 < c.data.size(); i += 2)
    out.push_back(platform::LoadLittle<int16_t>(c.data.data() + i));
  return out;
}

// With default settings the chunk must stay 8-bit; widening it would already change the bytes.
TEST(ListeningMix, UntouchedPassesTheBytes) {
  host::ListeningMix mix;
  EXPECT_FALSE(mix.active());
  auto in = Chunk(2, 8, {0x00, 0xFF, 0x80, 0x12});
  auto out = mix.Apply({in});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].data, in.data);
  EXPECT_EQ(out[0].format, in.format);
}

TEST(ListeningMix, SeparationAndGain) {
  struct Case {
    const char* what;
    // Percent of the distance between the sides that is kept: 0 gives both the mean, 100 leaves
    // them alone. At 50, sides of 16384 and 0 keep their mean of 8192 and move to 8192 + 4096 and
    // 8192 - 4096.
    int separation;
    // Decibels of amplitude: 20 * log10(2) is a factor of two, so 20000 becomes 40000 and is
    // clipped to 32767.
    double gain_db;
    platform::PcmChunk in;
    std::vector<int> want;
  } cases[] = {
      // 8-bit frames: left 0xC0 (+64 << 8), right 0x80 (0); then full left, full right.
      {"sides equal at 0", 0, 0, Chunk(2, 8, {0xC0, 0x80, 0xFF, 0x00}), {8192, 8192, -128, -128}},
      {"half way at 50", 50, 0, Chunk(2, 8, {0xC0, 0x80}), {12288, 4096}},
      {"16-bit, sides equal",
       0,
       0,
       Chunk(2, 16, {1000, -3000, 32767, 32767}),
       {-1000, -1000, 32767, 32767}},
      {"a mono device has no sides", 0, 0, Chunk(1, 16, {1000, -3000}), {1000, -3000}},
      {"+6.02 dB doubles", 100, 20 * std::log10(2.0), Chunk(1, 16, {1000, -3000}), {2000, -6000}},
      {"and clips at full scale",
       100,
       20 * std::log10(2.0),
       Chunk(2, 16, {20000, -20000}),
       {32767, -32768}},
      {"-6.02 dB halves an 8-bit device",
       100,
       -20 * std::log10(2.0),
       Chunk(1, 8, {0xC0, 0x40}),
       {8192, -8192}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host::ListeningMix mix(c.separation, c.gain_db);
    // Any setting other than the defaults counts as active, even separation 0 on a mono device,
    // where the samples come out unchanged.
    EXPECT_TRUE(mix.active());
    auto out = mix.Apply({c.in});
    ASSERT_EQ(out.size(), 1u);
    // In the first case 0xFF and 0x00 widen to 32512 and -32768, whose mean is the -128 expected
    // on both sides.
    EXPECT_EQ(Samples16(out[0]), c.want);
    EXPECT_EQ(out[0].format.channels, c.in.format.channels);
    EXPECT_EQ(out[0].format.RateHz(), c.in.format.RateHz());
    EXPECT_EQ(out[0].times(), c.in.times()) << "every frame keeps its moment";
  }
}

}  // namespace
}  // namespace quavel::testing
