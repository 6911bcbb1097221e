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

// The latches a DAC device writes, one frame byte each, in the frame's order (its row's
// latches, sound/rates.h).
template <uint16_t D>
constexpr std::array<uint16_t, FrameBytes(D)> DacPorts() {
  static_assert(IsDacDevice(D));
  std::array<uint16_t, FrameBytes(D)> ports{};
  for (size_t i = 0; i < ports.size(); ++i) ports[i] = kDevices[D].latches[i];
  return ports;
}

}  // namespace quavel::sound
