#pragma once
// Timer and interrupts: the two 8259A interrupt controllers and channel 0 of the 8253/8254
// interval timer. The CPU's interrupt flag and the vector table live in the Machine.
#include <cstdint>

#include "platform/io.h"
#include "platform/types.h"

namespace quavel::platform {

class Machine;

// One 8259A. IRQ n of the master is vector 08h + n; the slave's IRQs 8..15 are 70h..77h and
// reach the master through its IRQ 2. Fixed priorities: a lower IRQ number is served first,
// and an in-service IRQ blocks every request of equal or lower priority until its
// end-of-interrupt.
class Pic8259 {
 public:
  uint8_t irr = 0;        // requests waiting
  uint8_t isr = 0;        // in service
  uint8_t imr = 0;        // masked lines
  uint8_t base = 0;       // vector of line 0
  bool read_isr = false;  // OCW3: which register a read of the command port gives
  int init_step = 0;      // ICW sequence in progress (0 = none)
  bool icw4_needed = false;

  // The line that would be acknowledged now, or -1.
  int Deliverable() const;
  // Non-specific end-of-interrupt: clears the highest-priority in-service bit.
  void EndOfInterrupt();
  void WriteCommand(uint8_t v);
  void WriteData(uint8_t v);
  uint8_t ReadCommand() const { return read_isr ? isr : irr; }
};

class Pic : public PortDevice {
 public:
  // Power-on: the BIOS's vector bases (08h, 70h) and the given masks.
  Pic(Machine& m, uint8_t master_mask, uint8_t slave_mask);

  // Edge on an IRQ line (0..15): the request waits in the IRR until it is acknowledged.
  void Raise(int irq);
  // The vector to run now (the line moves from IRR to ISR), or -1 if nothing may interrupt.
  int Acknowledge();
  bool HasDeliverable() const { return master_.Deliverable() >= 0; }

  uint8_t master_mask() const { return master_.imr; }
  uint8_t slave_mask() const { return slave_.imr; }
  uint8_t master_isr() const { return master_.isr; }
  uint8_t master_irr() const { return master_.irr; }

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

 private:
  void UpdateCascade();
  Pic8259 master_, slave_;
};

// Channel 0 of the interval timer, wired to IRQ 0. Control word 0x36 (channel 0, low byte
// then high byte, mode 3) at 0x43, then the divisor's two bytes at 0x40; divisor 0 counts
// as 65536. The new rate starts when the high byte arrives.
class Pit : public PortDevice, public EventSource {
 public:
  explicit Pit(Machine& m);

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
  Machine& m_;
  uint32_t divisor_ = 65536;
  Time origin_ = 0;     // when the current divisor was loaded
  uint64_t count_ = 0;  // interrupts since then
  uint8_t mode_ = 0x36;
  bool low_written_ = false;
  uint8_t low_ = 0;
};

}  // namespace quavel::platform
