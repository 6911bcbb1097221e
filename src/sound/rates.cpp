#include "sound/rates.h"

namespace quavel::sound {

namespace {
// High byte of the 16-bit value 65536 - floor(256000000 / r): the high-speed time constant.
uint8_t HighSpeedConstant(uint32_t r) {
  uint32_t t = 256000000u / r;
  return static_cast<uint8_t>(((65536u - t) & 0xFFFFu) >> 8);
}
}  // namespace

uint16_t ComputeMixRate(uint16_t device, uint16_t rate) {
  if (rate == 0) return 0;
  switch (device) {
    case kSbProMono:
    case kSbProStereo: {
      uint32_t tc = HighSpeedConstant(rate);
      return static_cast<uint16_t>(256000000u / (65536u - 256u * tc));
    }
    case kDacLpt1:
    case kDacLpt2:
    case kDacStereo: {
      uint32_t d = kTimerClock / rate;
      return static_cast<uint16_t>(d ? kTimerClock / d : 0);
    }
    case kSbLowSpeed: {
      uint32_t t = 1000000u / rate;
      return static_cast<uint16_t>(t ? 1000000u / t : 0);
    }
    default:  // the 16-bit card keeps the asked rate for the timer; it converts at 44100 Hz
      return rate;
  }
}

uint8_t ComputeTimeConstant(uint16_t device, uint16_t mix_rate) {
  if (mix_rate == 0) return 0;
  switch (device) {
    case kSbProMono:
      return HighSpeedConstant(mix_rate);
    case kSbProStereo:  // the card interleaves two channels: twice the rate
      return HighSpeedConstant(2u * mix_rate);
    case kSbLowSpeed:
      return static_cast<uint8_t>(256u - 1000000u / mix_rate);
    default:
      return 0;
  }
}

uint16_t TimerDivisor(uint16_t rate) {
  return rate == 0 ? 0 : static_cast<uint16_t>(kTimerClock / rate);
}

uint16_t ComputeRateConstant(uint16_t mix_rate) {
  return mix_rate == 0 ? 0 : static_cast<uint16_t>(3506176u / mix_rate);
}

}  // namespace quavel::sound
