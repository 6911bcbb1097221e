// What the recorder writes, by content rather than by size: a PNG frame's colours read back
// with libpng's own reader, and the silence it fills between one playback and the next in
// the card's own format (a listener hears no step at a start or a stop).
#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>

#include <vector>

#include "host/recorder.h"
#include "host_core/headless.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"

namespace quavel::host {
namespace {

using platform::Machine;
using platform::Regs;

// Runs `program` with a recorder of `rec` attached, to its end.
void Record(const RecordOptions& rec, std::function<void(Machine&)> program) {
  Recorder recorder(rec);
  RunOptions opt;
  opt.program = [&](Machine& m, const platform::EntryRegs&) { program(m); };
  std::string error;
  bool finished = false;
  opt.on_start = [&](Machine& m) { ASSERT_TRUE(recorder.Attach(m, &error)) << error; };
  opt.on_end = [&](Machine&) { finished = recorder.Finish(&error); };
  EXPECT_EQ(RunHeadless(opt).exit_code, 0);
  EXPECT_TRUE(finished) << error;
}

void Exit(Machine& m) {
  Regs r;
  r.ax = 0x4C00;
  m.Int(0x21, r);
}

void WaitRetraces(Machine& m, int n) {
  for (int i = 0; i < n; ++i) {
    while (m.In(0x3DA) & 8) {
    }
    while (!(m.In(0x3DA) & 8)) {
    }
  }
}

TEST(RecorderContents, PngFrameHasTheDacColourInEachChannel) {
  testing::TempDir out;
  RecordOptions rec;
  rec.png_dir = out.path().string();
  rec.png_at = {2};
  // DAC entry 1 set to red 63, green 32, blue 8 (6-bit), the whole screen in colour 1.
  Record(rec, [](Machine& m) {
    Regs r;
    r.ax = 0x0013;
    m.Int(0x10, r);
    m.Out(0x3C8, 1);
    for (uint8_t v : {63, 32, 8}) m.Out(0x3C9, v);
    for (uint16_t i = 0; i < 64000; ++i) m.mem().Write8(0xA000, i, 1);
    WaitRetraces(m, 4);
    Exit(m);
  });
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  auto file = out.path() / "frame-000002.png";
  ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str())) << image.message;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  ASSERT_EQ(rgb.size(), 320u * 200u * 3u);
  // 6 bits to 8 as the DAC's output stage spreads them: v << 2 | v >> 4.
  const uint8_t want[3] = {255, 130, 32};
  int wrong = 0;
  for (size_t i = 0; i < rgb.size(); ++i) wrong += rgb[i] != want[i % 3];
  EXPECT_EQ(wrong, 0) << "first pixel " << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
}

// The card plays a block of a repeated DMA frame at 0.5 s and another at 1.5 s, 0.25 s
// each, and is silent before, between and after.
struct Burst {
  const char* what;
  bool sixteen;
  std::vector<uint8_t> frame;  // the DMA frame the card repeats
  std::vector<short> heard;    // that frame as the WAV's 16-bit samples
  int rate;
};

void PlayTwoBlocks(Machine& m, const Burst& b) {
  constexpr uint32_t kFrame = 0x12340;
  auto dsp = [&](std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) {
      while (m.In(0x22C) & 0x80) {
      }
      m.Out(0x22C, v);
    }
  };
  auto wait_until = [&](double s) {
    while (m.Now() < static_cast<platform::Time>(s * 1e12)) m.Idle();
  };
  m.Out(0x21, m.In(0x21) | 0x20);  // IRQ 5 masked: the test reads the card's status instead
  m.Out(0x226, 1);
  m.Out(0x226, 0);
  for (size_t i = 0; i < b.frame.size(); ++i)
    m.mem().WritePhys(kFrame + static_cast<uint32_t>(i), b.frame[i]);
  for (double start : {0.5, 1.5}) {
    wait_until(start);
    // The DMA channel goes round the frame, auto-initialised; the DSP plays one block.
    const bool w = b.sixteen;
    const uint16_t mask = w ? 0xD4 : 0x0A, flip = w ? 0xD8 : 0x0C, mode = w ? 0xD6 : 0x0B;
    const uint16_t addr = w ? 0xC4 : 0x02, count = w ? 0xC6 : 0x03, page = w ? 0x8B : 0x83;
    const uint32_t a = w ? (kFrame & 0xFFFF) >> 1 | (kFrame & 0x10000) >> 1 : kFrame & 0xFFFF;
    const auto transfers = static_cast<uint16_t>((w ? b.frame.size() / 2 : b.frame.size()) - 1);
    m.Out(mask, 0x05);
    m.Out(flip, 0);
    m.Out(mode, 0x59);
    m.Out(addr, a & 0xFF);
    m.Out(addr, (a >> 8) & 0xFF);
    m.Out(page, static_cast<uint8_t>((kFrame >> 16) & (w ? 0xFE : 0xFF)));
    m.Out(count, transfers & 0xFF);
    m.Out(count, transfers >> 8);
    m.Out(mask, 0x01);
    const int frames = b.rate / 4;
    if (b.sixteen) {
      const auto words = static_cast<uint16_t>(frames * 2 - 1);
      dsp({0x41, static_cast<uint8_t>(b.rate >> 8), static_cast<uint8_t>(b.rate), 0xB0, 0x30,
           static_cast<uint8_t>(words), static_cast<uint8_t>(words >> 8)});
    } else {
      const auto bytes = static_cast<uint16_t>(frames - 1);
      dsp({0xD1, 0x40, static_cast<uint8_t>(256 - 1000000 / b.rate), 0x14,
           static_cast<uint8_t>(bytes), static_cast<uint8_t>(bytes >> 8)});
    }
    wait_until(start + 0.3);
    m.In(b.sixteen ? 0x22F : 0x22E);  // acknowledge the block's end
  }
  wait_until(2.0);
  Exit(m);
}

TEST(RecorderContents, SilenceBetweenPlaybacksIsTheFormatsOwnSilence) {
  const Burst cases[] = {
      // Unsigned 8-bit mono: 0x80 is silence, 0xC0 and 0x40 a quarter scale up and down.
      {"8-bit mono", false, {0xC0, 0x40}, {0x4000, -0x4000}, 10000},
      // Signed 16-bit stereo, left then right: 0 is silence.
      {"16-bit stereo", true, {0x34, 0x12, 0xCC, 0xED}, {0x1234, -0x1234}, 20000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir out;
    RecordOptions rec;
    rec.wav = (out.path() / "sound.wav").string();
    Record(rec, [&](Machine& m) { PlayTwoBlocks(m, c); });

    SF_INFO info{};
    SNDFILE* f = sf_open(rec.wav.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples(static_cast<size_t>(info.frames * info.channels));
    sf_read_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    ASSERT_EQ(info.channels, c.sixteen ? 2 : 1);
    ASSERT_EQ(info.samplerate, c.rate);
    // Runs of frames: silent ones (every sample 0) and playing ones (the block's frame, in
    // its order); any other frame is a fault and is counted.
    const size_t ch = static_cast<size_t>(info.channels), n = samples.size() / ch;
    std::vector<std::pair<bool, size_t>> runs;  // (playing, frames)
    size_t odd = 0, phase = 0;
    for (size_t i = 0; i < n; ++i) {
      const short* s = &samples[i * ch];
      bool silent = true;
      for (size_t k = 0; k < ch; ++k) silent = silent && s[k] == 0;
      if (!silent) {
        // Mono plays the frame's two bytes in turn; stereo one frame of left and right.
        bool match = ch == 2 ? s[0] == c.heard[0] && s[1] == c.heard[1] : s[0] == c.heard[phase];
        odd += match ? 0 : 1;
        phase = (phase + 1) % c.heard.size();
      } else {
        phase = 0;
      }
      if (runs.empty() || runs.back().first == silent) runs.push_back({!silent, 0});
      ++runs.back().second;
    }
    EXPECT_EQ(odd, 0u) << "frames neither silent nor the block's";
    ASSERT_GE(runs.size(), 4u);
    const auto rate = static_cast<double>(c.rate);
    // (playing, seconds, within): the first start comes a little after 0.5 s, once the
    // program's idle wait has seen the time and the DSP has taken its commands.
    const struct {
      bool playing;
      double seconds, within;
    } want[] = {
        {false, 0.52, 0.02}, {true, 0.25, 0.002}, {false, 0.75, 0.002}, {true, 0.25, 0.002}};
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(runs[i].first, want[i].playing);
      EXPECT_NEAR(static_cast<double>(runs[i].second) / rate, want[i].seconds, want[i].within);
    }
    for (size_t i = 4; i < runs.size(); ++i) EXPECT_FALSE(runs[i].first) << "silent after";
  }
}

}  // namespace
}  // namespace quavel::host
