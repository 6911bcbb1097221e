// The frame trace: every field of a line on a small program of its own, then a whole recorded
// show whose lines are checked against values worked out here from the data files and the
// scenes' register sequences (a fade's DAC steps, the wide pan's start and panning pairs, a
// picture's colour indices), with zlib's crc32 as the reference hash.
#include "host_core/frame_trace.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/recorder.h"
#include "host_core/headless.h"
#include "host_core/key_script.h"
#include "platform/machine.h"
#include "show_trace.h"
#include "support/machine_fixture.h"

namespace quavel::host {
namespace {

using platform::Regs;
using testing::Hex;
using testing::Line;
using testing::Parse;
using testing::Picture;
using testing::ReadPicture;
using testing::ZlibCrc;

void WaitRetrace(platform::Machine& m) {
  while (m.In(0x3DA) & 8) {
  }
  while (!(m.In(0x3DA) & 8)) {
  }
}

// Text mode for a retrace, then mode 13h with a known picture, a DAC entry, a start address
// and a panning value, and two files opened between two retraces.
void Program(platform::Machine& m, const platform::EntryRegs&) {
  Regs r;
  WaitRetrace(m);  // line 1: the power-on text mode
  r.ax = 0x0013;
  m.Int(0x10, r);
  for (uint16_t i = 0; i < 64000; ++i) m.mem().Write8(0xA000, i, static_cast<uint8_t>(i % 7));
  m.Out(0x3C8, 7);
  for (uint8_t v : {1, 2, 63}) m.Out(0x3C9, v);
  m.OutW(0x3D4, 0x010C);  // start address 0x0102
  m.OutW(0x3D4, 0x020D);
  for (const char* name : {"a.dat", "missing.dat", "b.dat"}) {
    m.mem().CopyIn(0x5000, 0, reinterpret_cast<const uint8_t*>(name), std::strlen(name) + 1);
    r = {};
    r.ax = 0x3D00;
    r.ds = 0x5000;
    m.Int(0x21, r);
  }
  WaitRetrace(m);  // line 2: the start address is latched here
  m.In(0x3DA);
  m.Out(0x3C0, 0x33);
  m.Out(0x3C0, 4);
  WaitRetrace(m);  // line 3
  r.ax = 0x4C00;
  m.Int(0x21, r);
}

TEST(FrameTrace, EveryFieldOfALine) {
  quavel::testing::TempDir data;
  data.Write("a.dat", std::string("a"));
  data.Write("b.dat", std::string("b"));
  std::vector<Line> lines;
  FrameTraceWriter writer;
  RunOptions opt;
  opt.machine.data_dir = data.path();
  opt.program = Program;
  opt.on_start = [&](platform::Machine& m) {
    m.vga().SetFrameListener(
        [&](const platform::Frame& f) { lines.push_back(Parse(writer.Line(f, m))); });
  };
  ASSERT_EQ(RunHeadless(opt).exit_code, 0);
  ASSERT_EQ(lines.size(), 3u);

  // The text mode: 720x400, no colour indices, nothing opened.
  EXPECT_EQ(lines[0]["retrace"], "1");
  EXPECT_EQ(lines[0]["size"], "720x400");
  EXPECT_EQ(lines[0]["mode"], "03");
  EXPECT_EQ(lines[0]["pix"], "-");
  EXPECT_EQ(lines[0].count("open"), 0u);

  std::vector<uint8_t> pix(64000), dac(768);
  for (size_t i = 0; i < pix.size(); ++i) pix[i] = static_cast<uint8_t>(i % 7);
  // Mode 13h's default palette with entry 7 changed: read back through the DAC's read port
  // would change nothing the trace shows, so take it from the card.
  platform::Machine fresh;
  Regs r;
  r.ax = 0x0013;
  fresh.Int(0x10, r);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) dac[i * 3 + c] = fresh.vga().dac(i)[c];
  dac[21] = 1, dac[22] = 2, dac[23] = 63;
  std::vector<uint8_t> rgb;
  for (uint8_t p : pix)
    for (int c = 0; c < 3; ++c)
      rgb.push_back(static_cast<uint8_t>((dac[p * 3 + c] << 2) | (dac[p * 3 + c] >> 4)));

  EXPECT_EQ(lines[1]["mode"], "13");
  EXPECT_EQ(lines[1]["size"], "320x200");
  EXPECT_EQ(lines[1]["start"], "258") << "latched at this retrace";
  EXPECT_EQ(lines[1]["pan"], "0");
  EXPECT_EQ(lines[1]["dac"], Hex(ZlibCrc(dac)));
  EXPECT_EQ(lines[1]["open"], "a.dat,b.dat") << "only the opens that succeeded";
  EXPECT_EQ(lines[2]["pan"], "4");
  EXPECT_EQ(lines[2]["start"], "258");
  EXPECT_EQ(lines[2].count("open"), 0u);
  // Line 3's frame was shown from start address 258 and panned by two pixels: pixel (x, y)
  // is the byte at 258 * 4 + y * 320 + x + 2 of the linear screen (zero past the picture).
  std::vector<uint8_t> shown(64000);
  for (size_t i = 0; i < shown.size(); ++i) {
    size_t at = (258 * 4 + i + 2) % 65536;
    shown[i] = at < 64000 ? static_cast<uint8_t>(at % 7) : 0;
  }
  EXPECT_EQ(lines[2]["pix"], Hex(ZlibCrc(shown)));
  EXPECT_EQ(lines[1]["pix"], Hex(ZlibCrc(pix))) << "the frame before the new start";
  EXPECT_EQ(lines[1]["crc"], Hex(ZlibCrc(rgb)));
}

void CheckEveryLineHasEveryField(const std::vector<Line>& lines) {
  ASSERT_GT(lines.size(), 14000u);
  std::string opened;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    ASSERT_EQ(l.at("retrace"), std::to_string(i + 1));
    for (const char* k : {"time", "size", "crc", "mode", "start", "pan", "dac", "pix"})
      ASSERT_EQ(l.count(k), 1u) << k << " on line " << i + 1;
    if (l.count("open")) opened += l.at("open") + ",";
  }
  // The setup screen's figures and picture, then the intro's picture, song and font.
  EXPECT_EQ(opened.substr(0, 55), "quavel.002,quavel.016,quavel.017,quavel.014,quavel.025,");
}

// The intro's fade from black: 64 lines in a row, one step each, the DAC holding each
// palette byte v as max(0, v - 64 + k) at step k, over the intro picture's own indices.
void CheckIntroFadeStepsAtEveryRetrace(const std::vector<Line>& lines) {
  Picture pic = ReadPicture(QUAVEL_BINARY_DIR "/data/quavel.017");
  auto opened = std::find_if(lines.begin(), lines.end(), [](const Line& l) {
    return l.count("open") && l.at("open").find("quavel.017") != std::string::npos;
  });
  ASSERT_NE(opened, lines.end());
  auto step_crc = [&](int k) {
    std::vector<uint8_t> dac(768);
    for (size_t i = 0; i < 768; ++i)
      dac[i] = static_cast<uint8_t>(std::max(0, pic.palette[i] - 64 + k));
    return Hex(ZlibCrc(dac));
  };
  // The last step is the first line that holds the whole palette (the first steps of a palette
  // without a 63 in it are all black).
  auto last =
      std::find_if(opened, lines.end(), [&](const Line& l) { return l.at("dac") == step_crc(64); });
  ASSERT_NE(last, lines.end()) << "no line with the whole palette";
  ASSERT_GE(last - opened, 63);
  for (int k = 1; k <= 64; ++k) {
    const Line& l = last[k - 64];
    EXPECT_EQ(l.at("dac"), step_crc(k)) << "step " << k << " at retrace " << l.at("retrace");
    EXPECT_EQ(l.at("pix"), Hex(ZlibCrc(pic.pixels))) << "retrace " << l.at("retrace");
    EXPECT_EQ(l.at("mode"), "13");
  }
}

// The wide pan: the view's column x follows the scene's step tables (the first frame of a
// pass through bank A moves 0, then 1 x 7, 2, 3, 2, 1, 1, then nothing for 10 frames and the
// 3 of bank B), two retraces a position: the start address is latched at the first
// (x / 4, with the previous panning still in the register), the panning (x mod 4, counted in
// half pixels) is written during it and stands at the second.
void CheckWidePanStartAndPanningPairs(const std::vector<Line>& lines) {
  const int steps_a[24] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<std::pair<std::string, std::string>> want;
  int pan_before = 0;
  for (int x = 0, bank = 0, frame = 0; x < 400;) {
    want.push_back({std::to_string(x / 4), std::to_string(pan_before)});
    pan_before = 2 * (x % 4);
    want.push_back({std::to_string(x / 4), std::to_string(pan_before)});
    ++frame;
    int s = bank == 0 ? steps_a[frame] : 0;
    if (frame == (bank == 0 ? 23 : 3)) bank ^= 1, frame = 0;
    x += s;
  }
  ASSERT_EQ(want.size(), 2u * 637);
  ASSERT_EQ(want.back(), std::make_pair(std::string("99"), std::string("6")));
  std::vector<std::pair<std::string, std::string>> got;
  for (const Line& l : lines) got.push_back({l.at("start"), l.at("pan")});
  auto at = std::search(got.begin(), got.end(), want.begin(), want.end());
  ASSERT_NE(at, got.end()) << "the pan's start and panning pairs are not in the trace";
  // It rests there: the next position (400) is never shown.
  EXPECT_EQ(at[want.size()], want.back());
}

// One recorded show for all three checks (a whole show is the slow part under the sanitizers).
TEST(ShowTrace, EveryFieldTheIntroFadeAndTheWidePan) {
  int exit_code = -1;
  auto lines = testing::RecordShow(
      "1s Enter\n6s 5\n90s F2\n100s Space\n105s F9\n115s Escape\n200s Escape\n", &exit_code);
  ASSERT_EQ(exit_code, 0);
  {
    SCOPED_TRACE("every line");
    CheckEveryLineHasEveryField(lines);
  }
  {
    SCOPED_TRACE("the intro's fade");
    CheckIntroFadeStepsAtEveryRetrace(lines);
  }
  {
    SCOPED_TRACE("the wide pan");
    CheckWidePanStartAndPanningPairs(lines);
  }
}

}  // namespace
}  // namespace quavel::host
