#include "platform/interrupts.h"

#include "platform/machine.h"

namespace quavel::platform {

int Pic8259::Deliverable() const {
  uint8_t req = irr & static_cast<uint8_t>(~imr);
  if (!req) return -1;
  for (int line = 0; line < 8; ++line) {
    uint8_t bit = static_cast<uint8_t>(1u << line);
    if (isr & bit) return -1;  // something of equal or higher priority is in service
    if (req & bit) return line;
  }
  return -1;
}

void Pic8259::EndOfInterrupt() {
  for (int line = 0; line < 8; ++line) {
    uint8_t bit = static_cast<uint8_t>(1u << line);
    if (isr & bit) {
      isr &= static_cast<uint8_t>(~bit);
      return;
    }
  }
}

void Pic8259::WriteCommand(uint8_t v) {
  if (v & 0x10) {  // ICW1: start of initialisation
    // Until init_step is back to 0, bytes written to the data port are setup words and do not
    // reach the mask.
    init_step = 2;
    icw4_needed = v & 0x01;
    imr = 0;
    isr = 0;
    irr = 0;
    read_isr = false;
    return;
  }
  if ((v & 0x18) == 0x00) {  // OCW2
    uint8_t op = v >> 5;
    if (op == 1) EndOfInterrupt();                               // non-specific
    if (op == 3) isr &= static_cast<uint8_t>(~(1u << (v & 7)));  // specific
    return;
  }
  if ((v & 0x18) == 0x08) {  // OCW3
    if (v & 0x02) read_isr = v & 0x01;
  }
}

void Pic8259::WriteData(uint8_t v) {
  switch (init_step) {
    case 2:
      base = v & 0xF8;
      init_step = 3;
      return;
    case 3:
      init_step = icw4_needed ? 4 : 0;
      return;
    case 4:
      init_step = 0;
      return;
    default:
      imr = v;
  }
}

Pic::Pic(Machine& m, uint8_t master_mask, uint8_t slave_mask) {
  m.MapPorts(0x20, 0x21, this);
  m.MapPorts(0xA0, 0xA1, this);
  master_.base = 0x08;
  slave_.base = 0x70;
  master_.imr = master_mask;
  slave_.imr = slave_mask;
}

void Pic::UpdateCascade() {
  if (slave_.Deliverable() >= 0)
    master_.irr |= 0x04;
  else
    master_.irr &= static_cast<uint8_t>(~0x04);
}

void Pic::Raise(int irq) {
  if (irq < 8) {
    master_.irr |= static_cast<uint8_t>(1u << irq);
  } else {
    slave_.irr |= static_cast<uint8_t>(1u << (irq - 8));
    UpdateCascade();
  }
}

int Pic::Acknowledge() {
  int line = master_.Deliverable();
  if (line < 0) return -1;
  uint8_t bit = static_cast<uint8_t>(1u << line);
  master_.irr &= static_cast<uint8_t>(~bit);
  master_.isr |= bit;
  if (line == 2) {
    int sl = slave_.Deliverable();
    if (sl < 0) return -1;  // a spurious cascade request; nothing to run
    uint8_t sbit = static_cast<uint8_t>(1u << sl);
    slave_.irr &= static_cast<uint8_t>(~sbit);
    slave_.isr |= sbit;
    UpdateCascade();
    return slave_.base + sl;
  }
  return master_.base + line;
}

uint8_t Pic::In(uint16_t port) {
  switch (port) {
    case 0x20:
      return master_.ReadCommand();
    case 0x21:
      return master_.imr;
    case 0xA0:
      return slave_.ReadCommand();
    default:
      return slave_.imr;
  }
}

void Pic::Out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x20:
      master_.WriteCommand(value);
      break;
    case 0x21:
      master_.WriteData(value);
      break;
    case 0xA0:
      slave_.WriteCommand(value);
      UpdateCascade();
      break;
    default:
      slave_.WriteData(value);
      UpdateCascade();
      break;
  }
}

Pit::Pit(Machine& m) : m_(m) {
  m.MapPorts(0x40, 0x43, this);
  m.AddEventSource(this);
}

uint64_t Pit::InterruptsUntil(Time t) const {
  if (t < origin_) return 0;
  // Largest k with origin + floor(k * divisor * 1e12 / clock) <= t.
  Int128 span = static_cast<Int128>(t - origin_);
  // This is only an estimate; the loops below settle k against ClockEdge, whose rounding
  // InterruptTime also uses.
  Int128 k = span * kPitClockHz / (static_cast<Int128>(divisor_) * kPicosPerSecond);
  while (k > 0 && origin_ + ClockEdge(static_cast<int64_t>(k), kPitClockHz, divisor_) > t) --k;
  while (origin_ + ClockEdge(static_cast<int64_t>(k + 1), kPitClockHz, divisor_) <= t) ++k;
  uint64_t total = static_cast<uint64_t>(k);
  // With 10 edges due by t and 4 already delivered, the answer is 6.
  return total > count_ ? total - count_ : 0;
}

void Pit::Load(uint32_t divisor) {
  divisor_ = divisor == 0 ? 65536 : divisor;
  origin_ = m_.Now();
  count_ = 0;
}

uint8_t Pit::In(uint16_t) {
  return 0;
}

void Pit::Out(uint16_t port, uint8_t value) {
  if (port == 0x43) {
    if ((value >> 6) == 0) {  // channel 0; other channels are not wired to anything we model
      mode_ = value;
      low_written_ = false;
    }
    return;
  }
  if (port != 0x40) return;
  // Mode 0x36 gives access 3: writing 0x00 and then 0x10 loads 0x1000, or 4096, and the old rate
  // runs on until the second byte.
  uint8_t access = (mode_ >> 4) & 3;
  if (access == 1) {  // low byte only
    Load(value);
  } else if (access == 2) {  // high byte only
    Load(static_cast<uint32_t>(value) << 8);
  } else if (!low_written_) {
    low_ = value;
    low_written_ = true;
  } else {
    low_written_ = false;
    Load(static_cast<uint32_t>(low_) | (static_cast<uint32_t>(value) << 8));
  }
}

void Pit::OnEvent(Time) {
  // Counting is what moves NextEventTime on to the following edge.
  ++count_;
  m_.RaiseIrq(0);
}

}  // namespace quavel::platform
