#include "host/sdl_keys.h"

#include "platform/pc_keys.h"

namespace quavel::host {

// SDL's scancodes are the USB HID usages, which the shared table is keyed by.
std::optional<platform::KeyCode> PcKeyFor(SDL_Scancode sc) {
  return platform::PcKeyForUsage(static_cast<int>(sc));
}

}  // namespace quavel::host
