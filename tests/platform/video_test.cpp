// The emulated VGA: retrace timing and the poll that lets time jump, the DAC, the attribute
// controller's flip-flop, the CRT controller's write protection, the BIOS mode sets and the
// text screen as DOS prints on it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/video.h"
#include "support/machine_fixture.h"
#include "support/test_frames.h"

namespace quavel::platform {
namespace {

void SetMode(Machine& m, uint8_t mode) {
  Regs r;
  r.ax = mode;
  m.Int(0x10, r);
}

// The program's wait: until bit 3 is set, then until it is clear. Gives the reads it took.
int WaitRetrace(Machine& m) {
  int reads = 1;
  while (!(m.In(0x3DA) & 0x08)) ++reads;
  ++reads;
  while (m.In(0x3DA) & 0x08) ++reads;
  return reads;
}

TEST(VgaTiming, RetraceComesAtTheModesRateWithAShortActivePhase) {
  struct Case {
    uint8_t mode;
    double hz;
    double retrace_us;
  } cases[] = {
      {0x13, 25175000.0 / (800 * 449), 2 * 800 / 25.175},
      {0x03, 28322000.0 / (900 * 449), 2 * 900 / 28.322},
      {0x12, 25175000.0 / (800 * 525), 2 * 800 / 25.175},
  };
  for (const auto& c : cases) {
    Machine m;
    SetMode(m, c.mode);
    double period = static_cast<double>(m.vga().frame_period()) / kPicosPerSecond;
    EXPECT_NEAR(1.0 / period, c.hz, 1e-6) << "mode " << int(c.mode);
    EXPECT_NEAR(static_cast<double>(m.vga().retrace_length()) / 1e6, c.retrace_us, 0.01);
  }
  Machine m;
  SetMode(m, 0x13);
  EXPECT_NEAR(1.0 / (static_cast<double>(m.vga().frame_period()) / kPicosPerSecond), 70.086, 0.001);
}

TEST(VgaTiming, WaitRetraceReturnsRightAfterTheRetraceBeganAndCountsIt) {
  Machine m;
  SetMode(m, 0x13);
  uint64_t notified = 0;
  Time notified_at = 0;
  m.AddRetraceListener([&](uint64_t n) {
    notified = n;
    notified_at = m.Now();
  });
  for (int frame = 1; frame <= 5; ++frame) {
    int reads = WaitRetrace(m);
    EXPECT_LE(reads, 8) << "a wait is a few reads, time jumps to the edges";
    EXPECT_EQ(m.retrace_count(), static_cast<uint64_t>(frame));
    EXPECT_EQ(notified, m.retrace_count());
    // Back just after the retrace's end: its start plus the short active phase.
    EXPECT_EQ(m.Now() - notified_at, m.vga().retrace_length());
    EXPECT_EQ(m.vga().StatusAt(notified_at) & 0x08, 0x08);
    EXPECT_EQ(m.vga().StatusAt(notified_at - 1) & 0x08, 0);
  }
  // Consecutive retraces lie one frame apart.
  Time before = notified_at;
  WaitRetrace(m);
  EXPECT_NEAR(static_cast<double>(notified_at - before),
              static_cast<double>(m.vga().frame_period()), 1.0)
      << "edges are rounded up to the picosecond";
}

TEST(VgaTiming, OnlyARepeatedReadLetsTimeJump) {
  Machine m;
  SetMode(m, 0x13);
  Time t0 = m.Now();
  uint8_t first = m.In(0x3DA);
  EXPECT_EQ(m.Now(), t0) << "a single read costs no time";
  m.Out(0x3C8, 0);  // anything done to the card in between: not a poll
  EXPECT_EQ(m.In(0x3DA), first);
  EXPECT_EQ(m.Now(), t0);
  uint8_t second = m.In(0x3DA);  // the same read again: time goes to the next change
  EXPECT_GT(m.Now(), t0);
  EXPECT_NE(second, first);
  EXPECT_EQ(m.vga().StatusAt(m.Now() - 1), first) << "nothing changed before the edge";
}

TEST(Vga, DacTakesSixBitValuesWithAutoIncrement) {
  Machine m;
  m.Out(0x3C8, 254);
  for (uint8_t v : {0x3F, 0x40, 0xFF, 1, 2, 3, 7}) m.Out(0x3C9, v);
  EXPECT_EQ(m.vga().dac(254), (std::array<uint8_t, 3>{0x3F, 0x00, 0x3F}));
  EXPECT_EQ(m.vga().dac(255), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(m.vga().dac(0)[0], 7) << "the write position wraps from 255 to 0";
  m.Out(0x3C7, 255);
  EXPECT_EQ(m.In(0x3C9), 1);
  EXPECT_EQ(m.In(0x3C9), 2);
  EXPECT_EQ(m.In(0x3C9), 3);
  EXPECT_EQ(m.In(0x3C9), 7);
}

TEST(Vga, AttributeFlipFlopAlternatesAndStatusReadResetsIt) {
  Machine m;
  SetMode(m, 0x13);
  m.In(0x3DA);
  m.Out(0x3C0, 0x33);
  m.Out(0x3C0, 0x04);
  EXPECT_EQ(m.vga().attribute(0x13), 0x04);
  m.Out(0x3C0, 0x33);  // an index; then a status read puts the flip-flop back
  m.In(0x3DA);
  m.Out(0x3C0, 0x33);
  m.Out(0x3C0, 0x06);
  EXPECT_EQ(m.vga().attribute(0x13), 0x06);
  EXPECT_EQ(m.In(0x3C0) & 0x20, 0x20) << "the palette address source bit";
}

TEST(Vga, RetraceEndProtectsCrtcRegistersZeroToSeven) {
  Machine m;
  SetMode(m, 0x13);
  ASSERT_EQ(m.vga().crtc(0x11) & 0x80, 0x80);
  m.OutW(0x3D4, 0x4701);
  EXPECT_EQ(m.vga().crtc(0x01), 0x4F) << "protected";
  m.OutW(0x3D4, 0x0007);
  EXPECT_EQ(m.vga().crtc(0x07), 0x0F) << "only the line compare bit is writable";
  m.OutW(0x3D4, 0x0011);
  m.OutW(0x3D4, 0x4701);
  EXPECT_EQ(m.vga().crtc(0x01), 0x47);
}

TEST(VgaBios, ModeSetsClearWhatTheirWritesReach) {
  Machine m;
  SetMode(m, 0x12);
  SetMode(m, 0x13);
  // Chained writes reach every fourth byte of each plane.
  m.mem().Write8(0xA000, 0x1235, 0x77);
  EXPECT_EQ(m.vga().plane(1, 0x1234), 0x77);
  EXPECT_EQ(m.mem().Read8(0xA000, 0x1235), 0x77);
  // A mode 13h clear leaves the bytes between those; a mode 12h clear reaches them.
  m.OutW(0x3C4, 0x0F02);
  m.Out(0x3C4, 0x04);
  m.Out(0x3C5, 0x06);  // unchained
  m.mem().Write8(0xA000, 0x0001, 0x55);
  EXPECT_EQ(m.vga().plane(3, 1), 0x55);
  SetMode(m, 0x13);
  EXPECT_EQ(m.vga().plane(3, 1), 0x55) << "not reached by the chained clear";
  EXPECT_EQ(m.vga().plane(1, 0x1234), 0x00);
  SetMode(m, 0x12);
  EXPECT_EQ(m.vga().plane(3, 1), 0x00);
  // Mode 13h loads the 256-colour default palette; 03h the EGA colours.
  SetMode(m, 0x13);
  EXPECT_EQ(m.vga().dac(40), (std::array<uint8_t, 3>{63, 0, 0}));
  EXPECT_EQ(m.vga().dac(31), (std::array<uint8_t, 3>{63, 63, 63}));
  EXPECT_EQ(m.vga().dac(248), (std::array<uint8_t, 3>{0, 0, 0}));
  SetMode(m, 0x03);
  EXPECT_EQ(m.vga().dac(7), (std::array<uint8_t, 3>{42, 42, 42}));
  EXPECT_EQ(m.vga().dac(0x14), (std::array<uint8_t, 3>{42, 21, 0}));
  EXPECT_EQ(m.mem().Read8(0xB800, 0), 0x20);
  EXPECT_EQ(m.mem().Read8(0xB800, 1), 0x07);
}

TEST(VgaPlanes, WritesGoThroughTheGraphicsController) {
  // Every plane holds 0xF0 and so do the latches (read back); then 0x3C is written with the
  // map mask on planes 0 and 2, the graphics controller set as each case says: one byte by
  // itself, and two more in one move from RAM. Planes 1 and 3 keep 0xF0 in every case.
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, uint8_t>> gc;  // index, value
    uint8_t plane0, plane2;
  };
  const Case cases[] = {
      {"as the BIOS leaves it", {}, 0x3C, 0x3C},
      {"bit mask 0Fh keeps the latches' high bits", {{8, 0x0F}}, 0xFC, 0xFC},
      {"XOR with the latches", {{3, 0x18}}, 0xCC, 0xCC},
      {"rotated by four", {{3, 0x04}}, 0xC3, 0xC3},
      {"set/reset on plane 0 only", {{0, 0x01}, {1, 0x01}}, 0xFF, 0x3C},
      {"write mode 1 copies the latches", {{5, 0x01}}, 0xF0, 0xF0},
      {"write mode 2 spreads the value's low bits", {{5, 0x02}}, 0x00, 0xFF},
  };
  for (const Case& c : cases) {
    Machine m;
    SetMode(m, 0x12);
    m.OutW(0x3C4, 0x0F02);
    for (uint16_t at : {5, 9, 10}) m.mem().Write8(0xA000, at, 0xF0);
    m.mem().Read8(0xA000, 5);
    for (auto [index, value] : c.gc) m.OutW(0x3CE, static_cast<uint16_t>(value << 8 | index));
    m.OutW(0x3C4, 0x0502);
    m.mem().Write8(0xA000, 5, 0x3C);
    m.mem().Write8(0x3000, 0, 0x3C);
    m.mem().Write8(0x3000, 1, 0x3C);
    m.mem().Move(0xA000, 9, 0x3000, 0, 2);
    for (uint16_t at : {5, 9, 10}) {
      EXPECT_EQ(m.vga().plane(0, at), c.plane0) << c.what << " at " << at;
      EXPECT_EQ(m.vga().plane(1, at), 0xF0) << c.what << " at " << at;
      EXPECT_EQ(m.vga().plane(2, at), c.plane2) << c.what << " at " << at;
      EXPECT_EQ(m.vga().plane(3, at), 0xF0) << c.what << " at " << at;
    }
  }
}

TEST(VgaText, DosPrintShowsOnTheTextScreenInTheFont) {
  testing::MachineFixture f;
  Machine& m = f.m();
  SetMode(m, 0x03);
  // The text, '$'-ended as DOS 09h takes it, at the start of the program's data segment.
  const std::string printed = "C:\\>QUAVEL\r\nBad command or file name$";
  for (size_t i = 0; i < printed.size(); ++i)
    m.mem().Write8(f.entry().ds, static_cast<uint16_t>(i), static_cast<uint8_t>(printed[i]));
  Regs r;
  r.ax = 0x0900;
  r.ds = f.entry().ds;
  r.dx = 0;
  m.Int(0x21, r);
  // Row 0 and row 1 of the text memory.
  EXPECT_EQ(m.mem().Read8(0xB800, 0), 'C');
  EXPECT_EQ(m.mem().Read8(0xB800, 160), 'B');
  WaitRetrace(m);
  WaitRetrace(m);
  const Frame& fr = m.vga().latest_frame();
  ASSERT_EQ(fr.width, 720);
  ASSERT_EQ(fr.height, 400);
  const auto& font = Vga::TextFont();
  auto check_line = [&](const std::string& text, int row) {
    int wrong = 0, ink = 0;
    for (size_t c = 0; c < text.size(); ++c) {
      auto ch = static_cast<uint8_t>(text[c]);
      for (int l = 0; l < 16; ++l)
        for (int x = 0; x < 9; ++x) {
          bool on = x < 8 && (font[ch * 16 + l] & (0x80 >> x));
          ink += on;
          uint32_t want = on ? 0xAAAAAAu : 0u;
          wrong += fr.At(static_cast<int>(c) * 9 + x, row * 16 + l) != want;
        }
    }
    EXPECT_EQ(wrong, 0) << text;
    EXPECT_GT(ink, 10 * static_cast<int>(text.size())) << "the font has glyphs";
  };
  check_line("C:\\>QUAVEL", 0);
  check_line("Bad command or file nam", 1);  // the last cell holds the cursor
  testing::SaveTestFrame(fr, "text_dos_print");
}

TEST(VgaText, CursorAndBlinkingCharactersFollowTheRetraceCount) {
  Machine m;
  SetMode(m, 0x03);
  // The cursor stands on cell 0 (lines 13 and 14 of the cell); cell 1 holds a blinking 'A'.
  m.mem().Write8(0xB800, 2, 'A');
  m.mem().Write8(0xB800, 3, 0x87);
  struct Seen {
    uint64_t retrace;
    bool cursor, glyph;
  };
  std::vector<Seen> seen;
  m.vga().SetFrameListener([&](const Frame& f) {
    bool glyph = false;
    for (int y = 0; y < 16; ++y)
      for (int x = 9; x < 18; ++x) glyph |= f.At(x, y) != 0;
    seen.push_back({f.retrace, f.At(0, 13) != 0, glyph});
  });
  m.AdvanceTo(m.Now() + 40 * m.vga().frame_period());
  ASSERT_GE(seen.size(), 39u);
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    const Seen& s = seen[i];
    EXPECT_EQ(s.retrace, i + 1) << "frames are numbered by their retrace from 1";
    // Both start visible: the cursor for 8 frames of each 16, the character 16 of each 32.
    EXPECT_EQ(s.cursor, (s.retrace & 8) == 0) << s.retrace;
    EXPECT_EQ(s.glyph, (s.retrace & 16) == 0) << s.retrace;
  }
}

TEST(VgaScanOut, OffBuildsNoFramesButKeepsTheRetrace) {
  MachineConfig cfg;
  cfg.scan_out = false;
  Machine m(cfg);
  SetMode(m, 0x13);
  int frames = 0;
  m.vga().SetFrameListener([&](const Frame&) { ++frames; });
  WaitRetrace(m);
  WaitRetrace(m);
  EXPECT_EQ(m.retrace_count(), 2u);
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(m.vga().latest_frame().pixels.empty());
}

// A frame whose inputs did not change since the last retrace is not scanned again, and one
// whose DAC alone changed is only looked up again: each frame must still equal a full scan of
// the card as it stood just before its retrace, and the version numbers must say what changed.
TEST(VgaScanOut, UnchangedFramesAreKeptAndChangedOnesEqualAFullScan) {
  Machine m;
  SetMode(m, 0x13);
  for (uint16_t i = 0; i < 64000; ++i) m.mem().Write8(0xA000, i, static_cast<uint8_t>(i * 7));
  struct Step {
    const char* what;
    std::function<void()> change;
    bool indices, pixels;  // whether each version must move
  } steps[] = {
      {"nothing", [] {}, false, false},
      {"a DAC entry", [&] { m.Out(0x3C8, 7), m.Out(0x3C9, 1), m.Out(0x3C9, 2), m.Out(0x3C9, 3); },
       false, true},
      {"the pel mask", [&] { m.Out(0x3C6, 0x7F); }, false, true},
      {"nothing again", [] {}, false, false},
      {"a byte of memory", [&] { m.mem().Write8(0xA000, 1000, 99); }, true, true},
      {"the start address", [&] { m.OutW(0x3D4, 0x100D); }, true, true},
      {"(the start latched)", [] {}, true, true},
      {"the panning", [&] { m.In(0x3DA), m.Out(0x3C0, 0x33), m.Out(0x3C0, 2); }, true, true},
      {"unchained, byte mode",
       [&] {
         m.OutW(0x3C4, 0x0604);
         m.OutW(0x3D4, 0x0014);
         m.OutW(0x3D4, 0xE317);
         m.OutW(0x3C4, 0x0402);  // plane 2 only
         m.mem().Write8(0xA000, 5, 200);
       },
       true, true},
      {"the screen off", [&] { m.OutW(0x3C4, 0x2101); }, true, true},
      {"a DAC entry while off", [&] { m.Out(0x3C8, 0), m.Out(0x3C9, 63); }, true, true},
      {"the 16-colour mode", [&] { SetMode(m, 0x12), m.mem().Write8(0xA000, 3, 0x5A); }, true,
       true},
  };
  WaitRetrace(m);
  uint64_t indices = m.vga().latest_frame().indices_version;
  uint64_t pixels = m.vga().latest_frame().pixels_version;
  for (const auto& step : steps) {
    step.change();
    Frame want = m.vga().ScanOut();
    WaitRetrace(m);
    const Frame& got = m.vga().latest_frame();
    EXPECT_EQ(got.pixels, want.pixels) << step.what;
    EXPECT_EQ(got.indices, want.indices) << step.what;
    EXPECT_EQ(got.indices_version != indices, step.indices) << step.what;
    EXPECT_EQ(got.pixels_version != pixels, step.pixels) << step.what;
    indices = got.indices_version;
    pixels = got.pixels_version;
  }
  EXPECT_EQ(m.vga().latest_frame().width, 640);
}

}  // namespace
}  // namespace quavel::platform
