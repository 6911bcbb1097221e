#pragma once
// Timer batches: the machine's way of delivering many timer interrupts at once. When a row of
// IRQ 0 interrupts falls due with nothing else due between them, the machine may hand the
// whole row to the timer handler's batch form instead of calling the handler once per
// interrupt. The batch form must leave every device and every byte exactly as the single
// interrupts would have; what it writes once per interrupt it gives to the batch, which
// stamps value i with the time of interrupt i so that devices on a clock of their own (DAC
// latches, the card's DMA) see each at its moment.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/types.h"

namespace quavel::platform {

// The times of a batch's interrupts: interrupt i (0-based) of the batch falls at
// origin + ClockEdge(first + i, kPitClockHz, divisor), exactly as the single ones would.
struct BatchTimes {
  Time origin = 0;
  uint64_t first = 0;
  uint32_t divisor = 1;
  Time At(uint64_t i) const {
    return origin + ClockEdge(static_cast<int64_t>(first + i), kPitClockHz, divisor);
  }
};

class TimerBatch {
 public:
  virtual ~TimerBatch() = default;
  // The interrupts the batch holds; the handler takes at most this many.
  virtual uint64_t size() const = 0;
  // values[i * nports + j] goes to ports[j] at interrupt first + i of the batch.
  virtual void Out(const uint16_t* ports, int nports, const uint8_t* values, size_t first,
                   size_t n) = 0;
  // Frame i (bytes long) lands at seg:off at interrupt first + i of the batch; afterwards
  // memory holds the last. A frame must not run past the segment's end.
  virtual void Store(uint16_t seg, uint16_t off, uint32_t bytes, const uint8_t* frames,
                     size_t first, size_t n) = 0;
  // True when the machine watches for a change of state at the handler's checkpoints (a
  // host's stop rule); the handler then calls Checkpoint after every interrupt at which that
  // state may have changed (the sample handler: a tick ran).
  virtual bool checkpoints() const = 0;
  // The handler has taken `done` interrupts; gives how many more the batch may take.
  virtual uint64_t Checkpoint(uint64_t done) = 0;
};

// A timer handler's batch form: takes up to batch.size() interrupts and gives how many it
// took, which is all of them unless a checkpoint ended the batch sooner.
using BatchHandler = std::function<uint64_t(TimerBatch& batch)>;

}  // namespace quavel::platform
