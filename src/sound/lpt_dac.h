#pragma once
// The parallel-port DACs: the device family without a driver. An 8-bit DAC on a printer
// port's data latch sounds each byte as it is written, with nothing to detect, start or
// stop, so the sample handler's output step writes the latches itself (sound/output.cpp)
// and playback only runs the timer for them. What the family needs is which latches a
// device writes.
#include <array>
#include <cstdint>

#include "sound/rates.h"

namespace quavel::sound {

constexpr uint16_t kLpt1Data = 0x378;
constexpr uint16_t kLpt2Data = 0x278;

// The latches a DAC device writes, one frame byte each, in the frame's order: the stereo
// device's first byte (voices 2 + 3) goes to LPT2, its second to LPT1, which the machine wires
// to the same sides as the card's halves (platform/parallel_port.h).
template <uint16_t D>
constexpr std::array<uint16_t, FrameBytes(D)> DacPorts() {
  static_assert(IsDacDevice(D));
  if constexpr (D == kDacStereo) {
    return {kLpt2Data, kLpt1Data};
  } else {
    return {D == kDacLpt1 ? kLpt1Data : kLpt2Data};
  }
}

}  // namespace quavel::sound
