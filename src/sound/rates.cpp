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
  const Clock clock = device < kDeviceCount ? kDevices[device].clock : Clock::kSixteenBit;
  switch (clock) {
    case Clock::kHighSpeed: {
      uint32_t tc = HighSpeedConstant(rate);
      return static_cast<uint16_t>(256000000u / (65536u - 256u * tc));
    }
    case Clock::kTimer: {
      uint32_t d = kTimerClock / rate;
      return static_cast<uint16_t>(d ? kTimerClock / d : 0);
    }
    case Clock::kLowSpeed: {
      uint32_t t = 1000000u / rate;
      return static_cast<uint16_t>(t ? 1000000u / t : 0);
    }
    case Clock::kSixteenBit:  // the timer keeps the asked rate; the card converts at 44100 Hz
      break;
  }
  return rate;
}

uint8_t ComputeTimeConstant(uint16_t device, uint16_t mix_rate) {
  if (mix_rate == 0 || device >= kDeviceCount) return 0;
  switch (kDevices[device].clock) {
    case Clock::kHighSpeed:  // a stereo card interleaves two channels: twice the rate
      return HighSpeedConstant(IsStereoDevice(device) ? 2u * mix_rate : mix_rate);
    case Clock::kLowSpeed:
      return static_cast<uint8_t>(256u - 1000000u / mix_rate);
    case Clock::kTimer:
    case Clock::kSixteenBit:
      break;
  }
  return 0;
}

uint16_t TimerDivisor(uint16_t rate) {
  return rate == 0 ? 0 : static_cast<uint16_t>(kTimerClock / rate);
}

uint16_t ComputeRateConstant(uint16_t mix_rate) {
  return mix_rate == 0 ? 0 : static_cast<uint16_t>(3506176u / mix_rate);
}

}  // namespace quavel::sound
