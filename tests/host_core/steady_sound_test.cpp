// The devices' sound as one steady stream at the audio device's rate: the pitch follows the
// emulated clock at any device rate, gaps are silence, and drained in pieces it is the same
// stream as drained at once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host_core/steady_sound.h"

namespace quavel::host {
namespace {

using platform::kPicosPerSecond;
using platform::PcmChunk;
using platform::PcmFormat;
using platform::Time;

// n frames of an 8-bit mono square wave, `half` frames high then `half` low, on a device clock
// of num / den Hz whose first frame falls at `start`.
PcmChunk Square(PcmFormat f, size_t n, size_t half, Time start) {
  PcmChunk c;
  c.format = f;
  for (size_t i = 0; i < n; ++i) {
    uint8_t v = (i / half) % 2 ? 0x40 : 0xC0;
    for (int ch = 0; ch < f.channels; ++ch) c.data.push_back(ch ? 0x80 : v);
  }
  c.spans.push_back({0, platform::FrameClock{start, 0, 1, f.rate_num, f.rate_den}});
  return c;
}

// Zero crossings; a sample at exactly 0 on the way belongs to neither side.
int SignChanges(const std::vector<float>& stereo, int channel) {
  int changes = 0, last = 0;
  for (size_t i = channel; i < stereo.size(); i += 2) {
    int sign = stereo[i] > 0 ? 1 : stereo[i] < 0 ? -1 : 0;
    if (sign != 0 && last != 0 && sign != last) ++changes;
    if (sign != 0) last = sign;
  }
  return changes;
}

TEST(SteadySound, PitchFollowsTheDeviceClockAtEveryRate) {
  // A 250 Hz square at three device rates, one of them fractional as a time constant gives.
  const PcmFormat formats[] = {{8000, 1, 1, 8}, {22050, 1, 1, 8}, {1000000, 23, 1, 8}};
  for (const PcmFormat& f : formats) {
    double hz = f.RateHz();
    size_t half = static_cast<size_t>(std::lround(hz / 500));
    SteadySound s(48000);
    s.Add({Square(f, static_cast<size_t>(hz), half, 0)});
    std::vector<float> out;
    EXPECT_EQ(s.RenderTo(kPicosPerSecond, out), 48000u);
    size_t frames = static_cast<size_t>(hz);
    int edges = static_cast<int>((frames + half - 1) / half) - 1;  // between the square's halves
    EXPECT_EQ(SignChanges(out, 0), edges) << hz;
    EXPECT_EQ(s.device_rate(), hz);
  }
}

TEST(SteadySound, SilenceWhereNoDevicePlayedAndChannelsKeptApart) {
  const PcmFormat stereo{10000, 1, 2, 8};
  SteadySound s(10000);
  // 0.1 s of sound starting at 0.2 s: the left channel square, the right one at rest.
  s.Add({Square(stereo, 1000, 5, kPicosPerSecond / 5)});
  std::vector<float> out;
  s.RenderTo(kPicosPerSecond / 2, out);
  ASSERT_EQ(out.size(), 2u * 5000);
  for (size_t i = 0; i < 2000; ++i) EXPECT_EQ(out[2 * i], 0.0f) << "before the first frame " << i;
  EXPECT_EQ(out[2 * 2000], 0.5f) << "0xC0 at the first frame's moment";
  EXPECT_EQ(out[2 * 2005], -0.5f);
  for (size_t i = 2000; i < 3000; ++i) EXPECT_EQ(out[2 * i + 1], 0.0f) << "right at 0x80";
  for (size_t i = 3001; i < 5000; ++i) EXPECT_EQ(out[2 * i], 0.0f) << "after the device stopped";
}

TEST(SteadySound, SixteenBitSignedWords) {
  PcmChunk c;
  c.format = {44100, 1, 1, 16};
  c.data = {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00};  // +32767, -32768, 0
  c.spans.push_back({0, platform::FrameClock{0, 0, 1, 44100, 1}});
  SteadySound s(44100);
  s.Add({c});
  std::vector<float> out;
  s.RenderTo(platform::ClockEdge(3, 44100), out);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_NEAR(out[0], 1.0f, 1e-4);
  EXPECT_EQ(out[2], -1.0f);
  EXPECT_EQ(out[4], 0.0f);
}

TEST(SteadySound, DrainedInPiecesIsTheSameStream) {
  const PcmFormat f{11025, 1, 1, 8};
  PcmChunk whole = Square(f, 11025, 7, 12345);
  SteadySound once(48000), pieces(48000);
  once.Add({whole});
  std::vector<float> a, b;
  once.RenderTo(kPicosPerSecond, a);
  // The same frames in chunks of 100, each rendered up to just behind its last frame.
  for (size_t first = 0; first < 11025; first += 100) {
    PcmChunk c;
    c.format = f;
    size_t n = std::min<size_t>(100, 11025 - first);
    c.data.assign(whole.data.begin() + static_cast<ptrdiff_t>(first),
                  whole.data.begin() + static_cast<ptrdiff_t>(first + n));
    c.spans.push_back({0, platform::FrameClock{12345, first, 1, 11025, 1}});
    pieces.Add({c});
    pieces.RenderTo(c.time(n - 1) + 1 - SteadySound::kLag, b);
  }
  pieces.RenderTo(kPicosPerSecond, b);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace quavel::host
