/*
 * Holds one table that ties each PC key's USB usage and browser event code to the scan code an AT
 * keyboard sends, and searches it by either name. Both lookups read the same rows, so a key added
 * to the table is known to native and web front ends alike. The table is constant and the
 * functions keep no state, so they can be called in any order.
 */
#include "host_core/pc_keys.h"

namespace quavel::host {

namespace {

// The second field of a KeyCode says whether the E0h prefix goes with the make code. It has to be
// part of the key's identity, since keys share make codes: Enter and NumpadEnter are both 1Ch, and
// the flag tells them apart.
constexpr platform::KeyCode Make(uint8_t make) {
  return {make, false};
}
// The keys an AT keyboard sends with the E0h prefix.
constexpr platform::KeyCode Extended(uint8_t make) {
  return {make, true};
}

// In set-1 order. The usages are the HID keyboard page's, the codes the W3C's names.
constexpr PcKey kKeys[] = {
    {0x29, "Escape", Make(0x01)},
    {0x1E, "Digit1", Make(0x02)},
    {0x1F, "Digit2", Make(0x03)},
    {0x20, "Digit3", Make(0x04)},
    {0x21, "Digit4", Make(0x05)},
    {0x22, "Digit5", Make(0x06)},
    {0x23, "Digit6", Make(0x07)},
    {0x24, "Digit7", Make(0x08)},
    {0x25, "Digit8", Make(0x09)},
    {0x26, "Digit9", Make(0x0A)},
    {0x27, "Digit0", Make(0x0B)},
    {0x2D, "Minus", Make(0x0C)},
    {0x2E, "Equal", Make(0x0D)},
    {0x2A, "Backspace", Make(0x0E)},
    {0x2B, "Tab", Make(0x0F)},
    {0x14, "KeyQ", Make(0x10)},
    {0x1A, "KeyW", Make(0x11)},
    {0x08, "KeyE", Make(0x12)},
    {0x15, "KeyR", Make(0x13)},
    {0x17, "KeyT", Make(0x14)},
    {0x1C, "KeyY", Make(0x15)},
    {0x18, "KeyU", Make(0x16)},
    {0x0C, "KeyI", Make(0x17)},
    {0x12, "KeyO", Make(0x18)},
    {0x13, "KeyP", Make(0x19)},
    {0x2F, "BracketLeft", Make(0x1A)},
    {0x30, "BracketRight", Make(0x1B)},
    {0x28, "Enter", Make(0x1C)},
    {0xE0, "ControlLeft", Make(0x1D)},
    {0x04, "KeyA", Make(0x1E)},
    {0x16, "KeyS", Make(0x1F)},
    {0x07, "KeyD", Make(0x20)},
    {0x09, "KeyF", Make(0x21)},
    {0x0A, "KeyG", Make(0x22)},
    {0x0B, "KeyH", Make(0x23)},
    {0x0D, "KeyJ", Make(0x24)},
    {0x0E, "KeyK", Make(0x25)},
    {0x0F, "KeyL", Make(0x26)},
    {0x33, "Semicolon", Make(0x27)},
    {0x34, "Quote", Make(0x28)},
    {0x35, "Backquote", Make(0x29)},
    {0xE1, "ShiftLeft", Make(0x2A)},
    {0x31, "Backslash", Make(0x2B)},
    {0x1D, "KeyZ", Make(0x2C)},
    {0x1B, "KeyX", Make(0x2D)},
    {0x06, "KeyC", Make(0x2E)},
    {0x19, "KeyV", Make(0x2F)},
    {0x05, "KeyB", Make(0x30)},
    {0x11, "KeyN", Make(0x31)},
    {0x10, "KeyM", Make(0x32)},
    {0x36, "Comma", Make(0x33)},
    {0x37, "Period", Make(0x34)},
    {0x38, "Slash", Make(0x35)},
    {0xE5, "ShiftRight", Make(0x36)},
    {0x55, "NumpadMultiply", Make(0x37)},
    {0xE2, "AltLeft", Make(0x38)},
    {0x2C, "Space", Make(0x39)},
    {0x39, "CapsLock", Make(0x3A)},
    {0x3A, "F1", Make(0x3B)},
    {0x3B, "F2", Make(0x3C)},
    {0x3C, "F3", Make(0x3D)},
    {0x3D, "F4", Make(0x3E)},
    {0x3E, "F5", Make(0x3F)},
    {0x3F, "F6", Make(0x40)},
    {0x40, "F7", Make(0x41)},
    {0x41, "F8", Make(0x42)},
    {0x42, "F9", Make(0x43)},
    {0x43, "F10", Make(0x44)},
    {0x53, "NumLock", Make(0x45)},
    {0x47, "ScrollLock", Make(0x46)},
    {0x5F, "Numpad7", Make(0x47)},
    {0x60, "Numpad8", Make(0x48)},
    {0x61, "Numpad9", Make(0x49)},
    {0x56, "NumpadSubtract", Make(0x4A)},
    {0x5C, "Numpad4", Make(0x4B)},
    {0x5D, "Numpad5", Make(0x4C)},
    {0x5E, "Numpad6", Make(0x4D)},
    {0x57, "NumpadAdd", Make(0x4E)},
    {0x59, "Numpad1", Make(0x4F)},
    {0x5A, "Numpad2", Make(0x50)},
    {0x5B, "Numpad3", Make(0x51)},
    {0x62, "Numpad0", Make(0x52)},
    {0x63, "NumpadDecimal", Make(0x53)},
    {0x44, "F11", Make(0x57)},
    {0x45, "F12", Make(0x58)},
    {0x58, "NumpadEnter", Extended(0x1C)},
    {0xE4, "ControlRight", Extended(0x1D)},
    {0x54, "NumpadDivide", Extended(0x35)},
    {0xE6, "AltRight", Extended(0x38)},
    {0x4A, "Home", Extended(0x47)},
    {0x52, "ArrowUp", Extended(0x48)},
    {0x4B, "PageUp", Extended(0x49)},
    {0x50, "ArrowLeft", Extended(0x4B)},
    {0x4F, "ArrowRight", Extended(0x4D)},
    {0x4D, "End", Extended(0x4F)},
    {0x51, "ArrowDown", Extended(0x50)},
    {0x4E, "PageDown", Extended(0x51)},
    {0x49, "Insert", Extended(0x52)},
    {0x4C, "Delete", Extended(0x53)},
};

}  // namespace

std::span<const PcKey> PcKeys() {
  // The span points at the constant table itself, so it stays valid for the whole run and nothing
  // is copied. Rows come in the table's order, plain keys first and then the prefixed ones.
  return kKeys;
}

std::optional<platform::KeyCode> PcKeyForUsage(int usb_usage) {
  // A linear search is enough for about a hundred rows looked up at typing speed. No usage appears
  // twice, so the order of the rows does not affect the answer: 52h gives ArrowUp, the prefixed
  // 48h, while 60h gives Numpad8, the plain 48h.
  for (const PcKey& k : kKeys)
    if (k.usb_usage == usb_usage) return k.code;
  // Keys without a row end here, Pause (usage 48h) among them, as do numbers that are no usage at
  // all. Callers must be ready for an empty result.
  return std::nullopt;
}

std::optional<platform::KeyCode> PcKeyForEventCode(std::string_view event_code) {
  // The match is exact and case-sensitive: "KeyQ" is found, "keyq" and "q" are not. Event codes
  // name a key's position and not the letter printed on it, so the key beside Tab gives 10h on a
  // French layout too, where it types an A.
  for (const PcKey& k : kKeys)
    if (event_code == k.event_code) return k.code;
  // An empty string matches no row, so it gets the same answer as an unknown code.
  return std::nullopt;
}

}  // namespace quavel::host
