#pragma once
// The system BIOS's part of the machine: the vector table at power-on, the BIOS data area,
// the time-of-day tick (interrupt 08h, IRQ 0) and the keyboard handler (interrupt 09h,
// IRQ 1) that fills the BIOS keyboard buffer. They stay in place until the program hooks
// their vectors, and come back when it puts the saved vectors back.
#include <cstdint>

#include "platform/bus.h"
#include "platform/types.h"

namespace quavel::platform {

class Bios {
 public:
  static constexpr uint16_t kSegment = 0xF000;  // where the BIOS handlers stand
  static constexpr uint16_t kDataSegment = 0x0040;
  static constexpr uint16_t kTickOffset = 0x006C;      // dword: ticks since midnight
  static constexpr uint16_t kMidnightOffset = 0x0070;  // byte: set when the count wraps
  static constexpr uint16_t kKbdHead = 0x001A, kKbdTail = 0x001C;
  static constexpr uint16_t kKbdStart = 0x001E, kKbdEnd = 0x003E;
  static constexpr uint32_t kTicksPerDay = 0x1800B0;

  explicit Bios(Bus& bus);

  FarPtr timer_handler() const { return timer_; }
  FarPtr keyboard_handler() const { return keyboard_; }
  uint32_t ticks() const;
  // Words (scan code << 8 | ASCII) waiting in the BIOS keyboard buffer.
  int buffered_keys() const;

 private:
  void OnTimer();
  void OnKeyboard();
  Bus& bus_;
  FarPtr timer_, keyboard_;
  bool extended_ = false;
};

}  // namespace quavel::platform
