// Playback start and stop on the seven devices: their port traces in order, the masks and
// vectors they leave, the first frame the card plays, the BIOS time of day, the refusals and
// the failure path.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/bios.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "sound_rig.h"

namespace quavel::testing {
namespace {

// Formats one number into a trace line, so fmt must hold exactly one conversion for an unsigned:
// "out 40 %02x" with 27 gives "out 40 1b". Text beyond 31 characters would be cut.
std::string Hex(const char* fmt, unsigned v) {
  char b[32];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

// The trace without the DSP write-status polls and the detection's reads of empty bases.
std::vector<std::string> Lines(platform::Machine& m) {
  // Only reads are dropped, since the number of polls depends on timing. Command writes to 22c and
  // the reads of 22a and the reset port stay, because ExpectedStop lists them.
  std::vector<std::string> out;
  for (const auto& l : TraceLines(m))
    if (l.rfind("in 22c", 0) != 0 && l.rfind("in 21a", 0) != 0) out.push_back(l);
  return out;
}

using Lines_t = std::vector<std::string>;

// Called after StartPlayback, because it takes the rate, time constant and DMA address from the
// rig's own objects. The comparison therefore proves that these values are sent in the right
// order; rates_test.cpp checks the rate values themselves.
Lines_t ExpectedStart(SoundRig& rig, uint16_t d) {
  Lines_t e;
  // The divisor goes out low byte first, as mode byte 36 demands. A mixing rate of 43478 gives 27,
  // so the lines are "out 40 1b" and "out 40 00".
  uint16_t div = sound::TimerDivisor(rig.player().mix_rate);
  Lines_t timer = {"int 21 ax=3508", "int 21 ax=2508", "out 43 36", Hex("out 40 %02x", div & 0xFF),
                   Hex("out 40 %02x", div >> 8)};
  if (sound::IsDacDevice(d)) return timer;
  if (d != sound::kSb16Stereo) e.push_back("out 22c d1");
  // Mixer register 0e is picked through port 224 and written through 225. Bit 1 (02) switches
  // stereo on, which is the only difference between the two devices here.
  if (d == sound::kSbProMono || d == sound::kSbProStereo) {
    e.push_back("out 224 0e");
    e.push_back(d == sound::kSbProStereo ? "out 225 22" : "out 225 20");
  }
  // Command 42 takes the rate high byte first: ac 44 is 0xAC44 = 44100 Hz, whatever rate the
  // player mixes at.
  if (d == sound::kSb16Stereo) {
    e.insert(e.end(), {"out 22c 42", "out 22c ac", "out 22c 44"});
  } else {
    e.push_back("out 22c 40");
    e.push_back(Hex("out 22c %02x", rig.out().card().time_constant()));
  }
  // The old vector is read before the new one is set, so that the stop can put it back. Mask dc is
  // 1101 1100: only IRQ 0, 1 and 5 stay open, and IRQ 5 arrives at vector 0D.
  e.insert(e.end(), {"int 21 ax=350d", "int 21 ax=250d", "out 21 dc", "out a1 ff"});
  // The 16-bit device uses channel 5 on the second DMA controller, the others channel 1 on the
  // first. Both are number 1 within their controller, so the command bytes agree and only the
  // ports differ.
  bool w = d == sound::kSb16Stereo;
  uint16_t a = rig.out().card().dma_address();
  // The channel is masked while it is being programmed, and the byte flip-flop is cleared so that
  // the next address byte counts as the low one.
  e.push_back(w ? "out d4 05" : "out a 05");
  e.push_back(w ? "out d8 00" : "out c 00");
  // Mode 59 is single transfer, auto-initialize, memory to card, channel 1. Auto-initialize makes
  // the controller start over at the same address after the last count.
  e.push_back(w ? "out d6 59" : "out b 59");
  e.push_back(Hex(w ? "out c4 %02x" : "out 2 %02x", a & 0xFF));
  e.push_back(Hex(w ? "out c4 %02x" : "out 2 %02x", a >> 8));
  e.push_back(Hex(w ? "out 8b %02x" : "out 83 %02x", rig.out().card().dma_page()));
  // The count register holds transfers minus one. Mono needs one byte (0), Pro stereo two bytes
  // (1) and 16-bit stereo two words (1), so the DMA buffer is exactly one frame, read over and
  // over.
  bool two = d == sound::kSbProStereo || w;
  e.push_back(Hex(w ? "out c6 %02x" : "out 3 %02x", two ? 1 : 0));
  e.push_back(w ? "out c6 00" : "out 3 00");
  e.push_back(w ? "out d4 01" : "out a 01");
  if (w)
    e.insert(e.end(), {"out 22c b6", "out 22c 30", "out 22c ff", "out 22c ff"});
  else if (d == sound::kSbLowSpeed)
    e.insert(e.end(), {"out 22c 14", "out 22c ff", "out 22c ff"});
  else
    e.insert(e.end(), {"out 22c 48", "out 22c ff", "out 22c ff", "out 22c 91"});
  // The timer is hooked last, when the card is already converting.
  e.insert(e.end(), timer.begin(), timer.end());
  return e;
}

// Expects the card to be quieted before the masks and the 0D vector change, and the timer to come
// last. A divisor of 0 means 65536 to the PIT, the BIOS rate of 18.2 Hz.
Lines_t ExpectedStop(uint16_t d) {
  Lines_t timer = {"out 43 36", "out 40 00", "out 40 00", "int 21 ax=2508"};
  if (sound::IsDacDevice(d)) return timer;
  Lines_t e;
  if (d == sound::kSb16Stereo) {
    // The 16-bit card is stopped by commands, without a reset, and is left at 56 22 = 0x5622 =
    // 22050 Hz.
    e = {"out 22c d9", "out 22c d5", "out d4 05",  "out 22c d9",
         "out 22c d5", "out 22c 42", "out 22c 56", "out 22c 22"};
  } else {
    e = {"out a 05"};
    // The DSP reset: detection again, 0x210 first, found at 0x220.
    for (uint16_t b : {0x210, 0x220}) {
      // The reset port is base + 6, so 216 and then 226. It gets a 1, four reads as a delay, and a
      // 0; only the DSP at 220 answers with aa.
      e.push_back(Hex("out %x 01", b + 6));
      for (int i = 0; i < 4; ++i) e.push_back(Hex("in %x ff", b + 6));
      e.push_back(Hex("out %x 00", b + 6));
    }
    e.push_back("in 22a aa");
    e.push_back("out 22c d3");
  }
  e.insert(e.end(), {"out 21 80", "out a1 00", "int 21 ax=250d"});
  e.insert(e.end(), timer.begin(), timer.end());
  return e;
}

TEST(Playback, PortTracesOfStartAndStopOnEveryDevice) {
  for (uint16_t d = 0; d < sound::kDeviceCount; ++d) {
    SCOPED_TRACE(d);
    SoundRig rig;
    uint16_t mod = rig.LoadTones();
    rig.Select(d, 7);
    // Tracing starts after Select, so the port accesses of the card's detection stay out of the
    // start's trace.
    rig.m().trace().Enable();
    ASSERT_TRUE(rig.out().StartPlayback(mod));
    EXPECT_EQ(Lines(rig.m()), ExpectedStart(rig, d));
    EXPECT_EQ(rig.player().playback_active.get(), 1);
    // The start's lines are cleared and the run goes untraced, which leaves only the stop's own
    // accesses to compare.
    rig.m().trace().Clear();
    rig.m().trace().Enable(false);
    rig.Run(0.05);
    rig.m().trace().Enable();
    ASSERT_TRUE(rig.out().StopPlayback());
    EXPECT_EQ(Lines(rig.m()), ExpectedStop(d));
    EXPECT_EQ(rig.player().playback_active.get(), 0);
    EXPECT_TRUE(rig.m().InterruptsEnabled());
  }
}

TEST(Playback, MasksAndVectorsAfterStop) {
  for (uint16_t d = 0; d < sound::kDeviceCount; ++d) {
    SCOPED_TRACE(d);
    SoundRig rig;
    uint16_t mod = rig.LoadTones();
    rig.Select(d, 3);
    platform::FarPtr timer = rig.m().Vector(0x08), card = rig.m().Vector(0x0D);
    // These masks differ from both what the start writes and what the stop writes, so the checks
    // below can tell replaced masks from untouched ones.
    rig.m().Out(0x21, 0xF8);  // IRQ 3..7 masked before the start
    rig.m().Out(0xA1, 0x9D);
    rig.out().StartPlayback(mod);
    EXPECT_EQ(rig.m().Vector(0x08), rig.out().handler_address(d));
    if (sound::IsCardDevice(d)) {
      EXPECT_EQ(rig.m().pic().master_mask(), 0xDC);
      EXPECT_EQ(rig.m().pic().slave_mask(), 0xFF);
      EXPECT_NE(rig.m().Vector(0x0D), card);
    }
    rig.Run(0.2);
    rig.out().StopPlayback();
    EXPECT_EQ(rig.m().Vector(0x08), timer);
    EXPECT_EQ(rig.m().Vector(0x0D), card);
    EXPECT_EQ(rig.m().pit().divisor(), 65536u);
    if (sound::IsCardDevice(d)) {
      EXPECT_EQ(rig.m().pic().master_mask(), 0x80) << "IRQ 3, 4 and 6 open, IRQ 7 masked";
      EXPECT_EQ(rig.m().pic().slave_mask(), 0x00);
      EXPECT_FALSE(rig.card().converting());
      if (d != sound::kSb16Stereo) {
        EXPECT_FALSE(rig.card().speaker_on());
      } else {
        EXPECT_EQ(rig.card().rate16(), 22050);
      }
    } else {
      EXPECT_EQ(rig.m().pic().master_mask(), 0xF8) << "untouched";
      EXPECT_EQ(rig.m().pic().slave_mask(), 0x9D);
    }
  }
}

TEST(Playback, FirstFrameTheCardPlaysIsSilence) {
  for (uint16_t d :
       {sound::kSbProMono, sound::kSbProStereo, sound::kSbLowSpeed, sound::kSb16Stereo}) {
    SCOPED_TRACE(d);
    SoundRig rig;
    uint16_t mod = rig.LoadTones();
    rig.Select(d, 7);
    // Leave noise where the frame buffer will be.
    rig.m().mem().Fill(rig.program().ds(), rig.out().card().area_offset(), 0x33, 12008);
    rig.out().StartPlayback(mod);
    // Hold the timer's interrupt off: what the card reads is what the start left there.
    rig.m().Cli();
    // One millisecond is enough for the card to fetch frames, while the handler cannot yet
    // overwrite the buffer.
    rig.Run(0.001);
    auto chunks = rig.card().TakeOutput();
    ASSERT_FALSE(chunks.empty());
    std::vector<uint8_t> first(chunks[0].data.begin(),
                               chunks[0].data.begin() + chunks[0].format.FrameBytes());
    // Silence is zero in signed 16-bit samples but the midpoint 0x80 in unsigned 8-bit ones.
    uint8_t s = d == sound::kSb16Stereo ? 0x00 : 0x80;
    EXPECT_EQ(first, std::vector<uint8_t>(chunks[0].format.FrameBytes(), s));
    rig.m().Sti();
    rig.out().StopPlayback();
  }
}

// Covers one device of each handler class. While either handler holds vector 08 the BIOS count
// must not move, and it must go on after the stop.
TEST(Playback, BiosTimeOfDayStandsStillWhilePlaying) {
  for (uint16_t d : {sound::kDacStereo, sound::kSbProMono}) {
    SoundRig rig;
    uint16_t mod = rig.LoadTones();
    rig.Select(d, 1);
    rig.Run(1.0);
    uint32_t before = rig.m().bios().ticks();
    EXPECT_GE(before, 17u) << "the BIOS tick runs at 18.2 Hz";
    rig.out().StartPlayback(mod);
    rig.Run(2.0);
    EXPECT_EQ(rig.m().bios().ticks(), before);
    rig.out().StopPlayback();
    rig.Run(1.0);
    EXPECT_GE(rig.m().bios().ticks(), before + 17);
  }
}

TEST(Playback, RefusalsAndARestartFromTheTop) {
  SoundRig rig;
  uint16_t mod = rig.LoadTones(3);
  rig.Select(sound::kSb16Stereo, 7);
  EXPECT_FALSE(rig.out().StopPlayback()) << "not playing";
  ASSERT_TRUE(rig.out().StartPlayback(mod));
  // A pattern lasts 64 rows x 6 ticks / 50 per second = 7.68 s, so after 9 s the song is in its
  // second order.
  rig.Run(9.0);
  uint8_t order = rig.player().sequencer().current_order;
  EXPECT_GE(order, 1) << "the song has moved on";
  rig.m().trace().Enable();
  EXPECT_FALSE(rig.out().StartPlayback(mod));
  EXPECT_TRUE(TraceLines(rig.m()).empty()) << "a refused start touches nothing";
  rig.m().trace().Enable(false);
  EXPECT_EQ(rig.player().sequencer().current_order, order);
  EXPECT_FALSE(rig.player().FreeModule(mod)) << "the module stays while playing";
  EXPECT_TRUE(rig.out().StopPlayback());
  EXPECT_FALSE(rig.out().StopPlayback());
  ASSERT_TRUE(rig.out().StartPlayback(mod));
  rig.Run(0.5);
  EXPECT_EQ(rig.player().sequencer().current_order, 0);
  EXPECT_TRUE(rig.out().StopPlayback());
  EXPECT_TRUE(rig.player().FreeModule(mod));
}

// Selection reports the missing card, yet the start succeeds: the song must still advance and end
// for whoever waits on it.
TEST(Playback, NoCardStillRunsTheTimerAndThePlayer) {
  SoundRig rig({platform::CardModel::kNone});
  uint16_t mod = rig.LoadTones(2);
  EXPECT_FALSE(rig.Select(sound::kSbProMono, 7));
  rig.m().trace().Enable();
  ASSERT_TRUE(rig.out().StartPlayback(mod));
  // Nothing but the timer: no DSP byte, no masks, no DMA, no card vector.
  EXPECT_EQ(Lines(rig.m()),
            (Lines_t{"int 21 ax=3508", "int 21 ax=2508", "out 43 36", "out 40 1b", "out 40 00"}));
  rig.m().trace().Enable(false);
  EXPECT_TRUE(rig.player().IsSongRunning());
  // Two patterns take 2 x 7.68 = 15.36 s, so 17 s is past the end of the song.
  rig.Run(17.0);
  EXPECT_FALSE(rig.player().IsSongRunning()) << "the song's end reaches the show";
  EXPECT_TRUE(rig.out().StopPlayback());
  EXPECT_EQ(rig.m().pit().divisor(), 65536u);
  EXPECT_EQ(rig.m().pic().master_mask(), 0xB8) << "masks as found";
}

// StopPlayback is not called here, so everything found restored at the end is the work of Fail on
// its way out.
TEST(Playback, AFailingShowGivesTheMachineBack) {
  SoundRig rig;
  uint16_t mod = rig.LoadTones();
  rig.Select(sound::kSbProStereo, 7);
  platform::FarPtr timer = rig.m().Vector(0x08), card = rig.m().Vector(0x0D);
  rig.out().StartPlayback(mod);
  rig.Run(0.3);
  // Stays -1 if Fail throws no ProgramExit, which the check for exit code 1 would then catch.
  int code = -1;
  try {
    rig.program().Fail("quavel.009: missing");
  } catch (const platform::ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(rig.player().playback_active.get(), 0);
  EXPECT_EQ(rig.m().Vector(0x08), timer);
  EXPECT_EQ(rig.m().Vector(0x0D), card);
  EXPECT_EQ(rig.m().pit().divisor(), 65536u);
  EXPECT_FALSE(rig.card().converting());
}

}  // namespace
}  // namespace quavel::testing
