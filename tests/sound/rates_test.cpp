// Selection: the RateTable, the mixing rate of every device at every level, the timing values
// and the timer divisors and time constants that follow from it.
#include <gtest/gtest.h>

#include "sound_rig.h"

namespace quavel::testing {
namespace {

using sound::ComputeMixRate;

// Mixing rate, time constant and timer divisor per device (row) and rate level (column).
constexpr uint16_t kMixRate[sound::kDeviceCount][sound::kRateLevels] = {
    {10000, 14925, 20000, 25000, 29411, 34482, 40000, 43478},
    {10000, 12987, 15873, 17857, 20000, 22727, 26315, 31250},
    {10023, 15097, 20215, 25377, 30583, 35080, 41128, 45874},
    {10023, 15097, 20215, 25377, 30583, 35080, 41128, 45874},
    {10023, 15097, 20215, 25377, 30583, 35080, 41128, 45874},
    {5000, 8000, 12048, 15151, 17241, 19230, 21276, 23255},
    {10000, 15000, 20000, 25000, 30000, 35000, 40000, 44500},
};
// A constant is 256 minus the sample period in microseconds: 1000000 / 43478 = 23 gives 233. The
// zero rows are the DACs and the 16-bit card, which take no time constant.
constexpr uint8_t kTimeConstant[sound::kDeviceCount][sound::kRateLevels] = {
    {156, 189, 206, 216, 222, 227, 231, 233},
    {206, 217, 224, 228, 231, 234, 237, 240},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {56, 131, 173, 190, 198, 204, 209, 213},
    {0, 0, 0, 0, 0, 0, 0, 0},
};
// The PIT clock of about 1.193 MHz divided by the mixing rate, fraction dropped: 1193182 / 43478 =
// 27.4 gives 27.
constexpr uint16_t kDivisor[sound::kDeviceCount][sound::kRateLevels] = {
    {119, 79, 59, 47, 40, 34, 29, 27}, {119, 91, 75, 66, 59, 52, 45, 38},
    {119, 79, 59, 47, 39, 34, 29, 26}, {119, 79, 59, 47, 39, 34, 29, 26},
    {119, 79, 59, 47, 39, 34, 29, 26}, {238, 149, 98, 78, 69, 62, 56, 51},
    {119, 79, 59, 47, 39, 34, 29, 26},
};

// One rig serves all combinations, so each selection must fully replace the values left by the one
// before.
TEST(Rates, EveryDeviceAndLevel) {
  SoundRig rig;
  for (uint16_t d = 0; d < sound::kDeviceCount; ++d) {
    for (uint8_t level = 0; level < sound::kRateLevels; ++level) {
      SCOPED_TRACE(::testing::Message() << "device " << d << " level " << int(level));
      rig.Select(d, level);
      auto& p = rig.player();
      uint16_t mix = kMixRate[d][level];
      EXPECT_EQ(p.mix_rate.get(), mix);
      // The player ticks 50 times a second, so a tick is mix / 50 frames, rounded down. The
      // countdown starts at a whole tick.
      EXPECT_EQ(p.base_samples_per_tick.get(), mix / 50);
      EXPECT_EQ(p.samples_per_tick.get(), mix / 50);
      EXPECT_EQ(p.tick_countdown.get(), mix / 50);
      EXPECT_EQ(p.rate_constant.get(), 3506176 / mix);
      EXPECT_EQ(sound::ComputeTimeConstant(d, mix), kTimeConstant[d][level]);
      EXPECT_EQ(sound::TimerDivisor(mix), kDivisor[d][level]);
    }
  }
}

// These are the rates asked for, before ComputeMixRate fits them to the hardware: 44500 here
// becomes 43478 on the Pro in mono. A device past the table gives 0.
TEST(Rates, RateTableColumnsAndTheWordsInTheDataSegment) {
  SoundRig rig;
  auto& o = rig.out();
  EXPECT_EQ(o.RequestedRate(sound::kSbProMono, 7), 44500);
  EXPECT_EQ(o.RequestedRate(sound::kSbProStereo, 7), 32000);
  EXPECT_EQ(o.RequestedRate(sound::kDacStereo, 3), 25000);
  EXPECT_EQ(o.RequestedRate(sound::kSbLowSpeed, 0), 5000);
  EXPECT_EQ(o.RequestedRate(sound::kSb16Stereo, 4), 30000);
  EXPECT_EQ(o.RequestedRate(sound::kDeviceCount, 0), 0);
}

TEST(Rates, ExamplesAndEdges) {
  struct Case {
    uint16_t device, rate, mix;
  } cases[] = {
      {sound::kSbProMono, 44500, 43478},   {sound::kSbProMono, 30000, 29411},
      {sound::kSbProStereo, 32000, 31250}, {sound::kDacLpt1, 44500, 45874},
      {sound::kDacLpt2, 10000, 10023},     {sound::kSbLowSpeed, 23000, 23255},
      {sound::kSbLowSpeed, 5000, 5000},    {sound::kSb16Stereo, 44500, 44500},
      {sound::kSbProMono, 0, 0},           {sound::kDacStereo, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ComputeMixRate(c.device, c.rate), c.mix) << c.device;
  // Timing values at a few rates.
  EXPECT_EQ(43478 / 50, 869);
  EXPECT_EQ(sound::ComputeRateConstant(43478), 80);
  EXPECT_EQ(sound::ComputeRateConstant(45874), 76);
  EXPECT_EQ(sound::ComputeRateConstant(5000), 701);
  // A rate of 0 must give 0 here and in TimerDivisor, not a division by zero.
  EXPECT_EQ(sound::ComputeRateConstant(0), 0);
  EXPECT_EQ(sound::TimerDivisor(0), 0);
  EXPECT_EQ(sound::TimerDivisor(43478), 27);
  EXPECT_EQ(sound::TimerDivisor(5000), 238);
  // The high-speed stereo constant is for twice the rate; the low-speed one is 256 - 1e6/r.
  EXPECT_EQ(sound::ComputeTimeConstant(sound::kSbProMono, 43478), 0xE9);
  // Twice 31250 is 62500, a period of 16 microseconds, and 256 - 16 = 240 = 0xF0.
  EXPECT_EQ(sound::ComputeTimeConstant(sound::kSbProStereo, 31250), 0xF0);
  EXPECT_EQ(sound::ComputeTimeConstant(sound::kSbLowSpeed, 23255), 0xD5);
}

TEST(Rates, SelectionBindsTheDeviceAndReportsDetection) {
  SoundRig rig;
  for (uint16_t d = 0; d < sound::kDeviceCount; ++d) {
    // The result tells whether a card was found, so it is true for the DAC devices as well.
    EXPECT_TRUE(rig.Select(d, 2));
    EXPECT_EQ(rig.out().device(), d);
    EXPECT_EQ(rig.out().bound_entry(), rig.out().handler_address(d));
    EXPECT_EQ(rig.out().card().base_port(), 0x220);
    EXPECT_EQ(rig.out().card().dma_record().address_port, d == sound::kSb16Stereo ? 0xC4 : 0x02);
  }
  // The VolumeTable is built: volume 32, byte 0x80 gives 64.
  EXPECT_EQ(rig.player().volume_table()[32 * 256 + 0x80], 64);
  // A device past the table binds nothing; the result is the detection's.
  platform::FarPtr before = rig.out().bound_entry();
  EXPECT_TRUE(rig.out().SelectOutput(sound::kDeviceCount, 20000));
  // The earlier device's entry survives the bad selection, but the start below must still be
  // refused and leave the playback flag at 0.
  EXPECT_EQ(rig.out().bound_entry(), before);
  EXPECT_FALSE(rig.out().StartPlayback(rig.LoadTones())) << "nothing bound to hook";
  EXPECT_EQ(rig.player().playback_active.get(), 0);
}

// Detection runs even for a printer-port DAC, so the selection reports failure although that
// device needs no card. Its mixing rate is set all the same.
TEST(Rates, NoCardFailsDetectionOnEveryDevice) {
  SoundRig rig({platform::CardModel::kNone});
  EXPECT_FALSE(rig.Select(sound::kDacLpt1, 7));
  EXPECT_EQ(rig.out().card().base_port(), sound::SoundBlaster::kNoCardPort);
  EXPECT_FALSE(rig.out().card().found());
  EXPECT_EQ(rig.player().mix_rate.get(), 45874) << "the rest of the selection stands";
}

}  // namespace
}  // namespace quavel::testing
