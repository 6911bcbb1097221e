#pragma once
// The two parallel ports' data latches (0x378 and 0x278), each wired to an 8-bit DAC: the
// DAC's output is the latch's value, held until the next write. Each latch's stream has one
// frame per moment at which it was written (writes at one moment, as in one interrupt
// handler, make one frame), stamped with that moment, at the rate of the timer that paces
// the writes.
#include <cstdint>

#include "platform/bus.h"
#include "platform/io.h"
#include "platform/pcm_stream.h"
#include "platform/types.h"

namespace quavel::platform {

class ParallelPorts : public PortDevice, public BatchSink {
 public:
  static constexpr uint16_t kLpt1 = 0x378;
  static constexpr uint16_t kLpt2 = 0x278;
  // How the pair is wired to the listener's speakers: the DAC at 0x278 drives the left one
  // and the DAC at 0x378 the right one. The stereo output step writes voices 2 + 3 to 0x278
  // and voices 1 + 4 to 0x378, the same sums the Sound Blaster frames put in their left and
  // right halves, so every voice sits on the same side on all three stereo devices.
  static constexpr uint16_t kLeftLatch = kLpt2;
  static constexpr uint16_t kRightLatch = kLpt1;

  explicit ParallelPorts(Bus& bus);

  uint8_t latch(uint16_t port) const { return port == kLpt2 ? value_[1] : value_[0]; }
  // One DAC's frames: 1 channel, unsigned 8-bit.
  std::vector<PcmChunk> TakeOutput(uint16_t port) { return out_[port == kLpt2 ? 1 : 0].Take(); }
  // The pair: 2 channels (kLeftLatch, kRightLatch), one frame per moment at which either
  // was written.
  std::vector<PcmChunk> TakeStereo();
  uint64_t writes() const { return writes_; }

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  bool OutBatch(const uint16_t* ports, int nports, const uint8_t* values, size_t n,
                const BatchTimes& times) override;
  void StoreBatch(uint32_t, uint32_t, const uint8_t*, size_t, const BatchTimes&) override {}

 private:
  PcmFormat Format() const;
  void Record(int i, const FrameClock& at);
  Bus& bus_;
  PcmStream out_[2];
  uint8_t value_[2] = {0, 0};
  uint8_t control_[2] = {0x0C, 0x0C};
  uint8_t taken_[2] = {0, 0};  // left and right as of the pair's last frames taken
  uint64_t writes_ = 0;
  std::vector<uint8_t> scratch_;
};

}  // namespace quavel::platform
