// quavel-play's options by what they change in what it writes: the device's channels and rate
// in the WAV, the rate level's mixing rate, the played length, the WAV's own rate, the card
// that is (or is not) in the machine, the raw frames; and a module it refuses ending every
// mode with a non-zero code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/rates.h"
#include "support/machine_fixture.h"
#include "support/mod_writer.h"
#include "tools/run_tool.h"

namespace quavel::testing {
namespace {

struct Wav {
  int channels = 0, bits = 0;
  uint32_t rate = 0;
  std::string data;  // the samples' bytes
  size_t frames() const { return channels && bits ? data.size() / (channels * bits / 8) : 0; }
};

uint32_t Le(const std::string& s, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// The format chunk and the data chunk of a PCM WAV file.
Wav ReadWav(const std::string& s) {
  Wav w;
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return w;
  for (size_t at = 12; at + 8 <= s.size();) {
    const std::string id = s.substr(at, 4);
    const uint32_t size = Le(s, at + 4, 4);
    if (id == "fmt ") {
      w.channels = static_cast<int>(Le(s, at + 10, 2));
      w.rate = Le(s, at + 12, 4);
      w.bits = static_cast<int>(Le(s, at + 22, 2));
    } else if (id == "data") {
      w.data = s.substr(at + 8, size);
    }
    at += 8 + size + (size & 1);
  }
  return w;
}

// The stderr line's figure after `key` (e.g. "mixing rate "), or -1.
double After(const std::string& text, const std::string& key) {
  size_t at = text.find(key);
  return at == std::string::npos ? -1 : std::strtod(text.c_str() + at + key.size(), nullptr);
}

// Two voices of a looping square wave, one pattern of 64 rows at speed 6: about 7.7 s.
class PlayOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ModSample square;
    square.length_words = 32;
    square.loop_length = 32;
    square.data.assign(64, 0);
    for (int i = 0; i < 32; ++i) square.data[static_cast<size_t>(i)] = 0x60;
    square.data.resize(64, 0xA0);
    ModWriter w;
    w.Sample(1, square).Orders({0});
    w.Cell(0, 0, 1, {428, 1}).Cell(0, 0, 2, {214, 1});
    dir_.Write("song.mod", w.Bytes());
    song_ = (dir_.path() / "song.mod").string();
  }
  ToolRun Play(std::vector<std::string> args) {
    args.insert(args.begin(), {BuiltTool("quavel-play").string(), song_});
    return RunTool(args);
  }
  std::string Out(const std::string& name) const { return (dir_.path() / name).string(); }

  TempDir dir_;
  std::string song_;
};

TEST_F(PlayOptions, EachDeviceWritesItsChannelsAtItsMixingRate) {
  for (int d = 0; d < sound::kDeviceCount; ++d) {
    SCOPED_TRACE(sound::kDeviceNames[d]);
    const std::string wav = Out(std::to_string(d).append(".wav"));
    auto run = Play({"--device", std::to_string(d), "--seconds", "1", "--wav", wav});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const double mix = After(run.err, "mixing rate ");
    const Wav w = ReadWav(Slurp(wav));
    const bool stereo = sound::IsStereoDevice(static_cast<uint16_t>(d));
    EXPECT_EQ(w.channels, stereo ? 2 : 1);
    EXPECT_EQ(w.bits, d == sound::kSb16Stereo ? 16 : 8);
    // The device plays at its divisor's rate, within a hertz or two of the mixing rate.
    EXPECT_NEAR(w.rate, mix, mix * 0.01) << run.err;
    EXPECT_NEAR(static_cast<double>(w.frames()), w.rate, w.rate * 0.02) << "one second of it";
    // The two voices on a stereo device are the two sides: not the same samples twice.
    if (stereo) {
      const size_t bytes = static_cast<size_t>(w.bits / 8);
      size_t differ = 0;
      for (size_t f = 0; f + 1 < w.frames(); ++f)
        differ += w.data.compare(f * 2 * bytes, bytes, w.data, f * 2 * bytes + bytes, bytes) != 0;
      EXPECT_GT(differ, w.frames() / 4) << "left and right";
    }
  }
}

TEST_F(PlayOptions, RateLevelSecondsAndWavRateChangeWhatTheyName) {
  // The rate level: a lower level mixes at a lower rate, and says so in both modes.
  auto low = Play({"--rate-level", "2", "--seconds", "1", "--wav", Out("low.wav")});
  auto high = Play({"--rate-level", "7", "--seconds", "1", "--wav", Out("high.wav")});
  ASSERT_EQ(low.exit_code, 0) << low.err;
  ASSERT_EQ(high.exit_code, 0) << high.err;
  const double low_rate = After(low.err, "mixing rate "),
               high_rate = After(high.err, "mixing rate ");
  EXPECT_LT(low_rate, high_rate * 0.8);
  EXPECT_NEAR(ReadWav(Slurp(Out("low.wav"))).rate, low_rate, low_rate * 0.01);
  auto len = Play({"--length", "--rate-level", "2"});
  ASSERT_EQ(len.exit_code, 0) << len.err;
  EXPECT_EQ(After(len.out, "mixing rate "), low_rate) << len.out;

  // --seconds: that much sound; --wav-rate: the WAV resampled to it, the same length.
  auto two = Play({"--seconds", "2.5", "--wav", Out("two.wav"), "--wav-rate", "22050"});
  ASSERT_EQ(two.exit_code, 0) << two.err;
  const Wav w = ReadWav(Slurp(Out("two.wav")));
  EXPECT_EQ(w.rate, 22050u);
  EXPECT_NEAR(static_cast<double>(w.frames()), 2.5 * 22050, 22050 * 0.02);
  EXPECT_NEAR(After(two.err, "played "), 2.5, 0.05) << two.err;

  // --until-end with a longer --seconds stops where the song ends (one pattern: 64 rows of
  // 6 ticks at 50 Hz, 7.68 s); --seconds alone plays on past it.
  auto ends = Play({"--seconds", "20", "--until-end", "--frames", Out("end.raw")});
  ASSERT_EQ(ends.exit_code, 0) << ends.err;
  EXPECT_NEAR(After(ends.err, "played "), 7.68, 0.1) << ends.err;
  EXPECT_NE(ends.err.find("(song ended)"), std::string::npos) << ends.err;
  auto on = Play({"--seconds", "9", "--frames", Out("on.raw")});
  ASSERT_EQ(on.exit_code, 0) << on.err;
  EXPECT_NEAR(After(on.err, "played "), 9, 0.05) << on.err;
  // --frames: every delivered frame, one byte each on the mono card device.
  const std::string summary = on.err.substr(0, on.err.find(" frames delivered"));
  EXPECT_EQ(Slurp(Out("on.raw")).size(), std::stoul(summary.substr(summary.rfind(' ') + 1)))
      << on.err;
}

TEST_F(PlayOptions, CardNoneSilencesTheCardDevicesAndNotTheDacs) {
  struct Case {
    int device;
    const char* card;
    bool silent;
  } cases[] = {{sound::kSbProMono, "none", true},
               {sound::kSb16Stereo, "none", true},
               {sound::kDacLpt1, "none", false},
               {sound::kSbProMono, "sb16", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << sound::kDeviceNames[c.device] << " with --card " << c.card);
    const std::string wav = Out("card.wav");
    auto run = Play(
        {"--device", std::to_string(c.device), "--card", c.card, "--seconds", "1", "--wav", wav});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err.find("no card found: silent") != std::string::npos, c.silent) << run.err;
    const Wav w = ReadWav(Slurp(wav));
    size_t moving = 0;
    for (size_t i = 1; i < w.data.size(); ++i) moving += w.data[i] != w.data[i - 1];
    if (c.silent)
      EXPECT_EQ(moving, 0u) << "nothing but the resting level, if anything";
    else
      EXPECT_GT(moving, 100u) << "the square waves' edges";
  }
  auto bad = Play({"--card", "sb32", "--seconds", "1", "--wav", Out("x.wav")});
  EXPECT_NE(bad.exit_code, 0);
  EXPECT_NE(bad.err.find("sb32"), std::string::npos) << bad.err;
}

TEST(PlayRefuses, AModuleItCannotPlayEndsEveryModeWithANonZeroCode) {
  TempDir dir;
  dir.Write("short.mod", std::string("not a module"));
  const std::string file = (dir.path() / "short.mod").string();
  const std::vector<std::vector<std::string>> modes = {
      {"--length"}, {"--wav", (dir.path() / "x.wav").string()}, {"--bench"}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode[0]);
    std::vector<std::string> args = {BuiltTool("quavel-play").string(), file};
    args.insert(args.end(), mode.begin(), mode.end());
    auto run = RunTool(args);
    EXPECT_NE(run.exit_code, 0) << run.err;
    EXPECT_NE(run.exit_code, -1) << "it exits, it does not crash";
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_NE(run.err.find(file), std::string::npos) << "naming the file: " << run.err;
  }
}

}  // namespace
}  // namespace quavel::testing
