// The mixer: the VolumeTable, steps, the end and loop rules, disabled voices, the voice
// order of both forms, and the block forms against one sample at a time.
#include <gtest/gtest.h>

#include <cstring>

#include "player_rig.h"

namespace quavel::testing {
namespace {

using player::Voice;

TEST(VolumeTable, Entries) {
  PlayerRig rig;
  const uint8_t* t = rig.p().volume_table();
  struct Case {
    int volume, byte, want;
  } cases[] = {{32, 0x80, 64},  {32, 0x7F, 191}, {32, 0xFF, 127}, {64, 0x80, 0},
               {64, 0x7F, 255}, {1, 0xFF, 127},  {1, 0x01, 128},  {63, 0x80, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(t[c.volume * 256 + c.byte], c.want) << "volume " << c.volume << " byte " << c.byte;
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(t[b], 128) << "row 0 is silence";
    EXPECT_EQ(t[64 * 256 + b], static_cast<uint8_t>(static_cast<int8_t>(b) + 128));
  }
}

TEST(Mixer, StepsForPeriods) {
  PlayerRig rig(20000);
  EXPECT_EQ(rig.p().rate_constant.get(), 175);
  struct Case {
    uint16_t period, step;
  } cases[] = {{428, 104}, {856, 52},   {113, 396}, {108, 414}, {907, 49},
               {100, 999}, {1000, 999}, {107, 999}, {908, 999}};
  for (const auto& c : cases) {
    Voice v{};
    v.step = 999;
    rig.p().SetVoiceStep(v, c.period);
    EXPECT_EQ(v.step, c.step) << "period " << c.period;
  }
}

// A block of 1024 bytes whose byte i is i mod 256 (a ramp), so a voice's value tells which
// byte it read.
struct RampRig : PlayerRig {
  RampRig() {
    seg = *files().AllocBlock(64);
    for (int i = 0; i < 1024; ++i)
      m().mem().Write8(seg, static_cast<uint16_t>(i), static_cast<uint8_t>(i));
    for (int n = 1; n <= 4; ++n) p().set_voice(n, Voice{});
    std::memset(&p().voice_enabled(1), 1, 4);
  }
  // Voice n playing the ramp at full volume from `offset`.
  void Play(int n, uint16_t offset, uint16_t end, uint16_t step = 256) {
    EditVoice(n, [&](Voice& v) {
      v.data = seg;
      v.offset = offset;
      v.end = end;
      v.step = step;
      v.volume = v.volume_row = 64;
    });
  }
  // What voice n gave in the last mono sum, the other voices being silent.
  int Value() { return p().MixMono() - 3 * 128; }
  static int Byte(int i) { return static_cast<uint8_t>(static_cast<int8_t>(i & 0xFF) + 128); }
  uint16_t seg;
};

TEST(Mixer, SilentVoices) {
  RampRig rig;
  EXPECT_EQ(rig.p().MixMono(), 512);
  auto s = rig.p().MixStereo();
  EXPECT_EQ(s.a, 256);
  EXPECT_EQ(s.b, 256);
}

TEST(Mixer, EndWithoutLoopStaysSilentWhereItStopped) {
  RampRig rig;
  rig.Play(1, 99, 100);
  rig.EditVoice(1, [](Voice& v) { v.fraction = 0x37; });
  EXPECT_EQ(rig.Value(), RampRig::Byte(99));
  EXPECT_EQ(rig.p().voice(1).offset, 100);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.Value(), 128);
    EXPECT_EQ(rig.p().voice(1).offset, 100);
    EXPECT_EQ(rig.p().voice(1).fraction, 0x37);
  }
  // A restart of its position (a retrigger) makes it audible again at once.
  rig.EditVoice(1, [](Voice& v) { v.offset = 0; });
  EXPECT_EQ(rig.Value(), RampRig::Byte(0));
}

TEST(Mixer, LoopWrapKeepsTheFractionAndDropsTheSurplus) {
  RampRig rig;
  rig.Play(1, 400, 400, 0x180);
  rig.EditVoice(1, [](Voice& v) {
    v.fraction = 0x80;
    v.loop_start = 200;
    v.loop_end = 300;
  });
  EXPECT_EQ(rig.Value(), RampRig::Byte(200));
  Voice v = rig.p().voice(1);
  EXPECT_EQ(v.end, 300);
  EXPECT_EQ(v.offset, 202);
  EXPECT_EQ(v.fraction, 0x00);
}

TEST(Mixer, FirstPassToPlayEndThenLoop) {
  RampRig rig;
  rig.Play(1, 0, 400);
  rig.EditVoice(1, [](Voice& v) {
    v.loop_start = 0;
    v.loop_end = 100;
  });
  for (int i = 0; i < 400; ++i) ASSERT_EQ(rig.Value(), RampRig::Byte(i)) << i;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 100; ++i) ASSERT_EQ(rig.Value(), RampRig::Byte(i)) << pass << ":" << i;
}

TEST(Mixer, DisabledVoiceGivesSilenceAndDoesNotMove) {
  RampRig rig;
  rig.Play(2, 10, 500);
  rig.p().voice_enabled(2) = 0;
  EXPECT_EQ(rig.p().MixMono(), 512);
  EXPECT_EQ(rig.p().voice(2).offset, 10);
  // Even while a volume effect runs on it.
  rig.EditVoice(2, [](Voice& v) {
    v.tick_effect = 0xA;
    v.tick_param = 0x40;
  });
  rig.EditSequencer([](player::Sequencer& s) { s.ticks_left = 5; });
  rig.p().PlayerTick();
  EXPECT_EQ(rig.p().MixMono(), 512);
}

TEST(Mixer, VoiceOrderAndPairSums) {
  RampRig rig;
  // Voice n reads byte 16 * n at full volume: values 128 + 16n.
  for (int n = 1; n <= 4; ++n) rig.Play(n, static_cast<uint16_t>(16 * n), 1000);
  auto s = rig.p().MixStereo();
  EXPECT_EQ(s.a, (128 + 16) + (128 + 64));  // voices 1 and 4
  EXPECT_EQ(s.b, (128 + 32) + (128 + 48));  // voices 2 and 3
  EXPECT_EQ(rig.p().MixMono(), 4 * 128 + 17 + 33 + 49 + 65);
  // The extremes: every voice at its top and bottom value.
  for (int n = 1; n <= 4; ++n) rig.Play(n, 127, 1000);
  EXPECT_EQ(rig.p().MixMono(), 1020);
  for (int n = 1; n <= 4; ++n) rig.Play(n, 128, 1000);
  EXPECT_EQ(rig.p().MixStereo().a, 0);
}

// A song that keeps every mixer path busy: loops, sample offsets past the end, retriggers,
// note cuts, tempo changes that make odd tick lengths, and the song's end.
ModWriter BusySong() {
  ModWriter w;
  ModSample looped = PlainSample(600);
  looped.loop_start = 100;
  looped.loop_length = 150;
  for (int i = 0; i < 1200; ++i) looped.data.push_back(static_cast<uint8_t>(i * 7));
  ModSample oneshot = PlainSample(300, 50);
  for (int i = 0; i < 600; ++i) oneshot.data.push_back(static_cast<uint8_t>(i * 13 + 5));
  ModSample from0 = looped;
  from0.loop_start = 0;
  ModSample tiny = PlainSample(40);  // a four-byte loop: many wraps between two ticks
  tiny.loop_start = 8;
  tiny.loop_length = 2;
  for (int i = 0; i < 80; ++i) tiny.data.push_back(static_cast<uint8_t>(i * 29 + 3));
  w.Sample(1, looped).Sample(2, oneshot).Sample(3, from0).Sample(4, tiny);
  w.Orders({0, 1, 0});
  const uint16_t notes[] = {428, 214, 856, 113, 320, 640};
  for (int p = 0; p < 2; ++p) {
    for (int r = 0; r < 64; ++r) {
      for (int v = 1; v <= 4; ++v) {
        int k = (r * 5 + v * 3 + p) % 11;
        ModCell c;
        if (k < 6) {
          c.period = notes[k];
          c.sample = static_cast<uint8_t>(1 + (r + v) % 4);
        }
        const uint8_t fx[][2] = {{0, 0},   {0x9, 4},    {0xE, 0x93}, {0x4, 0x48}, {0xA, 0x0F},
                                 {0x3, 8}, {0xE, 0xC2}, {0x0, 0x37}, {0x7, 0x24}, {0x1, 3}};
        c.effect = fx[(r + v) % 10][0];
        c.param = fx[(r + v) % 10][1];
        w.Cell(p, r, v, c);
      }
    }
  }
  w.Cell(0, 5, 4, {0, 0, 0xF, 0x97})
      .Cell(1, 9, 4, {0, 0, 0xF, 0x21})
      .Cell(1, 20, 4, {0, 0, 0xF, 3});
  return w;
}

template <bool kStereo>
void CompareBlockWithSingles(uint16_t rate, bool cut, uint32_t block, player::MixerForm form,
                             uint8_t mask = 0) {
  PlayerRig single(rate), blocked(rate, form);
  uint16_t m1 = single.LoadOrDie(BusySong(), cut);
  uint16_t m2 = blocked.LoadOrDie(BusySong(), cut);
  single.p().StartSong(m1);
  blocked.p().StartSong(m2);
  single.p().SetVoiceMask(mask);
  blocked.p().SetVoiceMask(mask);
  const uint32_t total = rate * 30u;  // past the song's end
  std::vector<uint32_t> want, got;
  for (uint32_t i = 0; i < total; ++i) {
    if constexpr (kStereo) {
      auto s = single.p().MixStereo();
      want.push_back(s.a << 16 | s.b);
    } else {
      want.push_back(single.p().MixMono());
    }
    single.p().tick_countdown = static_cast<uint16_t>(single.p().tick_countdown.get() - 1);
    if (single.p().tick_countdown.get() == 0) single.p().PlayerTick();
  }
  std::vector<uint16_t> mono(block);
  std::vector<player::StereoSums> stereo(block);
  for (uint32_t done = 0; done < total; done += block) {
    uint32_t n = std::min(block, total - done);
    if constexpr (kStereo) {
      blocked.p().MixBlockStereo(stereo.data(), n);
      for (uint32_t i = 0; i < n; ++i) got.push_back(stereo[i].a << 16 | stereo[i].b);
    } else {
      blocked.p().MixBlockMono(mono.data(), n);
      got.insert(got.end(), mono.begin(), mono.begin() + n);
    }
  }
  EXPECT_FALSE(single.p().IsSongRunning()) << "the comparison runs past the song's end";
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(want[i], got[i]) << "sample " << i;
  for (int n = 1; n <= 4; ++n)
    EXPECT_EQ(single.p().voice(n), blocked.p().voice(n)) << "voice " << n;
  EXPECT_EQ(single.p().tick_countdown.get(), blocked.p().tick_countdown.get());
}

TEST(Sequencer, TicksInARunGiveWhatSingleTicksGive) {
  // Runs of every length the callers use (none, one, a block's worth, long ones) against
  // one tick at a time, from the start to well past the song's end.
  PlayerRig single, run;
  uint16_t m1 = single.LoadOrDie(BusySong(), false);
  uint16_t m2 = run.LoadOrDie(BusySong(), false);
  single.p().StartSong(m1);
  run.p().StartSong(m2);
  static constexpr uint32_t kRuns[] = {1, 0, 5, 31, 2, 200, 1, 63, 700};
  uint32_t ticks = 0;
  for (int pass = 0; pass < 4; ++pass) {
    for (uint32_t n : kRuns) {
      for (uint32_t i = 0; i < n; ++i) single.p().PlayerTick();
      run.p().PlayerTicks(n);
      ticks += n;
      ASSERT_EQ(single.p().sequencer(), run.p().sequencer()) << "after " << ticks << " ticks";
      for (int v = 1; v <= 4; ++v)
        ASSERT_EQ(single.p().voice(v), run.p().voice(v)) << "voice " << v << ", " << ticks;
      ASSERT_EQ(single.p().tick_countdown.get(), run.p().tick_countdown.get()) << ticks;
      ASSERT_EQ(single.p().samples_per_tick.get(), run.p().samples_per_tick.get()) << ticks;
    }
  }
  EXPECT_FALSE(single.p().IsSongRunning()) << "the comparison runs past the song's end";
}

TEST(Mixer, BlockFormsGiveWhatSingleSamplesGive) {
  // At 31250 Hz every step is at most one byte; at 10000 Hz the highest notes step three
  // bytes, so a wrap drops the surplus of its last advance. Cut and uncut loops give first
  // passes that end on the loop's end and past it.
  struct Case {
    uint16_t rate;
    bool cut;
    uint32_t block;
  } cases[] = {{31250, true, 1},    {31250, true, 7}, {31250, true, 512},  {31250, true, 4096},
               {31250, false, 512}, {10000, true, 7}, {10000, false, 4096}};
  for (bool vector : {true, false}) {
    if (vector && !player::Player::VectorMixerAvailable()) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "vector " << vector << ", " << c.rate << " Hz, cut "
                                        << c.cut << ", block " << c.block);
      const auto form = vector ? player::MixerForm::kFastest : player::MixerForm::kPlain;
      CompareBlockWithSingles<false>(c.rate, c.cut, c.block, form);
      CompareBlockWithSingles<true>(c.rate, c.cut, c.block, form);
    }
    // With voices muted: one of each pair sum, a whole pair, all four.
    for (uint8_t mask : {0x1, 0x6, 0xF}) {
      SCOPED_TRACE(::testing::Message() << "vector " << vector << ", mask " << int(mask));
      const auto form = vector ? player::MixerForm::kFastest : player::MixerForm::kPlain;
      CompareBlockWithSingles<false>(31250, true, 512, form, mask);
      CompareBlockWithSingles<true>(10000, false, 7, form, mask);
    }
  }
}

// The stereo sums of BusySong at 20000 Hz, a block at a time, with the mask set to
// `masks[k]` from sample k * 20000 on (one mask a second).
std::vector<player::StereoSums> StereoWithMasks(const std::vector<uint8_t>& masks) {
  PlayerRig rig;
  rig.p().StartSong(rig.LoadOrDie(BusySong()));
  std::vector<player::StereoSums> out(20000 * masks.size());
  for (size_t k = 0; k < masks.size(); ++k) {
    rig.p().SetVoiceMask(masks[k]);
    rig.p().MixBlockStereo(out.data() + k * 20000, 20000);
  }
  return out;
}

TEST(Mixer, MutedVoiceIsAbsentAndPlaysOnUnheard) {
  // Stereo: voices 1 + 4 make the first sum, 2 + 3 the second, so muting voice 2 and
  // muting voice 3 must each leave the other's part of the second sum, and the first sum,
  // exactly as without the mask; muting both leaves the silence 256.
  const auto all = StereoWithMasks({0, 0, 0, 0});
  const auto no2 = StereoWithMasks({2, 2, 2, 2});
  const auto no3 = StereoWithMasks({4, 4, 4, 4});
  const auto no23 = StereoWithMasks({6, 6, 6, 6});
  ASSERT_EQ(all.size(), no2.size());
  size_t heard2 = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(no2[i].a, all[i].a) << i;
    ASSERT_EQ(no23[i].a, all[i].a) << i;
    ASSERT_EQ(no23[i].b, 256) << i;
    ASSERT_EQ(no2[i].b + no3[i].b - 256, all[i].b) << i;
    heard2 += no3[i].b != 256;
  }
  EXPECT_GT(heard2, all.size() / 4) << "voice 2 is heard in the fixture";
  // Muted for the first two seconds and heard again: from then on the same as never muted,
  // because the voice kept its place while it was muted.
  const auto back = StereoWithMasks({2, 2, 0, 0});
  for (size_t i = 40000; i < all.size(); ++i) {
    ASSERT_EQ(back[i].a, all[i].a) << i;
    ASSERT_EQ(back[i].b, all[i].b) << i;
  }
}

TEST(Mixer, VoiceMaskDefaultsToNoneAndOutlastsStartSong) {
  PlayerRig rig;
  uint16_t mod = rig.LoadOrDie(BusySong());
  EXPECT_EQ(rig.p().VoiceMask(), 0);
  rig.p().SetVoiceMask(0xF5);
  EXPECT_EQ(rig.p().VoiceMask(), 0x5) << "bits past the four voices are dropped";
  rig.p().StartSong(mod);
  EXPECT_EQ(rig.p().VoiceMask(), 0x5);
}

TEST(Mixer, BlockFormsWrapThePositionAt16BitsLikeSingleSamples) {
  // A position that passes offset 65535 wraps to the start of the block and plays on: the
  // 16-bit offset of the 8086 form, in both forms.
  std::vector<uint16_t> results[2];
  for (int form = 0; form < 2; ++form) {
    PlayerRig rig;
    uint16_t seg = *rig.files().AllocBlock(4096);
    for (uint32_t i = 0; i < 65535; ++i)
      rig.m().mem().Write8(seg, static_cast<uint16_t>(i), static_cast<uint8_t>(i * 3));
    std::memset(&rig.p().voice_enabled(1), 1, 4);
    Voice v{};
    v.data = seg;
    v.offset = 65500;
    v.end = 65534;
    v.step = 0x0301;
    v.volume = v.volume_row = 64;
    rig.p().set_voice(2, v);
    rig.p().tick_countdown = 30000;
    std::vector<uint16_t> out(200);
    if (form == 0)
      for (auto& o : out) o = rig.p().MixMono();
    else
      rig.p().MixBlockMono(out.data(), 200);
    results[form] = out;
    EXPECT_LT(rig.p().voice(2).offset, 65500) << "the offset wrapped";
  }
  EXPECT_EQ(results[0], results[1]);
}

TEST(Mixer, BlockFromAZeroCountdownWrapsLikeTheWord) {
  PlayerRig rig;
  uint16_t mod = rig.LoadOrDie(BusySong());
  rig.p().StartSong(mod);
  rig.p().tick_countdown = 0;
  uint8_t ticks_left = rig.p().sequencer().ticks_left;
  std::vector<uint16_t> out(65535);
  rig.p().MixBlockMono(out.data(), 65535);
  EXPECT_EQ(rig.p().tick_countdown.get(), 1);
  EXPECT_EQ(rig.p().sequencer().ticks_left, ticks_left) << "no tick yet";
  rig.p().MixBlockMono(out.data(), 1);
  EXPECT_EQ(rig.p().sequencer().ticks_left, ticks_left - 1);
}

}  // namespace
}  // namespace quavel::testing
