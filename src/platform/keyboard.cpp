#include "platform/keyboard.h"

#include <algorithm>

#include "platform/bus.h"

namespace quavel::platform {

KeyboardController::KeyboardController(Bus& bus) : bus_(bus) {
  bus.MapPorts(0x60, 0x60, this);
  bus.MapPorts(0x61, 0x61, this);
  bus.MapPorts(0x64, 0x64, this);
  bus.AddEventSource(this);
  bus.AddRetraceListener([this](uint64_t n) { OnRetrace(n); });
}

void KeyboardController::Queue(uint8_t byte, Time at, uint64_t order) {
  Timed t{at, order, byte};
  auto it = std::upper_bound(queue_.begin(), queue_.end(), t, [](const Timed& a, const Timed& b) {
    return a.at < b.at || (a.at == b.at && a.order < b.order);
  });
  queue_.insert(it, t);
}

void KeyboardController::QueueKey(KeyCode key, bool release, Time at) {
  if (key.extended) Queue(0xE0, at);
  // Releasing the up key queues E0 and then C8, which is 48 with bit 7 set.
  Queue(static_cast<uint8_t>(key.make | (release ? 0x80 : 0x00)), at);
}

void KeyboardController::Press(KeyCode key, Time at, Time hold, bool repeat) {
  QueueKey(key, false, at);
  // The repeats take the press's place among bytes of the same time, as if they had been
  // queued with it.
  if (repeat && hold > kRepeatDelay) held_.push_back({key, at + kRepeatDelay, at + hold, order_++});
  QueueKey(key, true, at + hold);
}

Time KeyboardController::NextRepeat() const {
  Time t = kNever;
  for (const Held& h : held_) t = std::min(t, h.next);
  return t;
}

void KeyboardController::QueueRepeats(Time now) {
  for (auto it = held_.begin(); it != held_.end();) {
    while (it->next <= now && it->next < it->release) {
      if (it->key.extended) Queue(0xE0, it->next, it->order);
      Queue(it->key.make, it->next, it->order);
      it->next += kRepeatPeriod;
    }
    if (it->next >= it->release)
      it = held_.erase(it);
    else
      ++it;
  }
}

void KeyboardController::PressAtRetrace(KeyCode key, uint64_t retrace, Time hold, bool repeat) {
  if (retrace <= bus_.retrace_count()) {
    Press(key, bus_.Now(), hold, repeat);
    return;
  }
  at_retrace_.push_back({key, retrace, hold, repeat});
}

void KeyboardController::SendByte(uint8_t byte, Time at) {
  Queue(byte, at);
}

void KeyboardController::OnRetrace(uint64_t n) {
  for (auto it = at_retrace_.begin(); it != at_retrace_.end();) {
    if (it->retrace <= n) {
      Press(it->key, bus_.Now(), it->hold, it->repeat);
      it = at_retrace_.erase(it);
    } else {
      ++it;
    }
  }
}

Time KeyboardController::NextEventTime() const {
  const Time repeat = NextRepeat();
  if (queue_.empty()) return repeat;
  return std::min(repeat, std::max(queue_.front().at, retry_at_));
}

void KeyboardController::OnEvent(Time now) {
  QueueRepeats(now);
  if (queue_.empty() || now < std::max(queue_.front().at, retry_at_)) return;
  if (full_) {
    // The program has not read the last code yet; the keyboard holds the next one.
    retry_at_ = now + kByteTime;
    return;
  }
  data_ = queue_.front().byte;
  queue_.pop_front();
  full_ = true;
  bus_.RaiseIrq(1);
}

uint8_t KeyboardController::In(uint16_t port) {
  switch (port) {
    case 0x60:
      // Reading frees the buffer but leaves data_ as it is, so a second read gives the same byte
      // until another arrives.
      full_ = false;
      return data_;
    case 0x61:
      return control_;
    default:  // 0x64 status: bit 0 output buffer full
      return full_ ? 0x1D : 0x1C;
  }
}

void KeyboardController::Out(uint16_t port, uint8_t value) {
  if (port != 0x61) return;
  // The rising edge of bit 7 clears the keyboard's shift register on the XT wiring: the
  // code has been taken.
  if ((value & 0x80) && !(control_ & 0x80)) {
    ++acks_;
    full_ = false;
  }
  // Keeping the last value is what makes the edge visible: the program must write bit 7 low again
  // before its next acknowledgement counts.
  control_ = value;
}

}  // namespace quavel::platform
