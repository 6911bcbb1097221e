#pragma once
// The output devices, the requested rates and how each device's whole-number divisor turns a
// requested rate into the rate the hardware really produces.
//
// Every fact about a device is one row of kDevices: its name, its family, how it is clocked
// (which is also how the card moves its frames), its frame and the column of the rate table
// it reads. The predicates below, the sample handlers' registration (sound/output.cpp), the
// setup screen's bounds and the tools' device names are all derived from the table, so a new
// device is a new row here, an enumerator beside it and the code of its own kind of output.
#include <array>
#include <cstdint>

#include "sys/counts.h"

namespace quavel::sound {

// The setup screen's entry numbers: the rows of kDevices, in order.
enum OutputDevice : uint16_t {
  kSbProMono = 0,    // card, 8-bit high-speed DMA, Pro mixer set to mono
  kSbProStereo = 1,  // card, 8-bit high-speed DMA, Pro mixer set to stereo
  kDacLpt1 = 2,      // 8-bit DAC on the data latch at 0x378
  kDacLpt2 = 3,      // 8-bit DAC on the data latch at 0x278
  kDacStereo = 4,    // a DAC on each port
  kSbLowSpeed = 5,   // card, 8-bit single-cycle DMA at normal speed
  kSb16Stereo = 6,   // 16-bit card, 16-bit stereo DMA at 44100 Hz
};

enum class Family : uint8_t {
  kCard,  // the sound card: a driver, DMA from a frame buffer (sound/sound_blaster.h)
  kDac,   // DACs on the printer ports' latches, written by the output step (sound/lpt_dac.h)
};
// How a device's divisor turns a requested rate into the real one, and for the card how it
// moves its frames.
enum class Clock : uint8_t {
  kHighSpeed,   // card time constant, 8-bit high-speed auto-initialised DMA
  kTimer,       // the timer's divisor alone: the DACs
  kLowSpeed,    // card time constant at normal speed, 8-bit single-cycle DMA
  kSixteenBit,  // the 16-bit card converts at 44100 Hz; the timer keeps the asked rate
};

// The printer ports' data latches, where the DACs sit.
constexpr uint16_t kLpt1Data = 0x378;
constexpr uint16_t kLpt2Data = 0x278;

struct DeviceRow {
  const char* name;  // as the sample handlers and the tools call it
  Family family;
  Clock clock;
  bool stereo;          // voices 2 + 3 and 1 + 4 apart (the card's halves, the two latches)
  uint8_t frame_bytes;  // what the output step delivers per sample
  uint8_t rate_column;  // byte offset of the device's column in a RateTable row
  // A DAC device's latches, one frame byte each in the frame's order: the stereo device's
  // first byte (voices 2 + 3) goes to LPT2, its second to LPT1, which the machine wires to the
  // same sides as the card's halves. Unused entries 0.
  std::array<uint16_t, 2> latches = {};
};

inline constexpr DeviceRow kDevices[] = {
    {"SbProMono", Family::kCard, Clock::kHighSpeed, false, 1, 0},
    {"SbProStereo", Family::kCard, Clock::kHighSpeed, true, 2, 2},
    {"DacLpt1", Family::kDac, Clock::kTimer, false, 1, 4, {kLpt1Data}},
    {"DacLpt2", Family::kDac, Clock::kTimer, false, 1, 4, {kLpt2Data}},
    {"DacStereo", Family::kDac, Clock::kTimer, true, 2, 4, {kLpt2Data, kLpt1Data}},
    {"SbLowSpeed", Family::kCard, Clock::kLowSpeed, false, 1, 6},
    {"Sb16Stereo", Family::kCard, Clock::kSixteenBit, true, 4, 0},
};
constexpr uint16_t kDeviceCount = static_cast<uint16_t>(std::size(kDevices));
static_assert(kDeviceCount == sys::kOutputDevices, "one row per device (sys/counts.h)");
// The devices' names, as the sample handlers and the tools call them.
constexpr std::array<const char*, kDeviceCount> DeviceNames() {
  std::array<const char*, kDeviceCount> names{};
  for (uint16_t d = 0; d < kDeviceCount; ++d) names[d] = kDevices[d].name;
  return names;
}
inline constexpr std::array<const char*, kDeviceCount> kDeviceNames = DeviceNames();

// The setup screen's rate levels run 0..kRateLevels - 1.
using sys::kRateLevels;
// A device and a rate level that the setup screen could have chosen.
constexpr bool IsValidChoice(int device, int rate_level) {
  return device >= 0 && device < kDeviceCount && rate_level >= 0 && rate_level < kRateLevels;
}

constexpr bool IsCardDevice(uint16_t d) {
  return d < kDeviceCount && kDevices[d].family == Family::kCard;
}
constexpr bool IsDacDevice(uint16_t d) {
  return d < kDeviceCount && kDevices[d].family == Family::kDac;
}
constexpr bool IsStereoDevice(uint16_t d) {
  return d < kDeviceCount && kDevices[d].stereo;
}
// The card's 16-bit device: DMA channel 5, 44100 Hz, 16-bit signed frames.
constexpr bool Is16BitDevice(uint16_t d) {
  return d < kDeviceCount && kDevices[d].clock == Clock::kSixteenBit;
}
// Bytes the output step delivers per sample.
constexpr int FrameBytes(uint16_t d) {
  return d < kDeviceCount ? kDevices[d].frame_bytes : 1;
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
