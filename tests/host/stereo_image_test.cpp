// One stereo image on every stereo device: a voice playing alone comes out of the same
// speaker of the WAV on the Pro card, the DAC pair and the 16-bit card (voices 1 and 4 on
// the right, 2 and 3 on the left), and the other speaker stays silent.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>

#include "host/play_module.h"
#include "sound/rates.h"
#include "support/machine_fixture.h"
#include "support/mod_writer.h"

namespace quavel::testing {
namespace {

// Energy of each channel of a stereo WAV, as distance from silence.
struct Sides {
  int channels = 0;
  double left = 0, right = 0;
};

Sides ReadSides(const std::string& path) {
  Sides s;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return s;
  s.channels = info.channels;
  if (info.channels == 2) {
    std::vector<double> buf(2 * 4096);
    sf_count_t n;
    while ((n = sf_readf_double(f, buf.data(), 4096)) > 0)
      for (sf_count_t i = 0; i < n; ++i) {
        s.left += buf[2 * i] * buf[2 * i];
        s.right += buf[2 * i + 1] * buf[2 * i + 1];
      }
  }
  sf_close(f);
  return s;
}

// A looped square wave played by one voice at row 0, the other three voices empty.
std::vector<uint8_t> OneVoiceModule(int voice) {
  ModSample square;
  square.length_words = 16;
  square.loop_start = 0;
  square.loop_length = 16;
  for (int i = 0; i < 32; ++i) square.data.push_back(i < 16 ? 0x60 : 0xA0);
  return ModWriter().Sample(1, square).Orders({0}).Cell(0, 0, voice, {428, 1, 0, 0}).Bytes();
}

TEST(StereoImage, EachVoiceIsOnTheSameSideOnAllThreeStereoDevices) {
  TempDir dir;
  const bool right_side[5] = {false, true, false, false, true};  // by voice 1..4
  for (int voice = 1; voice <= 4; ++voice) {
    dir.Write("one.mod", OneVoiceModule(voice));
    for (int device : {sound::kSbProStereo, sound::kDacStereo, sound::kSb16Stereo}) {
      SCOPED_TRACE("voice " + std::to_string(voice) + " on device " + std::to_string(device));
      host::PlayOptions o;
      o.file = dir.path() / "one.mod";
      o.device = device;
      o.rate_level = 3;
      o.seconds = 0.3;
      o.wav = (dir.path() / "out.wav").string();
      host::PlayResult res = host::PlayModule(o);
      ASSERT_TRUE(res.ok) << res.error;
      Sides s = ReadSides(o.wav);
      ASSERT_EQ(s.channels, 2);
      double heard = right_side[voice] ? s.right : s.left;
      double other = right_side[voice] ? s.left : s.right;
      EXPECT_GT(heard, 100.0) << "the voice plays on its side";
      EXPECT_EQ(other, 0.0) << "the other side stays at silence";
    }
  }
}

}  // namespace
}  // namespace quavel::testing
