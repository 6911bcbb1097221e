#pragma once
// The two parallel ports' data latches (0x378 and 0x278), each wired to an 8-bit DAC: the
// DAC's output is the latch's value, held until the next write. The pair is wired as a
// stereo rig, 0x378 left and 0x278 right; the output stream has one frame per moment at
// which a latch was written (writes at one moment, as in one interrupt handler, make one
// frame), stamped with that moment, at the rate of the timer that paces the writes.
#include <cstdint>

#include "platform/io.h"
#include "platform/machine.h"
#include "platform/pcm_stream.h"
#include "platform/types.h"

namespace quavel::platform {

class ParallelPorts : public PortDevice, public RunSink {
 public:
  static constexpr uint16_t kLpt1 = 0x378;
  static constexpr uint16_t kLpt2 = 0x278;

  explicit ParallelPorts(Machine& m);

  uint8_t latch(uint16_t port) const { return port == kLpt2 ? right_ : left_; }
  // Frames: 2 channels, unsigned 8-bit, channel 0 the latch at 0x378 and 1 the one at 0x278.
  std::vector<PcmChunk> TakeOutput() { return out_.Take(); }
  PcmStream& output() { return out_; }
  uint64_t writes() const { return writes_; }

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  bool OutRun(const uint16_t* ports, int nports, const uint8_t* values, size_t n,
              const TimerRun& run) override;
  void StoreRun(uint32_t, uint32_t, const uint8_t*, size_t, const TimerRun&) override {}

 private:
  PcmFormat Format() const;
  void Record(Time t);
  Machine& m_;
  PcmStream out_;
  uint8_t left_ = 0, right_ = 0;
  uint8_t control_[2] = {0x0C, 0x0C};
  uint64_t writes_ = 0;
  std::vector<uint8_t> scratch_;
};

}  // namespace quavel::platform
