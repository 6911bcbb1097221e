// Recording a headless run: PNG frames, the frame trace and the sound.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/png.h"
#include "host/recorder.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"

namespace quavel::host {
namespace {

using platform::Regs;

// A tiny program: mode 13h, a diagonal in colour 15, ten retraces, a byte a retrace to the
// DAC on LPT1, then DOS 4Ch.
void Program(platform::Machine& m) {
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

TEST(Recorder, FrameCrcSeesEveryChannel) {
  std::vector<uint32_t> a(16, 0x102030), b = a;
  EXPECT_EQ(FrameCrc(a.data(), a.size()), FrameCrc(b.data(), b.size()));
  for (uint32_t bit : {0x000001u, 0x000100u, 0x010000u}) {
    b = a;
    b[7] ^= bit;
    EXPECT_NE(FrameCrc(a.data(), a.size()), FrameCrc(b.data(), b.size())) << bit;
  }
}

}  // namespace
}  // namespace quavel::host
