#pragma once
// The PC keyboard's keys, one table for every way a key is named here: the key scripts' and
// frame traces' names, the USB HID usage a window's SDL scancode is, and the browser's
// KeyboardEvent.code, each beside the scan-code set-1 code the keyboard sends for it. A host
// names a key by where it sits on the keyboard, not by what it types, so the window, the page
// and a key script send the machine the same codes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quavel::platform {

struct KeyCode {
  uint8_t make = 0;       // set-1 make code, 0x01..0x7F
  bool extended = false;  // sent with the E0h prefix
  bool operator==(const KeyCode&) const = default;
};

struct PcKey {
  const char* script_name;  // lower case; nullptr: a script names it by its code ("0x1a")
  uint16_t usb_usage;       // USB HID keyboard page usage (= SDL_Scancode)
  const char* event_code;   // the browser's KeyboardEvent.code
  KeyCode code;
  const char* script_alias = nullptr;  // a second name a script may write
};

std::span<const PcKey> PcKeys();

// Key names as a key script writes them: "Esc", "Enter", "Space", "F1".."F12", "1".."0",
// "A".."Z", "Up", "Down", "Left", "Right", "KpEnter", "RCtrl", "RAlt", "Tab", "Backspace",
// "LShift", "RShift", "LCtrl", "LAlt", "Home", "End", "PgUp", "PgDn", "Ins", "Del",
// "Kp0".."Kp9", and "0x1c" for any raw make code. Case does not matter.
std::optional<KeyCode> KeyByName(std::string_view name);
// The name a key script writes for a key: its first name above ("esc" for 0x01), or "0x.."
// for a make code without one.
std::string KeyName(KeyCode key);

// The hosts' names: a USB usage, and a KeyboardEvent.code matched exactly.
std::optional<KeyCode> PcKeyForUsage(int usb_usage);
std::optional<KeyCode> PcKeyForEventCode(std::string_view event_code);

}  // namespace quavel::platform
