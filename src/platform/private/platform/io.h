#pragma once
// Port devices and event sources: the two ways an emulated device meets the machine.
#include <cstdint>
#include <limits>

#include "platform/types.h"

namespace quavel::platform {

constexpr Time kNever = std::numeric_limits<Time>::max();

// A device decoding I/O ports. Word writes (out dx, ax) reach an 8-bit device as two byte
// writes, low byte to the port and high byte to the port after it.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
  // A read of `port` at `now` that must wait first gives the time to wait until (a status
  // register polled in a loop cannot change before its next edge); the machine lets time run
  // there before it calls In. `now` when there is nothing to wait for.
  virtual Time ReadyAt(uint16_t port, Time now) {
    (void)port;
    return now;
  }
  virtual void OutW(uint16_t port, uint16_t value) {
    Out(port, value & 0xFF);
    Out(static_cast<uint16_t>(port + 1), value >> 8);
  }
};

// A device that does something at a moment of virtual time (raise an IRQ, end a retrace,
// take a key). The machine asks every source for its next moment whenever time moves.
class EventSource {
 public:
  virtual ~EventSource() = default;
  virtual Time NextEventTime() const = 0;  // kNever when nothing is due
  virtual void OnEvent(Time now) = 0;      // time has reached NextEventTime()
};

}  // namespace quavel::platform
