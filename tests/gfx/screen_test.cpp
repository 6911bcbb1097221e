// Screen modes, the retrace wait, the wide screen's register programming and its pan, the
// palette writes, the fades and the rotation: port traces and DAC values per step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/gfx_fixture.h"

namespace quavel::gfx::testing {
namespace {

using platform::Time;
using platform::TraceEntry;

// The callers take each line as a port access: the retrace test wants nothing but "in 3da" and the
// rotation test exactly 97 lines, so an interrupt among them would fail both.
std::vector<std::string> PortLines(platform::Machine& m) {
  return m.trace().Lines(true);
}

TEST(Screen, UnchainedWideModeProgramsTheRegistersInOrder) {
  GfxFixture x;
  x.m().trace().Enable();
  x.g.SetUnchainedWideMode();
  // In an outw the low byte is the register index and the high byte its data, so a013 puts A0
  // (160) into register 13. The two read-modify-write pairs clear one bit each: 0e becomes 06
  // without bit 3, 40 becomes 00 without bit 6.
  std::vector<std::string> want = {
      "int 10 ax=0012", "int 10 ax=0013", "outw 3d4 0011", "outw 3d4 4f01",
      "outw 3d4 a013",  "out 3c4 04",     "in 3c5 0e",     "out 3c5 06",
      "out 3d4 14",     "in 3d5 40",      "out 3d5 00",    "outw 3d4 e317",
  };
  EXPECT_EQ(x.m().trace().Lines(), want);
  EXPECT_EQ(x.vga().sequencer(4) & 0x08, 0) << "chain 4 off";
  // The offset counts two bytes here, so 160 gives rows of 320 bytes in each plane, or 1280 pixels
  // at four pixels a byte.
  EXPECT_EQ(x.vga().crtc(0x13), 160);
}

TEST(Screen, BlankGraphicsModeBlanksBeforeAndAfterTheModeSet) {
  // From the wide screen with a lit picture panned away from 0, as the finale leaves it.
  GfxFixture x;
  x.g.SetUnchainedWideMode();
  x.m().OutW(0x3C4, 0x0F02);  // all four planes
  // With all four planes enabled each write sets four pixels, so this lights 256000 pixels, far
  // more than the visible screen.
  for (uint16_t i = 0; i < 64000; ++i) x.mem().Write8(kScreenSegment, i, 0x5A);
  x.m().Out(0x3C8, 0);
  for (int i = 0; i < 768; ++i) x.m().Out(0x3C9, 40);
  // A start other than 0 is needed here, or the check of the start address after the mode set
  // would prove nothing.
  x.g.SetDisplayStart(401);
  x.m().trace().Enable();
  x.g.SetBlankGraphicsMode();
  // Each 768-byte blanking burst comes whole, one before the mode set and one after it.
  std::vector<std::pair<std::string, int>> runs;
  for (const auto& l : x.m().trace().Lines()) {
    // Equal neighbouring lines are folded into one entry with a count, so a burst that is a byte
    // short shows as 767 and one split by another access shows as two runs.
    if (runs.empty() || runs.back().first != l) runs.emplace_back(l, 0);
    ++runs.back().second;
  }
  const std::vector<std::pair<std::string, int>> want = {{"out 3c8 00", 1},
                                                         {"out 3c9 00", 768},
                                                         {"int 10 ax=0013", 1},
                                                         {"out 3c8 00", 1},
                                                         {"out 3c9 00", 768}};
  EXPECT_EQ(runs, want);
  EXPECT_EQ(x.vga().sequencer(4) & 0x08, 0x08) << "chained again";
  EXPECT_EQ(x.vga().crtc(0x13), 40) << "the linear screen's offset";
  EXPECT_EQ((x.vga().crtc(0x0C) << 8) | x.vga().crtc(0x0D), 0);
  for (int n = 0; n < 256; ++n)
    EXPECT_EQ(x.vga().dac(n), (std::array<uint8_t, 3>{0, 0, 0})) << "not the BIOS default, " << n;
  // ASSERT stops at the first wrong byte, where EXPECT could print up to 64000 failures.
  for (uint16_t i = 0; i < 64000; ++i) ASSERT_EQ(x.mem().Read8(kScreenSegment, i), 0) << i;
}

TEST(Screen, DisplayStartWritesTheAddressInAFrameAndThePanningInTheNextRetrace) {
  GfxFixture x;
  x.g.SetUnchainedWideMode();
  x.m().trace().Enable();
  uint64_t retraces = x.m().retrace_count();
  x.g.SetDisplayStart(401);
  std::vector<std::string> writes;
  std::vector<Time> times;
  for (const auto& e : x.m().trace().entries()) {
    if (e.kind == TraceEntry::Kind::kIn) {
      ASSERT_EQ(e.port_or_vector, 0x3DA) << "only the status is read";
      continue;
    }
    // The two vectors grow together, so times[n] belongs to writes[n]: 0 to 2 are the CRTC writes,
    // 3 and 4 the panning.
    writes.push_back(e.ToString());
    times.push_back(e.time);
  }
  // 401 is 100 * 4 + 1. The address 100 (0x64) is split over registers 0C and 0D, and the
  // remaining pixel is doubled to a panning of 2. The index 33 is register 13 with bit 5 set,
  // which keeps the picture on.
  EXPECT_EQ(writes, (std::vector<std::string>{"outw 3d4 000c", "outw 3d4 640d", "outw 3d4 0008",
                                              "out 3c0 33", "out 3c0 02"}));
  ASSERT_EQ(times.size(), 5u);
  auto& vga = x.vga();
  // The card takes up a new start address at a retrace but the panning at once, so the two must
  // meet in the same retrace or the picture jumps by up to three pixels for a frame.
  EXPECT_EQ(vga.StatusAt(times[0]) & 0x08, 0) << "start address written during a frame";
  EXPECT_EQ(vga.StatusAt(times[3]) & 0x08, 0x08) << "panning written in the retrace";
  EXPECT_LT(times[1], times[3]);
  EXPECT_LE(times[3] - times[1], vga.frame_period()) << "the very next retrace";
  EXPECT_EQ(x.m().retrace_count(), retraces + 2) << "WaitRetrace's retrace, then the next";
  // The last status read before the panning saw the retrace begin; nothing after it.
  const auto& entries = x.m().trace().entries();
  // Searching from the back finds the last status read of the whole trace.
  auto last_in = std::find_if(entries.rbegin(), entries.rend(),
                              [](const TraceEntry& e) { return e.kind == TraceEntry::Kind::kIn; });
  ASSERT_NE(last_in, entries.rend());
  EXPECT_EQ(last_in->value & 0x08, 0x08);
  EXPECT_EQ((vga.crtc(0x0C) << 8) | vga.crtc(0x0D), 100);
  EXPECT_EQ(vga.attribute(0x13), 2);
}

TEST(Screen, WaitRetraceReadsOnlyTheStatusAndReturnsAsTheRetraceEnds) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  x.m().trace().Enable();
  x.g.WaitRetrace();
  auto lines = PortLines(x.m());
  // The checks below index the last two lines; with fewer, size() - 2 would wrap round.
  ASSERT_GE(lines.size(), 2u);
  for (const auto& l : lines) EXPECT_EQ(l.substr(0, 6), "in 3da");
  // substr(7) skips "in 3da " and leaves the hex value. The last read but one is still in the
  // retrace and the last is out of it, so the wait ends on the falling edge.
  EXPECT_NE(std::stoi(lines[lines.size() - 2].substr(7), nullptr, 16) & 0x08, 0);
  EXPECT_EQ(std::stoi(lines.back().substr(7), nullptr, 16) & 0x08, 0);
  EXPECT_EQ(x.vga().StatusAt(x.m().Now() - 1) & 0x08, 0x08) << "the retrace ended just now";
}

// The bytes written to 0x3C9 after each "out 3c8 00" of a trace: one vector a step.
std::vector<std::vector<uint8_t>> Steps(platform::Machine& m) {
  std::vector<std::vector<uint8_t>> steps;
  for (const auto& e : m.trace().entries()) {
    if (e.kind != TraceEntry::Kind::kOut) continue;
    // Any index write opens a new step, whatever its value; data written before the first one is
    // dropped.
    if (e.port_or_vector == 0x3C8) steps.emplace_back();
    if (e.port_or_vector == 0x3C9 && !steps.empty())
      steps.back().push_back(static_cast<uint8_t>(e.value));
  }
  return steps;
}

int Count(platform::Machine& m, const std::string& line) {
  auto lines = m.trace().Lines();
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(Palette, FadesGiveTheirValuesStepByStep) {
  enum Fade { kIn, kOut, kWhite };
  // With s the step and v the value, the rows follow max(0, v - (64 - s)) for the fade-in, max(0,
  // v - s) for the fade to black and min(63, v + s) for the fade to white. So 40 fading in is 40 -
  // 39 = 1 at step 25 and still 0 at step 24.
  struct Case {
    Fade fade;
    uint8_t value;
    std::vector<std::pair<int, uint8_t>> at;  // (step 1..64, value the DAC sees)
  } cases[] = {
      {kIn, 63, {{1, 0}, {2, 1}, {3, 2}, {32, 31}, {63, 62}, {64, 63}}},
      {kIn, 0, {{1, 0}, {32, 0}, {64, 0}}},
      {kIn, 1, {{1, 0}, {62, 0}, {63, 0}, {64, 1}}},
      {kIn, 40, {{24, 0}, {25, 1}, {64, 40}}},
      {kOut, 63, {{1, 62}, {2, 61}, {62, 1}, {63, 0}, {64, 0}}},
      {kOut, 5, {{1, 4}, {5, 0}, {64, 0}}},
      {kWhite, 0, {{1, 1}, {2, 2}, {62, 62}, {63, 63}, {64, 63}}},
      {kWhite, 63, {{1, 63}, {64, 63}}},
  };
  for (const auto& c : cases) {
    GfxFixture x;
    x.g.SetGraphicsMode();
    Bytes pal(768, 20);
    // Byte 100 is the green of entry 33. Its neighbours hold 20, so a burst shifted by a byte
    // would show up.
    pal[100] = c.value;
    uint16_t block = x.Block(pal, 48);
    x.m().trace().Enable();
    if (c.fade == kIn) x.g.FadeInFromBlack(block, 768);
    if (c.fade == kOut) x.g.FadeOutToBlack(block);
    if (c.fade == kWhite) x.g.FadeToWhite(block);
    auto steps = Steps(x.m());
    ASSERT_EQ(steps.size(), 64u);
    for (const auto& [step, want] : c.at) {
      ASSERT_EQ(steps[step - 1].size(), 768u);
      EXPECT_EQ(steps[step - 1][100], want)
          << "fade " << c.fade << " of " << int(c.value) << " at step " << step;
    }
    EXPECT_EQ(x.Read(block, 0, 768), pal) << "the palette block is unchanged";
    // The scratch block is taken once per fade and given back.
    EXPECT_EQ(Count(x.m(), "int 21 ax=4800"), 1);
    EXPECT_EQ(Count(x.m(), "int 21 ax=4900"), 1);
  }
}

TEST(Palette, EachFadeStepWritesItsBurstRightAfterTheRetrace) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  uint16_t block = x.Block(Bytes(768, 33), 48);
  x.m().trace().Enable();
  x.g.FadeOutToBlack(block);
  // Every step: the index, the status reads of the wait, then 768 data bytes at the moment
  // the wait ended. (The BIOS timer tick runs in between; only the card's ports count.)
  std::vector<TraceEntry> e;
  // Interrupts keep their vector in the same field as a port number, so the kind is tested as well
  // as the range.
  for (const auto& t : x.m().trace().entries())
    if (t.kind != TraceEntry::Kind::kIrq && t.port_or_vector >= 0x3C0 && t.port_or_vector <= 0x3DA)
      e.push_back(t);
  int steps = 0;
  for (size_t i = 0; i < e.size(); ++i) {
    if (e[i].kind != TraceEntry::Kind::kOut || e[i].port_or_vector != 0x3C8) continue;
    ++steps;
    size_t j = i + 1;
    while (j < e.size() && e[j].kind == TraceEntry::Kind::kIn) ++j;
    // At least two status reads must lie between index and data: one inside the retrace and one
    // after it.
    ASSERT_GT(j, i + 2) << "a retrace wait between index and data";
    ASSERT_LE(j + 768, e.size());
    for (size_t k = j; k < j + 768; ++k) {
      ASSERT_EQ(e[k].port_or_vector, 0x3C9);
      ASSERT_EQ(e[k].time, e[j - 1].time) << "no time between the wait and the burst";
    }
  }
  EXPECT_EQ(steps, 64);
  // 33 is down to 0 at step 33; the other 31 steps go on writing zeros.
  for (int n = 0; n < 256; ++n) EXPECT_EQ(x.vga().dac(n), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST(Palette, FadeInOf765BytesLeavesEntry255Alone) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  x.m().Out(0x3C8, 255);
  // Three different values, none of them the 50 of the block, show whether any component of entry
  // 255 was touched.
  for (uint8_t v : {11, 22, 33}) x.m().Out(0x3C9, v);
  Bytes pal(768, 50);
  uint16_t block = x.Block(pal, 48);
  x.m().trace().Enable();
  x.g.FadeInFromBlack(block, 765);
  for (const auto& s : Steps(x.m())) EXPECT_EQ(s.size(), 765u);
  EXPECT_EQ(x.vga().dac(254), (std::array<uint8_t, 3>{50, 50, 50}));
  EXPECT_EQ(x.vga().dac(255), (std::array<uint8_t, 3>{11, 22, 33}));
}

TEST(Palette, BlackPaletteBlanksEveryEntryOfTheScreen) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  x.m().Out(0x3C8, 0);
  // The values run from 1 to 63 and never 0, so no component is black before the call.
  for (int i = 0; i < 768; ++i) x.m().Out(0x3C9, static_cast<uint8_t>(1 + i % 63));
  // Every colour index on the screen, the last ones included.
  for (uint16_t i = 0; i < 64000; ++i) x.mem().Write8(0xA000, i, static_cast<uint8_t>(i));
  x.g.BlackPalette();
  // A retrace has to pass before the frame is examined, or it could still be one drawn with the
  // lit palette.
  x.g.WaitRetrace();
  for (int n = 0; n < 256; ++n)
    EXPECT_EQ(x.vga().dac(n), (std::array<uint8_t, 3>{0, 0, 0})) << "entry " << n;
  const auto& f = x.vga().latest_frame();
  int lit = 0;
  for (int y = 0; y < f.height; ++y)
    for (int i = 0; i < f.width; ++i) lit += f.At(i, y) != 0;
  EXPECT_EQ(lit, 0) << "pixels not black";
  // 768 bytes exactly: the write position has gone round to entry 0, red.
  x.m().Out(0x3C9, 9);
  // One byte fewer would have put the 9 into the blue of entry 255, one more into the green of
  // entry 0.
  EXPECT_EQ(x.vga().dac(0), (std::array<uint8_t, 3>{9, 0, 0}));
}

TEST(Palette, FadeStepToBlackDarkensTheBlockForLaterFades) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  Bytes pal(768, 0);
  pal[0] = 63;
  pal[1] = 1;
  pal[2] = 0;
  uint16_t block = x.Block(pal, 48);
  x.g.FadeStepToBlack(block, 0, 765);
  EXPECT_EQ(x.Read(block, 0, 3), (Bytes{62, 0, 0}));
  // With the call above this makes 63, the largest DAC value, at one level a call with a floor at
  // 0.
  for (int i = 0; i < 62; ++i) x.g.FadeStepToBlack(block, 0, 765);
  EXPECT_EQ(x.Read(block, 0, 3), (Bytes{0, 0, 0})) << "63 calls take any palette to black";
  // Unlike FadeOutToBlack, the single step stores its result in the block, so the fade-in now has
  // only black to reach.
  x.g.FadeInFromBlack(block, 768);
  EXPECT_EQ(x.vga().dac(0), (std::array<uint8_t, 3>{0, 0, 0})) << "the fade-in starts dark";
}

TEST(Palette, RotationMovesTheTopEntryToTheFirstAndWritesTheRange) {
  GfxFixture x;
  x.g.SetGraphicsMode();
  Bytes pal(768);
  // Entry n is a grey of n mod 64, so a moved entry can be told by its value; entry 63, the top of
  // the range, is then marked 1, 2, 3.
  for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(i / 3 & 63);
  pal[63 * 3] = 1;
  pal[63 * 3 + 1] = 2;
  pal[63 * 3 + 2] = 3;
  uint16_t block = x.Block(pal, 48);
  x.m().trace().Enable();
  x.g.RotatePalette(block, 32, 32);
  auto lines = PortLines(x.m());
  // One index write and 32 entries of three bytes.
  ASSERT_EQ(lines.size(), 1u + 96u);
  EXPECT_EQ(lines[0], "out 3c8 20");
  EXPECT_EQ(lines[1], "out 3c9 01");
  // Entry 32 now holds the old entry 63, and entry 33 the old entry 32.
  EXPECT_EQ(x.Read(block, 32 * 3, 6), (Bytes{1, 2, 3, 32, 32, 32}));
  EXPECT_EQ(x.vga().dac(33), (std::array<uint8_t, 3>{32, 32, 32}));
  EXPECT_EQ(x.Read(block, 31 * 3, 3), (Bytes{31, 31, 31})) << "outside the range";
  EXPECT_EQ(x.Read(block, 64 * 3, 3), (Bytes{0, 0, 0}));
  // The count starts at 1 because one turn was made above.
  for (int i = 1; i < 32; ++i) x.g.RotatePalette(block, 32, 32);
  EXPECT_EQ(x.Read(block, 0, 768), pal) << "32 turns of 32 entries";
}

}  // namespace
}  // namespace quavel::gfx::testing
