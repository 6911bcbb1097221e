#pragma once
// The host's keys as a PC keyboard's: one table from the keys a host names to scan-code set 1.
// A host names a key by where it sits on the keyboard, not by what it types: SDL by the USB
// HID usage (its scancodes are those numbers), a browser by KeyboardEvent.code. Both front
// ends read this one table, so the window and the page send the machine the same codes.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/keyboard.h"

namespace quavel::host {

struct PcKey {
  uint16_t usb_usage;      // USB HID keyboard page usage (= SDL_Scancode)
  const char* event_code;  // the browser's KeyboardEvent.code
  platform::KeyCode code;  // set-1 make code, E0h-prefixed when extended
};

std::span<const PcKey> PcKeys();
std::optional<platform::KeyCode> PcKeyForUsage(int usb_usage);
std::optional<platform::KeyCode> PcKeyForEventCode(std::string_view event_code);

}  // namespace quavel::host
