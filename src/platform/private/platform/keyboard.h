#pragma once
// The keyboard controller as the program sees it: port 0x60 holds the last scan code the
// keyboard sent, port 0x61 the system control bits (the XT-style bit-7 pulse acknowledges a
// code), and every byte raises IRQ 1. The host side turns key presses into PC scan-code set 1:
// a make code on press, the make code with bit 7 set on release, and the prefix E0h before
// both for the extended keys (cursor block, keypad Enter, right Ctrl and Alt, ...).
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bus.h"
#include "platform/io.h"
#include "platform/pc_keys.h"
#include "platform/types.h"

namespace quavel::platform {

class KeyboardController : public PortDevice, public EventSource {
 public:
  // Typematic defaults of an AT keyboard: 500 ms before the first repeat, 10.9 repeats a second.
  static constexpr Time kRepeatDelay = kPicosPerSecond / 2;
  static constexpr Time kRepeatPeriod = kPicosPerSecond * 10 / 109;
  // A byte that finds the output buffer still full waits this long before it tries again
  // (about one byte time on the keyboard's serial line).
  static constexpr Time kByteTime = kPicosPerSecond / 1000;

  explicit KeyboardController(Bus& bus);

  // A key pressed at `at` and released `hold` later. With `repeat`, a held key sends a make
  // code again at the typematic rate until it is released: each repeat is made when time
  // reaches it (a held key is its next repeat time), so a hold of days costs no memory.
  void Press(KeyCode key, Time at, Time hold = kPicosPerSecond / 10, bool repeat = false);
  // The same press, at the start of the given vertical retrace (counted from 1).
  void PressAtRetrace(KeyCode key, uint64_t retrace, Time hold = kPicosPerSecond / 10,
                      bool repeat = false);
  // One edge of a live key (the window front end): its make or break code, with E0h first
  // for an extended key.
  void Key(KeyCode key, bool pressed, Time at) { QueueKey(key, !pressed, at); }
  // Raw scan-code bytes, for tests.
  void SendByte(uint8_t byte, Time at);
  bool Pending() const { return !queue_.empty() || !at_retrace_.empty() || !held_.empty(); }

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  Time NextEventTime() const override;
  void OnEvent(Time now) override;

  // Number of acknowledge pulses seen on port 0x61 bit 7 (for tests).
  uint64_t acknowledges() const { return acks_; }
  // Bytes waiting in the queue (for tests: a held key's repeats are not among them).
  size_t queued() const { return queue_.size(); }

 private:
  struct Timed {
    Time at;
    uint64_t order;
    uint8_t byte;
  };
  struct AtRetrace {
    KeyCode key;
    uint64_t retrace;
    Time hold;
    bool repeat;
  };
  // A key held with typematic repeat: its next repeat, and the release it repeats up to.
  struct Held {
    KeyCode key;
    Time next;
    Time release;
    uint64_t order;  // the press's place among bytes of the same time
  };
  void Queue(uint8_t byte, Time at, uint64_t order);
  void Queue(uint8_t byte, Time at) { Queue(byte, at, order_++); }
  void QueueKey(KeyCode key, bool release, Time at);
  void OnRetrace(uint64_t n);
  // Queues the repeats of the held keys that are due by `now`.
  void QueueRepeats(Time now);
  Time NextRepeat() const;

  Bus& bus_;
  std::deque<Timed> queue_;  // kept sorted by (at, order)
  std::vector<AtRetrace> at_retrace_;
  std::vector<Held> held_;
  uint64_t order_ = 0;
  uint8_t data_ = 0;
  bool full_ = false;
  Time retry_at_ = 0;
  uint8_t control_ = 0x0C;
  uint64_t acks_ = 0;
};

}  // namespace quavel::platform
