#pragma once
// The host keyboard as a PC keyboard: SDL scancodes to scan-code set 1.
#include <SDL.h>

#include <optional>

#include "platform/pc_keys.h"

namespace quavel::host {

std::optional<platform::KeyCode> PcKeyFor(SDL_Scancode sc);

}  // namespace quavel::host
