// Recording a headless run: PNG frames, the frame trace and the sound.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/png.h"
#include "host/recorder.h"
#include "host_core/frame_trace.h"
#include "host_core/headless.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"

namespace quavel::host {
namespace {

using platform::Regs;

// A tiny program: mode 13h, a diagonal in colour 15, ten retraces, a byte a retrace to the
// DAC on LPT1, then DOS 4Ch.
void Program(platform::Machine& m, const platform::EntryRegs&) {
  Regs r;
  r.ax = 0x0013;
  m.Int(0x10, r);
  for (uint16_t i = 0; i < 200; ++i) m.mem().Write8(0xA000, static_cast<uint16_t>(i * 321), 15);
  for (int frame = 0; frame < 10; ++frame) {
    while (m.In(0x3DA) & 8) {
    }
    while (!(m.In(0x3DA) & 8)) {
    }
    m.Out(0x378, static_cast<uint8_t>(0x80 + frame * 8));
  }
  r.ax = 0x4C00;
  m.Int(0x21, r);
}

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Recorder, WritesFramesTraceAndSound) {
  testing::TempDir out;
  std::string traces[2];
  for (auto& trace : traces) {
    RecordOptions rec;
    rec.png_dir = (out.path() / "png").string();
    rec.png_at = {3};
    rec.frame_trace = (out.path() / "frames.txt").string();
    rec.wav = (out.path() / "sound.wav").string();
    Recorder recorder(rec);
    RunOptions opt;
    opt.program = Program;
    std::string error;
    opt.on_start = [&](platform::Machine& m) { ASSERT_TRUE(recorder.Attach(m, &error)) << error; };
    bool finished = false;
    opt.on_end = [&](platform::Machine&) { finished = recorder.Finish(&error); };
    auto result = RunHeadless(opt);
    EXPECT_EQ(result.exit_code, 0);
    ASSERT_TRUE(finished) << error;
    EXPECT_EQ(recorder.frames(), 10u);
    EXPECT_EQ(recorder.pngs(), 1u);
    trace = Slurp(rec.frame_trace);
  }
  EXPECT_EQ(traces[0], traces[1]) << "a run is deterministic";
  EXPECT_NE(traces[0].find("retrace 3 time 0.0"), std::string::npos) << traces[0];
  EXPECT_NE(traces[0].find("size 320x200"), std::string::npos);

  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPng(out.path() / "png" / "frame-000003.png", &pixels, &w, &h));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  EXPECT_EQ(pixels[10 * 320 + 10], 0xFFFFFFu) << "the diagonal, white in the default palette";
  EXPECT_EQ(pixels[10 * 320 + 11], 0u);
  EXPECT_GT(std::filesystem::file_size(out.path() / "sound.wav"), 44u) << "the DAC's bytes";
}

// A DAC played by the timer at 11931 Hz from 1 s to 1.5 s and from 2.5 s to 3 s, silent in
// between and before: the recording keeps the silences, so it lasts the whole 3 s.
void TwoBursts(platform::Machine& m, const platform::EntryRegs&) {
  Regs r;
  r.ax = 0x0013;
  m.Int(0x10, r);
  uint8_t level = 0x80;
  platform::FarPtr bios = m.Vector(0x08);
  platform::FarPtr dac = m.RegisterHandler(0x5000, "dac", [&](Regs&) {
    m.Out(0x378, level ^= 0x40);
    m.Out(0x20, 0x20);
  });
  auto wait_until = [&](double s) {
    while (m.Now() < static_cast<platform::Time>(s * 1e12)) m.Idle();
  };
  for (double start : {1.0, 2.5}) {
    wait_until(start);
    m.SetVector(0x08, dac);
    m.Out(0x43, 0x36);
    m.Out(0x40, 100);  // 1193182 / 100 Hz
    m.Out(0x40, 0);
    wait_until(start + 0.5);
    m.Out(0x43, 0x36);
    m.Out(0x40, 0);
    m.Out(0x40, 0);
    m.SetVector(0x08, bios);
  }
  r.ax = 0x4C00;
  m.Int(0x21, r);
}

TEST(Recorder, SoundKeepsTheSilencesBetweenPlaybacks) {
  testing::TempDir out;
  RecordOptions rec;
  rec.wav = (out.path() / "sound.wav").string();
  Recorder recorder(rec);
  RunOptions opt;
  opt.program = TwoBursts;
  std::string error;
  bool finished = false;
  opt.on_start = [&](platform::Machine& m) { ASSERT_TRUE(recorder.Attach(m, &error)) << error; };
  opt.on_end = [&](platform::Machine&) { finished = recorder.Finish(&error); };
  EXPECT_EQ(RunHeadless(opt).exit_code, 0);
  ASSERT_TRUE(finished) << error;
  // 8-bit mono at the timer's rate: 44 header bytes, then one byte a frame.
  double seconds = static_cast<double>(std::filesystem::file_size(rec.wav) - 44) / 11931.82;
  EXPECT_NEAR(seconds, 3.0, 0.01);
}

TEST(Recorder, FrameCrcSeesEveryChannel) {
  std::vector<uint32_t> a(16, 0x102030), b = a;
  EXPECT_EQ(FrameCrc(a.data(), a.size()), FrameCrc(b.data(), b.size()));
  for (uint32_t bit : {0x000001u, 0x000100u, 0x010000u}) {
    b = a;
    b[7] ^= bit;
    EXPECT_NE(FrameCrc(a.data(), a.size()), FrameCrc(b.data(), b.size())) << bit;
  }
}

// The video's 640x480 picture takes each pixel from the nearest source pixel, every colour
// channel in its place, for the 320x200 graphics modes and the 720x400 text mode alike.
TEST(Recorder, ScalesFramesToTheVideoByNearestPixel) {
  for (auto [w, h] : {std::pair{320, 200}, std::pair{720, 400}}) {
    platform::Frame f;
    f.width = w;
    f.height = h;
    for (int i = 0; i < w * h; ++i)
      f.pixels.push_back(static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFu);
    std::vector<uint8_t> got;
    ScaleForVideo(f, &got);
    ASSERT_EQ(got.size(), size_t{kVideoWidth} * kVideoHeight * 3);
    for (int y = 0; y < kVideoHeight; ++y)
      for (int x = 0; x < kVideoWidth; ++x) {
        uint32_t p = f.At(x * w / kVideoWidth, y * h / kVideoHeight);
        const uint8_t* d = &got[(static_cast<size_t>(y) * kVideoWidth + x) * 3];
        ASSERT_EQ((d[0] << 16) | (d[1] << 8) | d[2], static_cast<int>(p)) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace quavel::host
