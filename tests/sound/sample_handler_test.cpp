// The timer-driven output: each device's output step for silence and full scale, the tick
// count, the order of the DAC pair's writes and the entry and exit of the two handler
// classes.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/pit.h"
#include "sound_rig.h"

namespace quavel::testing {
namespace {

constexpr uint16_t kSampleSeg = 0x8000;  // free memory for the test's sample bytes

// Every voice plays the byte `b` at volume 64 (or all voices off when b < 0).
void SetVoices(SoundRig& rig, int b) {
  auto& p = rig.player();
  if (b >= 0) rig.m().mem().Fill(kSampleSeg, 0, static_cast<uint8_t>(b), 0x8000);
  for (int n = 1; n <= 4; ++n) {
    player::Voice v{};
    v.data = kSampleSeg;
    v.end = 0x7FFF;
    v.step = 256;
    v.volume = v.volume_row = 64;
    p.set_voice(n, v);
    p.voice_enabled(n) = b >= 0 ? 1 : 0;
  }
}

// One frame as the device got it: the latch bytes in write order, or the frame buffer.
std::vector<uint8_t> OneFrame(uint16_t device, int b) {
  SoundRig rig;
  rig.Select(device, 2);
  rig.m().SetTimerBatches(false);
  SetVoices(rig, b);
  rig.out().HookTimer();
  rig.out().SetTimerRate(rig.player().mix_rate);
  rig.m().trace().Enable();
  rig.m().AdvanceTo(rig.m().pit().InterruptTime(1));
  rig.m().trace().Enable(false);
  std::vector<uint8_t> got;
  if (sound::IsDacDevice(device)) {
    for (const auto& e : rig.m().trace().entries())
      if (e.kind == platform::TraceEntry::Kind::kOut && (e.port_or_vector & 0xFF) == 0x78)
        got.push_back(static_cast<uint8_t>(e.value));
  } else {
    for (int i = 0; i < sound::FrameBytes(device); ++i)
      got.push_back(rig.m().mem().Read8(
          rig.program().ds(), static_cast<uint16_t>(rig.out().card().frame_offset() + i)));
  }
  return got;
}

TEST(OutputStep, SilenceFullScaleAndZeroOnEveryDevice) {
  using V = std::vector<uint8_t>;
  struct Case {
    uint16_t device;
    V silence, full, zero;
  } cases[] = {
      {sound::kSbProMono, {0x80}, {0xFF}, {0x00}},
      {sound::kSbProStereo, {0x80, 0x80}, {0xFF, 0xFF}, {0x00, 0x00}},
      {sound::kDacLpt1, {0x80}, {0xFF}, {0x00}},
      {sound::kDacLpt2, {0x80}, {0xFF}, {0x00}},
      {sound::kDacStereo, {0x80, 0x80}, {0xFF, 0xFF}, {0x00, 0x00}},
      {sound::kSbLowSpeed, {0x80}, {0xFF}, {0x00}},
      // 0, then 32512 = 0x7F00, then -32768 = 0x8000, low bytes first.
      {sound::kSb16Stereo, {0, 0, 0, 0}, {0x00, 0x7F, 0x00, 0x7F}, {0x00, 0x80, 0x00, 0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_EQ(OneFrame(c.device, -1), c.silence);
    EXPECT_EQ(OneFrame(c.device, 0x7F), c.full);
    EXPECT_EQ(OneFrame(c.device, 0x80), c.zero);
  }
}

TEST(OutputStep, StereoPairsGoToTheirSides) {
  // Voices 1 + 4 make sum A, 2 + 3 sum B: B goes first (byte 0, port 0x278), A second.
  for (uint16_t device : {sound::kSbProStereo, sound::kDacStereo}) {
    SoundRig rig;
    rig.Select(device, 2);
    rig.m().SetTimerBatches(false);
    SetVoices(rig, 0x7F);
    rig.player().voice_enabled(2) = 0;  // B = 128 + 255 = 383, A = 510
    rig.player().voice_enabled(3) = 0;  // B = 256
    rig.out().HookTimer();
    rig.out().SetTimerRate(rig.player().mix_rate);
    rig.m().trace().Enable();
    rig.m().AdvanceTo(rig.m().pit().InterruptTime(1));
    auto outs = TraceLines(rig.m(), "out ");
    if (device == sound::kDacStereo) {
      EXPECT_EQ(outs, (std::vector<std::string>{"out 278 80", "out 378 ff", "out 20 20"}));
    } else {
      uint16_t ds = rig.program().ds(), f = rig.out().card().frame_offset();
      EXPECT_EQ(rig.m().mem().Read8(ds, f), 0x80);
      EXPECT_EQ(rig.m().mem().Read8(ds, static_cast<uint16_t>(f + 1)), 0xFF);
      // The card class: end-of-interrupt first, before the frame is made.
      EXPECT_EQ(outs, (std::vector<std::string>{"out 20 20"}));
    }
  }
}

TEST(OutputStep, TickEverySamplesPerTickFramesWithNoFrameSkipped) {
  SoundRig rig;
  uint16_t mod = rig.LoadTones();
  rig.Select(sound::kDacLpt1, 0);
  rig.m().SetTimerBatches(false);
  rig.player().StartSong(mod);
  rig.player().samples_per_tick = 5;
  rig.player().tick_countdown = 5;
  rig.out().HookTimer();
  rig.out().SetTimerRate(rig.player().mix_rate);
  std::vector<int> countdown, ticks_left;
  for (int i = 0; i < 16; ++i) {
    rig.m().AdvanceTo(rig.m().pit().InterruptTime(1));
    countdown.push_back(rig.player().tick_countdown.get());
    ticks_left.push_back(rig.player().sequencer().ticks_left);
  }
  EXPECT_EQ(countdown, (std::vector<int>{4, 3, 2, 1, 5, 4, 3, 2, 1, 5, 4, 3, 2, 1, 5, 4}));
  // The sequencer's tick counter moves on the 5th, 10th and 15th interrupt only.
  EXPECT_EQ(ticks_left[3], ticks_left[0]);
  EXPECT_NE(ticks_left[4], ticks_left[3]);
  EXPECT_EQ(ticks_left[8], ticks_left[4]);
  EXPECT_NE(ticks_left[9], ticks_left[8]);
  EXPECT_EQ(rig.lpt().writes(), 16u) << "one frame per interrupt, the tick's included";
}

TEST(OutputStep, HandlerClassesEntryAndExit) {
  // DAC class: interrupts stay off, the end-of-interrupt is the last thing it does.
  // Card class: end-of-interrupt at once, then interrupts on, and off again at the exit.
  for (uint16_t device : {sound::kDacLpt2, sound::kSbLowSpeed}) {
    SoundRig rig;
    rig.Select(device, 2);
    rig.m().SetTimerBatches(false);
    rig.out().HookTimer();
    rig.out().SetTimerRate(rig.player().mix_rate);
    rig.m().trace().Enable();
    rig.m().AdvanceTo(rig.m().pit().InterruptTime(1));
    auto lines = TraceLines(rig.m());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "irq 08");
    if (device == sound::kDacLpt2) {
      EXPECT_EQ(lines[1], "out 278 80");
      EXPECT_EQ(lines.back(), "out 20 20");
    } else {
      EXPECT_EQ(lines[1], "out 20 20");
    }
    EXPECT_TRUE(rig.m().InterruptsEnabled()) << "the iret gives the flag back";
  }
}

}  // namespace
}  // namespace quavel::testing
