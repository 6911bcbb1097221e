/*
 * Translates between the names a PC key goes by: the script name, the USB usage, the event code
 * and the set-1 scan code. One constant table holds a row per key, and each lookup walks it from
 * the top and returns the first match, so a name, usage or event code has to stand in a single
 * row. Nothing here changes after start-up, so the lookups can be called in any order. An unknown
 * key gives an empty optional, except in KeyName, which falls back to hex text that KeyByName can
 * read.
 */
#include "platform/pc_keys.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace quavel::platform {

namespace {

// The false flag keeps a plain key apart from a prefixed one with the same byte: Enter is 1Ch with
// false, keypad Enter 1Ch with true.
constexpr KeyCode Make(uint8_t make) {
  return {make, false};
}
// The keys an AT keyboard sends with the E0h prefix.
constexpr KeyCode Extended(uint8_t make) {
  return {make, true};
}

// In set-1 order. The usages are the HID keyboard page's, the event codes the W3C's names.
constexpr PcKey kKeys[] = {
    {"esc", 0x29, "Escape", Make(0x01), "escape"},
    {"1", 0x1E, "Digit1", Make(0x02)},
    {"2", 0x1F, "Digit2", Make(0x03)},
    {"3", 0x20, "Digit3", Make(0x04)},
    {"4", 0x21, "Digit4", Make(0x05)},
    {"5", 0x22, "Digit5", Make(0x06)},
    {"6", 0x23, "Digit6", Make(0x07)},
    {"7", 0x24, "Digit7", Make(0x08)},
    {"8", 0x25, "Digit8", Make(0x09)},
    {"9", 0x26, "Digit9", Make(0x0A)},
    {"0", 0x27, "Digit0", Make(0x0B)},
    {"minus", 0x2D, "Minus", Make(0x0C)},
    {"equals", 0x2E, "Equal", Make(0x0D)},
    {"backspace", 0x2A, "Backspace", Make(0x0E)},
    {"tab", 0x2B, "Tab", Make(0x0F)},
    {"q", 0x14, "KeyQ", Make(0x10)},
    {"w", 0x1A, "KeyW", Make(0x11)},
    {"e", 0x08, "KeyE", Make(0x12)},
    {"r", 0x15, "KeyR", Make(0x13)},
    {"t", 0x17, "KeyT", Make(0x14)},
    {"y", 0x1C, "KeyY", Make(0x15)},
    {"u", 0x18, "KeyU", Make(0x16)},
    {"i", 0x0C, "KeyI", Make(0x17)},
    {"o", 0x12, "KeyO", Make(0x18)},
    {"p", 0x13, "KeyP", Make(0x19)},
    {nullptr, 0x2F, "BracketLeft", Make(0x1A)},
    {nullptr, 0x30, "BracketRight", Make(0x1B)},
    {"enter", 0x28, "Enter", Make(0x1C)},
    {"lctrl", 0xE0, "ControlLeft", Make(0x1D)},
    {"a", 0x04, "KeyA", Make(0x1E)},
    {"s", 0x16, "KeyS", Make(0x1F)},
    {"d", 0x07, "KeyD", Make(0x20)},
    {"f", 0x09, "KeyF", Make(0x21)},
    {"g", 0x0A, "KeyG", Make(0x22)},
    {"h", 0x0B, "KeyH", Make(0x23)},
    {"j", 0x0D, "KeyJ", Make(0x24)},
    {"k", 0x0E, "KeyK", Make(0x25)},
    {"l", 0x0F, "KeyL", Make(0x26)},
    {nullptr, 0x33, "Semicolon", Make(0x27)},
    {nullptr, 0x34, "Quote", Make(0x28)},
    {nullptr, 0x35, "Backquote", Make(0x29)},
    {"lshift", 0xE1, "ShiftLeft", Make(0x2A)},
    {nullptr, 0x31, "Backslash", Make(0x2B)},
    {"z", 0x1D, "KeyZ", Make(0x2C)},
    {"x", 0x1B, "KeyX", Make(0x2D)},
    {"c", 0x06, "KeyC", Make(0x2E)},
    {"v", 0x19, "KeyV", Make(0x2F)},
    {"b", 0x05, "KeyB", Make(0x30)},
    {"n", 0x11, "KeyN", Make(0x31)},
    {"m", 0x10, "KeyM", Make(0x32)},
    {"comma", 0x36, "Comma", Make(0x33)},
    {"period", 0x37, "Period", Make(0x34)},
    {"slash", 0x38, "Slash", Make(0x35)},
    {"rshift", 0xE5, "ShiftRight", Make(0x36)},
    {"kpmultiply", 0x55, "NumpadMultiply", Make(0x37)},
    {"lalt", 0xE2, "AltLeft", Make(0x38)},
    {"space", 0x2C, "Space", Make(0x39)},
    {"capslock", 0x39, "CapsLock", Make(0x3A)},
    {"f1", 0x3A, "F1", Make(0x3B)},
    {"f2", 0x3B, "F2", Make(0x3C)},
    {"f3", 0x3C, "F3", Make(0x3D)},
    {"f4", 0x3D, "F4", Make(0x3E)},
    {"f5", 0x3E, "F5", Make(0x3F)},
    {"f6", 0x3F, "F6", Make(0x40)},
    {"f7", 0x40, "F7", Make(0x41)},
    {"f8", 0x41, "F8", Make(0x42)},
    {"f9", 0x42, "F9", Make(0x43)},
    {"f10", 0x43, "F10", Make(0x44)},
    {"numlock", 0x53, "NumLock", Make(0x45)},
    {"scrolllock", 0x47, "ScrollLock", Make(0x46)},
    {"kp7", 0x5F, "Numpad7", Make(0x47)},
    {"kp8", 0x60, "Numpad8", Make(0x48)},
    {"kp9", 0x61, "Numpad9", Make(0x49)},
    {"kpminus", 0x56, "NumpadSubtract", Make(0x4A)},
    {"kp4", 0x5C, "Numpad4", Make(0x4B)},
    {"kp5", 0x5D, "Numpad5", Make(0x4C)},
    {"kp6", 0x5E, "Numpad6", Make(0x4D)},
    {"kpplus", 0x57, "NumpadAdd", Make(0x4E)},
    {"kp1", 0x59, "Numpad1", Make(0x4F)},
    {"kp2", 0x5A, "Numpad2", Make(0x50)},
    {"kp3", 0x5B, "Numpad3", Make(0x51)},
    {"kp0", 0x62, "Numpad0", Make(0x52)},
    {"kpperiod", 0x63, "NumpadDecimal", Make(0x53)},
    {"f11", 0x44, "F11", Make(0x57)},
    {"f12", 0x45, "F12", Make(0x58)},
    {"kpenter", 0x58, "NumpadEnter", Extended(0x1C)},
    {"rctrl", 0xE4, "ControlRight", Extended(0x1D)},
    {"kpdivide", 0x54, "NumpadDivide", Extended(0x35)},
    {"ralt", 0xE6, "AltRight", Extended(0x38)},
    {"home", 0x4A, "Home", Extended(0x47)},
    {"up", 0x52, "ArrowUp", Extended(0x48)},
    {"pgup", 0x4B, "PageUp", Extended(0x49)},
    {"left", 0x50, "ArrowLeft", Extended(0x4B)},
    {"right", 0x4F, "ArrowRight", Extended(0x4D)},
    {"end", 0x4D, "End", Extended(0x4F)},
    {"down", 0x51, "ArrowDown", Extended(0x50)},
    {"pgdn", 0x4E, "PageDown", Extended(0x51)},
    {"ins", 0x49, "Insert", Extended(0x52)},
    {"del", 0x4C, "Delete", Extended(0x53)},
};

}  // namespace

// The span views a static array, so it stays valid for the whole run. Callers must expect a null
// script_name, as in the BracketLeft row.
std::span<const PcKey> PcKeys() {
  return kKeys;
}

// Takes a script name or alias in any letter case, or a make code in hex for keys that have no
// name. The hex form never carries the prefix, so "0x1c" is Enter and not keypad Enter.
std::optional<KeyCode> KeyByName(std::string_view name) {
  std::string lower;
  // tolower is undefined for negative values, which a plain char above 7Fh can be, hence the cast
  // through unsigned char.
  for (char c : name)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  // The length test leaves the key "0" to the table. The text is lower-case by now, so "0X1A"
  // comes through here too and gives 1Ah.
  if (lower.size() > 2 && lower[0] == '0' && lower[1] == 'x') {
    char* end = nullptr;
    long v = std::strtol(lower.c_str() + 2, &end, 16);
    // Bit 7 marks a release in set 1, so a make code ends at 7Fh. Trailing text such as the g in
    // "0x1g" stops the parse early and is refused.
    if (*end != '\0' || v < 1 || v > 0x7F) return std::nullopt;
    return KeyCode{static_cast<uint8_t>(v), false};
  }
  // Both pointers can be null, and comparing a string with a null pointer is undefined, so each is
  // tested first.
  for (const PcKey& k : kKeys)
    if ((k.script_name && lower == k.script_name) || (k.script_alias && lower == k.script_alias))
      return k.code;
  return std::nullopt;
}

// A key without a script name comes out as hex, which KeyByName turns back into the same key: 1Ah
// gives "0x1a". The prefixed rows all have names, so none of them loses its flag this way.
std::string KeyName(KeyCode key) {
  for (const PcKey& k : kKeys)
    if (k.code == key && k.script_name) return k.script_name;
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02x", key.make);
  return buf;
}

// A usage outside the table, such as 46h, gives nothing.
std::optional<KeyCode> PcKeyForUsage(int usb_usage) {
  for (const PcKey& k : kKeys)
    if (k.usb_usage == usb_usage) return k.code;
  return std::nullopt;
}

// Event codes are matched exactly, case included: "KeyA" is found, "keya" is not.
std::optional<KeyCode> PcKeyForEventCode(std::string_view event_code) {
  for (const PcKey& k : kKeys)
    if (event_code == k.event_code) return k.code;
  return std::nullopt;
}

}  // namespace quavel::platform
