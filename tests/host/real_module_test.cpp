// A real module through the whole path on all seven devices, as quavel-play renders it: each
// WAV at the device's rate and channel count, with the song's length and sound in it; the two
// single DACs give the same frames; a Pro card cannot play the 16-bit device.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/play_module.h"
#include "host/song_length.h"
#include "sound/rates.h"
#include "support/machine_fixture.h"

namespace quavel::testing {
namespace {

const char* const kModule = "/usr/share/games/circuslinux/data/music/hiscore.mod";

struct Wav {
  int rate = 0, channels = 0;
  int64_t frames = 0;
  double peak = 0;  // largest distance from silence, 0..1
};

Wav ReadWav(const std::string& path) {
  Wav w;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return w;
  w.rate = info.samplerate;
  w.channels = info.channels;
  w.frames = info.frames;
  std::vector<float> buf(4096 * static_cast<size_t>(info.channels));
  sf_count_t n;
  while ((n = sf_readf_float(f, buf.data(), 4096)) > 0)
    for (sf_count_t i = 0; i < n * info.channels; ++i)
      w.peak = std::max(w.peak, std::fabs(static_cast<double>(buf[i])));
  sf_close(f);
  return w;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(RealModule, AllSevenDevices) {
  if (!std::filesystem::exists(kModule)) GTEST_SKIP() << kModule << " is not installed";
  TempDir dir;
  struct Expect {
    int channels;
    double rate;
  } expect[sound::kDeviceCount] = {{1, 1e6 / 23},       {2, 1e6 / 16 / 2},   {1, 1193182.0 / 26},
                                   {1, 1193182.0 / 26}, {2, 1193182.0 / 26}, {1, 1e6 / 43},
                                   {2, 44100}};
  for (int d = 0; d < sound::kDeviceCount; ++d) {
    SCOPED_TRACE(d);
    host::PlayOptions o;
    o.file = kModule;
    o.device = d;
    o.rate_level = 7;
    char name[16];
    std::snprintf(name, sizeof name, "d%d.wav", d);
    o.wav = (dir.path() / name).string();
    std::snprintf(name, sizeof name, "d%d.raw", d);
    o.frames = (dir.path() / name).string();
    host::PlayResult r = host::PlayModule(o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.song_ended);
    // The song's length as the player counts it, in timer interrupts at this mixing rate.
    host::SongLengthOptions lo;
    lo.device = d;
    lo.rate_level = 7;
    auto len = host::MeasureSongLength(kModule, lo);
    ASSERT_TRUE(len.ends);
    EXPECT_GE(r.frames_delivered, len.samples);
    EXPECT_LE(r.frames_delivered, len.samples + r.mix_rate / 100 + 2) << "stopped within 10 ms";
    EXPECT_EQ(ReadAll(o.frames).size(), r.frames_delivered * sound::FrameBytes(d));
    Wav w = ReadWav(o.wav);
    EXPECT_EQ(w.channels, expect[d].channels);
    EXPECT_EQ(w.rate, static_cast<int>(std::lround(expect[d].rate)));
    // As many frames as the device converted in the song's time.
    double seconds = r.played_seconds;
    EXPECT_NEAR(static_cast<double>(w.frames), seconds * expect[d].rate, expect[d].rate * 0.01);
    EXPECT_GT(w.peak, 0.2) << "the music is in it";
  }
  EXPECT_EQ(ReadAll((dir.path() / "d2.raw").string()), ReadAll((dir.path() / "d3.raw").string()))
      << "DacLpt1 and DacLpt2 give identical frames";
  EXPECT_EQ(ReadAll((dir.path() / "d2.wav").string()), ReadAll((dir.path() / "d3.wav").string()));
}

// A render to files goes in long strides and lets the machine stop at the song's end; with a
// progress line it goes in the 10 ms steps. Both stop at the same step with the same bytes.
TEST(RealModule, LongStridesStopWhereTenMillisecondStepsStop) {
  if (!std::filesystem::exists(kModule)) GTEST_SKIP() << kModule << " is not installed";
  TempDir dir;
  for (int d : {sound::kDacLpt1, sound::kDacStereo, sound::kSbProMono, sound::kSb16Stereo}) {
    SCOPED_TRACE(d);
    host::PlayResult res[2];
    for (int fine = 0; fine < 2; ++fine) {
      host::PlayOptions o;
      o.file = kModule;
      o.device = d;
      o.wav = (dir.path() / (fine ? "s1.wav" : "s0.wav")).string();
      o.frames = (dir.path() / (fine ? "s1.raw" : "s0.raw")).string();
      int steps = 0;
      if (fine) o.progress = [&steps](const host::PlayProgress&) { ++steps; };
      res[fine] = host::PlayModule(o);
      ASSERT_TRUE(res[fine].ok) << res[fine].error;
      if (fine) {
        EXPECT_EQ(steps, static_cast<int>(std::lround(res[fine].played_seconds * 100)));
      }
    }
    EXPECT_TRUE(res[0].song_ended);
    EXPECT_EQ(res[0].played_seconds, res[1].played_seconds);
    EXPECT_EQ(res[0].frames_delivered, res[1].frames_delivered);
    EXPECT_EQ(res[0].device_frames, res[1].device_frames);
    EXPECT_TRUE(ReadAll((dir.path() / "s0.wav").string()) ==
                ReadAll((dir.path() / "s1.wav").string()));
    EXPECT_TRUE(ReadAll((dir.path() / "s0.raw").string()) ==
                ReadAll((dir.path() / "s1.raw").string()));
  }
}

TEST(RealModule, ProCardPlaysTheEightBitDevicesOnly) {
  if (!std::filesystem::exists(kModule)) GTEST_SKIP() << kModule << " is not installed";
  TempDir dir;
  for (int d : {0, 1, 5, 6}) {
    SCOPED_TRACE(d);
    host::PlayOptions o;
    o.file = kModule;
    o.device = d;
    o.card = platform::CardModel::kSbPro;
    o.seconds = 5;
    o.wav = (dir.path() / "pro.wav").string();
    host::PlayResult r = host::PlayModule(o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.card_found);
    if (d == 6) {
      EXPECT_EQ(r.device_frames, 0u) << "the Pro knows no 16-bit commands: silent";
    } else {
      EXPECT_GT(ReadWav(o.wav).peak, 0.2);
    }
  }
}

}  // namespace
}  // namespace quavel::testing
