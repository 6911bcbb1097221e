#pragma once
// The output devices, the requested rates and how each device's whole-number divisor turns a
// requested rate into the rate the hardware really produces.
#include <cstdint>

namespace quavel::sound {

// The setup screen's entry numbers.
enum OutputDevice : uint16_t {
  kSbProMono = 0,    // card, 8-bit high-speed DMA, Pro mixer set to mono
  kSbProStereo = 1,  // card, 8-bit high-speed DMA, Pro mixer set to stereo
  kDacLpt1 = 2,      // 8-bit DAC on the data latch at 0x378
  kDacLpt2 = 3,      // 8-bit DAC on the data latch at 0x278
  kDacStereo = 4,    // a DAC on each port
  kSbLowSpeed = 5,   // card, 8-bit single-cycle DMA at normal speed
  kSb16Stereo = 6,   // 16-bit card, 16-bit stereo DMA at 44100 Hz
};
constexpr uint16_t kDeviceCount = 7;
// The devices' names, as the sample handlers and the tools call them.
constexpr const char* kDeviceNames[kDeviceCount] = {
    "SbProMono", "SbProStereo", "DacLpt1", "DacLpt2", "DacStereo", "SbLowSpeed", "Sb16Stereo"};

// The setup screen's rate levels run 0..7.
constexpr int kRateLevels = 8;
// A device and a rate level that the setup screen could have chosen.
constexpr bool IsValidChoice(int device, int rate_level) {
  return device >= 0 && device < kDeviceCount && rate_level >= 0 && rate_level < kRateLevels;
}

constexpr bool IsCardDevice(uint16_t d) {
  return d == kSbProMono || d == kSbProStereo || d == kSbLowSpeed || d == kSb16Stereo;
}
constexpr bool IsDacDevice(uint16_t d) {
  return d == kDacLpt1 || d == kDacLpt2 || d == kDacStereo;
}
constexpr bool IsStereoDevice(uint16_t d) {
  return d == kSbProStereo || d == kDacStereo || d == kSb16Stereo;
}
// Bytes the output step delivers per sample.
constexpr int FrameBytes(uint16_t d) {
  return d == kSb16Stereo ? 4 : (d == kSbProStereo || d == kDacStereo) ? 2 : 1;
}

// The program's timer constant: the 8253's input clock as the program reckons it.
constexpr uint32_t kTimerClock = 1192737;

// The effective mixing rate for a device and a requested rate; 0 gives 0.
uint16_t ComputeMixRate(uint16_t device, uint16_t rate);
// The card's time constant for a device at a mixing rate (0 for the devices without one).
uint8_t ComputeTimeConstant(uint16_t device, uint16_t mix_rate);
// floor(kTimerClock / rate) as the 16-bit divisor; a rate of 0 gives 0 (counted as 65536).
uint16_t TimerDivisor(uint16_t rate);
// floor(3506176 / mix_rate): the mixer's step numerator (0 for a rate of 0).
uint16_t ComputeRateConstant(uint16_t mix_rate);

}  // namespace quavel::sound
