#pragma once
// The two 8259A programmable interrupt controllers, master and slave. The CPU's interrupt
// flag and the vector table live in the Machine; the timer is in platform/pit.h.
#include <cstdint>

#include "platform/bus.h"
#include "platform/io.h"
#include "platform/types.h"

namespace quavel::platform {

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
  Pic(Bus& bus, uint8_t master_mask, uint8_t slave_mask);

  // Edge on an IRQ line (0..15): the request waits in the IRR until it is acknowledged.
  void Raise(int irq);
  // The vector to run now (the line moves from IRR to ISR), or -1 if nothing may interrupt.
  int Acknowledge();
  [[gnu::always_inline]] bool HasDeliverable() const {
    // Most of the time nothing is requested at all: no need to weigh priorities.
    return (master_.irr & ~master_.imr) != 0 && master_.Deliverable() >= 0;
  }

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

}  // namespace quavel::platform
