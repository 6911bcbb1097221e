#pragma once
// Channel 0 of the 8253/8254 programmable interval timer, the PC's IRQ 0.
#include <cstdint>

#include "platform/bus.h"
#include "platform/io.h"
#include "platform/types.h"

namespace quavel::platform {

// Channel 0 of the interval timer, wired to IRQ 0. Control word 0x36 (channel 0, low byte
// then high byte, mode 3) at 0x43, then the divisor's two bytes at 0x40; divisor 0 counts
// as 65536. The new rate starts when the high byte arrives.
class Pit : public PortDevice, public EventSource {
 public:
  explicit Pit(Bus& bus);

  uint32_t divisor() const { return divisor_; }  // 1..65536
  // Rate in Hz as a fraction kPitClockHz / divisor.
  double RateHz() const { return static_cast<double>(kPitClockHz) / divisor_; }
  // Time of the k-th interrupt after the last one delivered (k = 1 is the next one).
  Time InterruptTime(uint64_t k) const {
    return origin_ + ClockEdge(static_cast<int64_t>(count_ + k), kPitClockHz, divisor_);
  }
  // How many interrupts fall due at or before t.
  uint64_t InterruptsUntil(Time t) const;
  // Counts n interrupts as delivered (the bulk path of the machine).
  void Skip(uint64_t n) { count_ += n; }
  // When the current divisor was loaded, and the interrupts delivered since.
  Time origin() const { return origin_; }
  uint64_t delivered() const { return count_; }

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  Time NextEventTime() const override { return InterruptTime(1); }
  void OnEvent(Time t) override;

 private:
  void Load(uint32_t divisor);
  Bus& bus_;
  uint32_t divisor_ = 65536;
  Time origin_ = 0;     // when the current divisor was loaded
  uint64_t count_ = 0;  // interrupts since then
  uint8_t mode_ = 0x36;
  bool low_written_ = false;
  uint8_t low_ = 0;
};

}  // namespace quavel::platform
