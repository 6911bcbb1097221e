/*
 * Handles the timer and keyboard interrupts in place of a BIOS, keeping the tick count and the key
 * ring in the BIOS data area of emulated memory. The constructor installs both handlers;
 * OnKeyboard then moves the ring's tail, and buffered_keys works out the fill from head and tail.
 */
#include "platform/bios.h"

#include "platform/bus.h"

namespace quavel::platform {

namespace {
// Unshifted ASCII for the main block of set-1 make codes 0x00..0x39.
constexpr char kAscii[] =
    "\0\x1b"
    "1234567890-=\b\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
}  // namespace

Bios::Bios(Bus& bus) : bus_(bus) {
  auto& mem = bus.mem();
  // This wipes the whole vector table, so it has to run before any handler is installed, here or
  // by Dos.
  for (int n = 0; n < 256; ++n) bus.SetVector(static_cast<uint8_t>(n), {0, 0});
  timer_ = bus.RegisterHandler(kSegment, "bios timer tick", [this](Regs&) { OnTimer(); });
  keyboard_ = bus.RegisterHandler(kSegment, "bios keyboard", [this](Regs&) { OnKeyboard(); });
  bus.SetVector(0x08, timer_);
  bus.SetVector(0x09, keyboard_);
  mem.Write16(kDataSegment, kKbdHead, kKbdStart);
  mem.Write16(kDataSegment, kKbdTail, kKbdStart);
  mem.Write16(kDataSegment, 0x0013, 640);     // conventional memory in KB
  mem.Write16(kDataSegment, 0x0063, 0x03D4);  // CRT controller base: colour
}

uint32_t Bios::ticks() const {
  return bus_.mem().Read32(kDataSegment, kTickOffset);
}

int Bios::buffered_keys() const {
  auto& mem = bus_.mem();
  int head = mem.Read16(kDataSegment, kKbdHead), tail = mem.Read16(kDataSegment, kKbdTail);
  // Each entry is two bytes. A tail that has wrapped gives a negative count: in a ring of N slots,
  // head in slot N-1 and tail in slot 1 give 2-N, and adding N makes 2.
  int n = (tail - head) / 2;
  return n < 0 ? n + (kKbdEnd - kKbdStart) / 2 : n;
}

void Bios::OnTimer() {
  auto& mem = bus_.mem();
  uint32_t t = mem.Read32(kDataSegment, kTickOffset) + 1;
  if (t >= kTicksPerDay) {
    t = 0;
    mem.Write8(kDataSegment, kMidnightOffset, 1);
  }
  mem.Write32(kDataSegment, kTickOffset, t);
  // End of interrupt: without it the controller holds back further timer interrupts.
  bus_.cpu().Out(0x20, 0x20);
}

void Bios::OnKeyboard() {
  auto& mem = bus_.mem();
  uint8_t code = bus_.cpu().In(0x60);
  if (code == 0xE0) {
    extended_ = true;
  } else {
    bool ext = extended_;
    extended_ = false;
    if (code < 0x80) {
      // Make code 0x1E gives 'a' and is stored as 0x1E61; after an 0xE0 prefix, or past the table,
      // the low byte is 0.
      uint8_t ascii = (!ext && code < sizeof kAscii - 1) ? static_cast<uint8_t>(kAscii[code]) : 0;
      uint16_t tail = mem.Read16(kDataSegment, kKbdTail);
      uint16_t next = static_cast<uint16_t>(tail + 2);
      if (next >= kKbdEnd) next = kKbdStart;
      // One slot stays unused, because a tail that caught up with the head would read as empty.
      if (next != mem.Read16(kDataSegment, kKbdHead)) {  // full buffer: the BIOS beeps and drops
        mem.Write16(kDataSegment, tail, static_cast<uint16_t>((code << 8) | ascii));
        mem.Write16(kDataSegment, kKbdTail, next);
      }
    }
  }
  uint8_t ctl = bus_.cpu().In(0x61);
  // Pulsing bit 7 acknowledges the key; the second write restores the port.
  bus_.cpu().Out(0x61, ctl | 0x80);
  bus_.cpu().Out(0x61, ctl);
  bus_.cpu().Out(0x20, 0x20);
}

}  // namespace quavel::platform
