/*
 * Models timer channel 0, which raises IRQ 0 at a programmed rate. Ticks are counted from the last
 * load, so their times come from origin_ and divisor_ without accumulating rounding error.
 */
#include "platform/pit.h"

#include "platform/bus.h"

namespace quavel::platform {

Pit::Pit(Bus& bus) : bus_(bus) {
  bus.MapPorts(0x40, 0x43, this);
  bus.AddEventSource(this);
}

uint64_t Pit::InterruptsUntil(Time t) const {
  if (t < origin_) return 0;
  // Largest k with origin + floor(k * divisor * 1e12 / clock) <= t.
  Int128 span = static_cast<Int128>(t - origin_);
  // Edges are rounded down, so this estimate can fall short; the loops settle it exactly.
  Int128 k = span * kPitClockHz / (static_cast<Int128>(divisor_) * kPicosPerSecond);
  while (k > 0 && origin_ + ClockEdge(static_cast<int64_t>(k), kPitClockHz, divisor_) > t) --k;
  while (origin_ + ClockEdge(static_cast<int64_t>(k + 1), kPitClockHz, divisor_) <= t) ++k;
  uint64_t total = static_cast<uint64_t>(k);
  return total > count_ ? total - count_ : 0;
}

void Pit::Load(uint32_t divisor) {
  divisor_ = divisor == 0 ? 65536 : divisor;
  origin_ = bus_.Now();
  // count_ is relative to origin_, so both restart together.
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
  uint8_t access = (mode_ >> 4) & 3;
  if (access == 1) {  // low byte only
    Load(value);
  } else if (access == 2) {  // high byte only
    Load(static_cast<uint32_t>(value) << 8);
  } else if (!low_written_) {
    // The old rate runs on until the high byte comes: 9Ch, then 2Eh, loads 11932.
    low_ = value;
    low_written_ = true;
  } else {
    low_written_ = false;
    Load(static_cast<uint32_t>(low_) | (static_cast<uint32_t>(value) << 8));
  }
}

void Pit::OnEvent(Time) {
  // Takes this tick out of what InterruptsUntil still reports.
  ++count_;
  bus_.RaiseIrq(0);
}

}  // namespace quavel::platform
