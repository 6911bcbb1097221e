// The WAV writer: the device's bytes as they are, with a header an independent reader takes;
// a resampled file clips what the resampler rings past full scale; a path that cannot be
// written is an error naming it.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/audio_wav.h"
#include "support/machine_fixture.h"

namespace quavel::host {
namespace {

// One span starts at frame 0, so every frame of the chunk is timed from that single moment.
platform::PcmChunk Chunk(platform::PcmFormat f, std::vector<uint8_t> data) {
  platform::PcmChunk c;
  c.format = f;
  c.data = std::move(data);
  c.spans.push_back({0, platform::FrameClock::At(0)});
  return c;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Each layout is written twice, straight and with the background writer, and both runs must leave
// the same file. A rate argument of 0 keeps the device's own rate, so the samples can be compared
// byte for byte.
TEST(WavOut, DeviceBytesAsTheyAreInEveryLayout) {
  testing::TempDir dir;
  struct Case {
    platform::PcmFormat format;
    size_t bytes;  // odd sizes need the pad byte; large pieces go straight to the file
  } cases[] = {{{45891, 1, 1, 8}, 45891},
               {{1193182, 26, 2, 8}, 2 * 1000},
               {{44100, 1, 2, 16}, 4 * 30000},
               {{43478, 1, 1, 8}, 7}};
  for (const Case& c : cases)
    for (bool background : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.bytes << (background ? ", background" : ""));
      std::string path = (dir.path() / "out.wav").string();
      std::vector<uint8_t> data(c.bytes);
      // i * 7 alone repeats every 256 bytes; adding i / 300 shifts the pattern, so a lost or
      // doubled block shows up in the comparison.
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 300);
      {
        WavOut w(path, 0, background);
        // In two pieces of different sizes, split on a frame.
        size_t frame = c.format.FrameBytes(), half = (c.bytes / frame / 3) * frame;
        // 120000 bytes of 4-byte frames are 30000 frames, cut into 40000 and 80000 bytes; the
        // 7-byte case is cut into 2 and 5.
        ASSERT_TRUE(w.Write({Chunk(c.format, {data.begin(), data.begin() + half}),
                             Chunk(c.format, {data.begin() + half, data.end()})}));
        ASSERT_TRUE(w.Close()) << w.error();
        EXPECT_EQ(w.frames(), c.bytes / frame);
      }
      auto file = ReadAll(path);
      // 44 header bytes, the data, and one pad byte after an odd length: 7 bytes make a file of
      // 52.
      ASSERT_EQ(file.size(), 44 + c.bytes + (c.bytes & 1));
      EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 44));
      // libsndfile wants the format field zero when it opens a file for reading.
      SF_INFO info{};
      SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
      ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
      // A WAV header holds a whole rate, so 1193182 / 26 = 45891.6 Hz must read back as 45892.
      EXPECT_EQ(info.samplerate, static_cast<int>(std::lround(c.format.RateHz())));
      EXPECT_EQ(info.channels, c.format.channels);
      // The pad byte must not count as a frame: the 7-byte case has 7 frames, not 8.
      EXPECT_EQ(info.frames, static_cast<sf_count_t>(c.bytes / c.format.FrameBytes()));
      EXPECT_EQ(info.format,
                SF_FORMAT_WAV | (c.format.bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16));
      sf_close(f);
    }
}

TEST(WavOut, ResampledFileClipsInsteadOfWrapping) {
  testing::TempDir dir;
  std::string path = (dir.path() / "r.wav").string();
  // A full-scale square wave: the resampler rings past full scale at every edge.
  std::vector<uint8_t> square(8000);
  // 40 samples high, then 40 low: a 100 Hz square at 8000 Hz.
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 40) % 2 ? 0x00 : 0xFF;
  {
    WavOut w(path, 48000);
    ASSERT_TRUE(w.Write({Chunk({8000, 1, 1, 8}, square)}));
    ASSERT_TRUE(w.Close()) << w.error();
  }
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.samplerate, 48000);
  std::vector<short> s(static_cast<size_t>(info.frames));
  sf_readf_short(f, s.data(), info.frames);
  sf_close(f);
  // One second of input gives about 48000 frames; the lower bound leaves room for what the
  // resampler does at the ends.
  ASSERT_GT(s.size(), 40000u);
  int clipped = 0, jumps = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    clipped += s[i] == 32767 || s[i] == -32768;
    // A wrapped sample would jump by nearly 65536. A true edge is spread over several output
    // samples, as each input step covers six of them, and stays well under 40000.
    if (i && std::abs(s[i] - s[i - 1]) > 40000) ++jumps;
  }
  EXPECT_GT(clipped, 0) << "the ringing reached full scale";
  EXPECT_EQ(jumps, 0) << "no sample wrapped to the other side";
}

// The parent folder does not exist, so the file cannot be created; the failure must show at the
// write and again at the close.
TEST(WavOut, UnwritablePathIsAnErrorNamingIt) {
  testing::TempDir dir;
  std::string path = (dir.path() / "no-such-folder" / "x.wav").string();
  WavOut w(path);
  EXPECT_FALSE(w.Write({Chunk({8000, 1, 1, 8}, std::vector<uint8_t>(100, 0x80))}));
  EXPECT_NE(w.error().find(path), std::string::npos) << w.error();
  EXPECT_FALSE(w.Close());
}

TEST(WavOut, AWriteErrorInTheBackgroundShowsAtTheLatestAtClose) {
  // Linux's /dev/full opens normally but fails every write with "no space left", which gives a
  // write error without filling a disk.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  WavOut w("/dev/full", 0, true);
  // A background write may be accepted before its error is known, so the loop stops at the first
  // refusal, or after 40 chunks of 64 KiB. Either way Close must return false.
  bool all_taken = true;
  for (int i = 0; i < 40 && all_taken; ++i)
    all_taken = w.Write({Chunk({8000, 1, 1, 8}, std::vector<uint8_t>(65536, 0x80))});
  EXPECT_FALSE(w.Close());
  EXPECT_NE(w.error().find("/dev/full"), std::string::npos) << w.error();
}

}  // namespace
}  // namespace quavel::host
