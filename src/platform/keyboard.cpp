#include "platform/keyboard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/bus.h"

namespace quavel::platform {

namespace {
struct NamedKey {
  const char* name;
  uint8_t make;
  bool extended;
};
constexpr NamedKey kKeys[] = {
    {"esc", 0x01, false},     {"escape", 0x01, false},     {"1", 0x02, false},
    {"2", 0x03, false},       {"3", 0x04, false},          {"4", 0x05, false},
    {"5", 0x06, false},       {"6", 0x07, false},          {"7", 0x08, false},
    {"8", 0x09, false},       {"9", 0x0A, false},          {"0", 0x0B, false},
    {"minus", 0x0C, false},   {"equals", 0x0D, false},     {"backspace", 0x0E, false},
    {"tab", 0x0F, false},     {"q", 0x10, false},          {"w", 0x11, false},
    {"e", 0x12, false},       {"r", 0x13, false},          {"t", 0x14, false},
    {"y", 0x15, false},       {"u", 0x16, false},          {"i", 0x17, false},
    {"o", 0x18, false},       {"p", 0x19, false},          {"enter", 0x1C, false},
    {"lctrl", 0x1D, false},   {"a", 0x1E, false},          {"s", 0x1F, false},
    {"d", 0x20, false},       {"f", 0x21, false},          {"g", 0x22, false},
    {"h", 0x23, false},       {"j", 0x24, false},          {"k", 0x25, false},
    {"l", 0x26, false},       {"lshift", 0x2A, false},     {"z", 0x2C, false},
    {"x", 0x2D, false},       {"c", 0x2E, false},          {"v", 0x2F, false},
    {"b", 0x30, false},       {"n", 0x31, false},          {"m", 0x32, false},
    {"comma", 0x33, false},   {"period", 0x34, false},     {"slash", 0x35, false},
    {"rshift", 0x36, false},  {"kpmultiply", 0x37, false}, {"lalt", 0x38, false},
    {"space", 0x39, false},   {"capslock", 0x3A, false},   {"f1", 0x3B, false},
    {"f2", 0x3C, false},      {"f3", 0x3D, false},         {"f4", 0x3E, false},
    {"f5", 0x3F, false},      {"f6", 0x40, false},         {"f7", 0x41, false},
    {"f8", 0x42, false},      {"f9", 0x43, false},         {"f10", 0x44, false},
    {"numlock", 0x45, false}, {"scrolllock", 0x46, false}, {"kp7", 0x47, false},
    {"kp8", 0x48, false},     {"kp9", 0x49, false},        {"kpminus", 0x4A, false},
    {"kp4", 0x4B, false},     {"kp5", 0x4C, false},        {"kp6", 0x4D, false},
    {"kpplus", 0x4E, false},  {"kp1", 0x4F, false},        {"kp2", 0x50, false},
    {"kp3", 0x51, false},     {"kp0", 0x52, false},        {"kpperiod", 0x53, false},
    {"f11", 0x57, false},     {"f12", 0x58, false},        {"kpenter", 0x1C, true},
    {"rctrl", 0x1D, true},    {"kpdivide", 0x35, true},    {"ralt", 0x38, true},
    {"home", 0x47, true},     {"up", 0x48, true},          {"pgup", 0x49, true},
    {"left", 0x4B, true},     {"right", 0x4D, true},       {"end", 0x4F, true},
    {"down", 0x50, true},     {"pgdn", 0x51, true},        {"ins", 0x52, true},
    {"del", 0x53, true},
};
}  // namespace

std::optional<KeyCode> KeyByName(std::string_view name) {
  std::string lower;
  for (char c : name)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower.size() > 2 && lower[0] == '0' && lower[1] == 'x') {
    char* end = nullptr;
    long v = std::strtol(lower.c_str() + 2, &end, 16);
    if (*end != '\0' || v < 1 || v > 0x7F) return std::nullopt;
    return KeyCode{static_cast<uint8_t>(v), false};
  }
  for (const auto& k : kKeys)
    if (lower == k.name) return KeyCode{k.make, k.extended};
  return std::nullopt;
}

std::string KeyName(KeyCode key) {
  for (const auto& k : kKeys)
    if (k.make == key.make && k.extended == key.extended) return k.name;
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02x", key.make);
  return buf;
}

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
  control_ = value;
}

}  // namespace quavel::platform
