// The show in the window, as a listener gets it: a minute of it through SDL's disk audio
// driver (which writes what a sound card would have played to a file) under a virtual X
// display holds no stretch of silence that the headless recorder's WAV of the same keys does
// not hold, and the machine stays within its lead of the sound the device has taken.
//
// The disk driver is asked to take a buffer every 5 ms instead of every 21 ms, so that the
// minute plays in about a quarter of a minute; the lead is scaled to match, so that the host
// has as much time to refill the queue as with a real device at its own pace.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/live.h"
#include "host/recorder.h"
#include "host_core/headless.h"
#include "host_core/key_script.h"
#include "support/machine_fixture.h"
#include "virtual_display.h"

namespace quavel::host {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKeys =
    "1s Enter\n6s 5\n";  // the setup screen's default, then past the intro
constexpr double kShowSeconds = 60;
constexpr int kRate = 48000;
constexpr int kDeviceDelayMs = 5;  // per 1024-frame buffer: 21.3 ms of sound
constexpr double kSpeed = 1024.0 / kRate * 1000 / kDeviceDelayMs;  // about 4 times real time

// The disk driver's file: interleaved stereo floats at 48 kHz.
std::vector<float> ReadRawFloats(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> out;
  float v[512];
  while (in.read(reinterpret_cast<char*>(v), sizeof v) || in.gcount() > 0) {
    out.insert(out.end(), v, v + in.gcount() / static_cast<std::streamsize>(sizeof(float)));
    if (!in) break;
  }
  return out;
}

std::vector<float> ReadWavFloats(const fs::path& path, int* channels) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  std::vector<float> out;
  if (!f) return out;
  out.resize(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(f, out.data(), info.frames);
  sf_close(f);
  *channels = info.channels;
  return out;
}

struct Stretch {
  double at, ms;  // from the first sound
};

// Stretches of at least 1.5 ms with sound before and after in which every channel stays
// within `quiet` of silence, placed from the first clear sound.
std::vector<Stretch> QuietStretches(const std::vector<float>& s, int channels, float quiet) {
  const size_t n = s.size() / static_cast<size_t>(channels);
  auto peak = [&](size_t i) {
    float p = 0;
    for (int c = 0; c < channels; ++c)
      p = std::max(p, std::fabs(s[i * static_cast<size_t>(channels) + static_cast<size_t>(c)]));
    return p;
  };
  size_t first = 0;
  while (first < n && peak(first) < 0.01f) ++first;
  std::vector<Stretch> out;
  for (size_t i = first; i < n;) {
    if (peak(i) > quiet) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && peak(j) <= quiet) ++j;
    double ms = static_cast<double>(j - i) * 1000 / kRate;
    if (j < n && ms >= 1.5)
      out.push_back({(static_cast<double>(i) - static_cast<double>(first)) / kRate, ms});
    i = j;
  }
  return out;
}

TEST(LiveSound, AMinuteThroughTheDiskDriverHasNoGapTheRecordingLacks) {
  if (!quavel::testing::VirtualDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  quavel::testing::VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  quavel::testing::TempDir dir;
  const fs::path live_raw = dir.path() / "live.raw", recorded = dir.path() / "recorded.wav";
  setenv("DISPLAY", display.name().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", live_raw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", std::to_string(kDeviceDelayMs).c_str(), 1);

  std::string error;
  auto keys = ParseKeyScript(kKeys, &error);
  ASSERT_TRUE(keys) << error;
  LiveOptions live;
  live.machine.data_dir = QUAVEL_DATA_DIR;
  live.window.scale = 1;
  live.keys = *keys;
  live.seconds = kShowSeconds;
  // A tenth of a second of the host's time to refill the queue in, as on a loaded machine.
  live.lead_seconds = 0.1 * kSpeed;
  LiveResult res = RunInWindow(live);
  ASSERT_TRUE(res.error.empty()) << res.error;
  ASSERT_TRUE(res.warning.empty()) << res.warning;
  EXPECT_TRUE(res.timed_out);
  EXPECT_NEAR(res.show_seconds, kShowSeconds, 0.1);
  // Paced from the queue: never further ahead than the lead and one step of the machine.
  const auto lead = static_cast<platform::Time>(live.lead_seconds * 1e12);
  const platform::Time step = platform::kPicosPerSecond / 50;
  EXPECT_LE(res.max_latency, lead + step);
  EXPECT_LE(res.latency, lead + step);
  EXPECT_GE(res.latency, lead / 2) << "the queue was still full at the end";

  RecordOptions rec;
  rec.wav = recorded.string();
  rec.wav_rate = kRate;
  Recorder recorder(rec);
  RunOptions headless;
  headless.machine.data_dir = QUAVEL_DATA_DIR;
  headless.keys = *keys;
  headless.time_limit = static_cast<platform::Time>(kShowSeconds * 1e12);
  headless.on_start = [&](platform::Machine& m) { ASSERT_TRUE(recorder.Attach(m, &error)); };
  headless.on_end = [&](platform::Machine&) { ASSERT_TRUE(recorder.Finish(&error)) << error; };
  RunHeadless(headless);

  if (const char* keep = std::getenv("QUAVEL_KEEP_SOUND")) {
    fs::copy_file(live_raw, fs::path(keep) / "live.raw", fs::copy_options::overwrite_existing);
    fs::copy_file(recorded, fs::path(keep) / "recorded.wav", fs::copy_options::overwrite_existing);
  }
  std::vector<float> heard = ReadRawFloats(live_raw);
  int channels = 0;
  std::vector<float> wanted = ReadWavFloats(recorded, &channels);
  ASSERT_GT(channels, 0);
  ASSERT_GT(heard.size(), static_cast<size_t>(2 * kRate * (kShowSeconds - 5)));
  // A queue that ran dry leaves exact silence (the device plays zeros); the recording was
  // rounded to 16 bits, so there a couple of steps from zero count as quiet.
  std::vector<Stretch> gaps = QuietStretches(heard, 2, 0.0f),
                       recorded_quiet = QuietStretches(wanted, channels, 2.0f / 32767);
  // In order, each gap of the live sound is a quiet stretch of the recording, about where it
  // is (the live sound may run late by what a busy host cost it where there was no sound)
  // and no longer.
  size_t r = 0;
  for (const Stretch& g : gaps) {
    while (r < recorded_quiet.size() && recorded_quiet[r].at < g.at - 1.0) ++r;
    bool matched = r < recorded_quiet.size() && recorded_quiet[r].at <= g.at + 0.05 &&
                   g.ms <= recorded_quiet[r].ms + 1.0;
    EXPECT_TRUE(matched) << "a gap of " << g.ms << " ms at " << g.at
                         << " s after the first sound that the recording does not have";
    if (matched) ++r;
  }
  std::printf(
      "live: %zu gaps, recording: %zu quiet stretches; %.1f s of show, lead %.0f ms, "
      "%.1f ms ahead at the end, %.1f ms at most, the queue ran dry %llu times\n",
      gaps.size(), recorded_quiet.size(), res.show_seconds, live.lead_seconds * 1000,
      static_cast<double>(res.latency) / 1e9, static_cast<double>(res.max_latency) / 1e9,
      static_cast<unsigned long long>(res.dry_queue));
}

}  // namespace
}  // namespace quavel::host
