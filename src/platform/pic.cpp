#include "platform/pic.h"

#include "platform/bus.h"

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

// Clears the lowest line in service, the highest in priority: isr 0Ah becomes 08h.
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
    // 0Bh selects isr, 0Ah irr; without bit 1 the choice stands.
    if (v & 0x02) read_isr = v & 0x01;
  }
}

void Pic8259::WriteData(uint8_t v) {
  switch (init_step) {
    case 2:
      // The low three bits are left for the line number that Acknowledge adds.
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

Pic::Pic(Bus& bus, uint8_t master_mask, uint8_t slave_mask) {
  bus.MapPorts(0x20, 0x21, this);
  bus.MapPorts(0xA0, 0xA1, this);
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

// Raising a line again before it is acknowledged still leaves one request.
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
      // An end of interrupt here may free a waiting slave request.
      UpdateCascade();
      break;
    default:
      slave_.WriteData(value);
      UpdateCascade();
      break;
  }
}

}  // namespace quavel::platform
