#include "host/sdl_keys.h"

namespace quavel::host {

std::optional<platform::KeyCode> PcKeyFor(SDL_Scancode sc) {
  using K = platform::KeyCode;
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0)
    return K{static_cast<uint8_t>(0x02 + (sc - SDL_SCANCODE_1)), false};
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10)
    return K{static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1)), false};
  switch (sc) {
    case SDL_SCANCODE_ESCAPE:
      return K{0x01, false};
    case SDL_SCANCODE_MINUS:
      return K{0x0C, false};
    case SDL_SCANCODE_EQUALS:
      return K{0x0D, false};
    case SDL_SCANCODE_BACKSPACE:
      return K{0x0E, false};
    case SDL_SCANCODE_TAB:
      return K{0x0F, false};
    case SDL_SCANCODE_Q:
      return K{0x10, false};
    case SDL_SCANCODE_W:
      return K{0x11, false};
    case SDL_SCANCODE_E:
      return K{0x12, false};
    case SDL_SCANCODE_R:
      return K{0x13, false};
    case SDL_SCANCODE_T:
      return K{0x14, false};
    case SDL_SCANCODE_Y:
      return K{0x15, false};
    case SDL_SCANCODE_U:
      return K{0x16, false};
    case SDL_SCANCODE_I:
      return K{0x17, false};
    case SDL_SCANCODE_O:
      return K{0x18, false};
    case SDL_SCANCODE_P:
      return K{0x19, false};
    case SDL_SCANCODE_LEFTBRACKET:
      return K{0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET:
      return K{0x1B, false};
    case SDL_SCANCODE_RETURN:
      return K{0x1C, false};
    case SDL_SCANCODE_LCTRL:
      return K{0x1D, false};
    case SDL_SCANCODE_A:
      return K{0x1E, false};
    case SDL_SCANCODE_S:
      return K{0x1F, false};
    case SDL_SCANCODE_D:
      return K{0x20, false};
    case SDL_SCANCODE_F:
      return K{0x21, false};
    case SDL_SCANCODE_G:
      return K{0x22, false};
    case SDL_SCANCODE_H:
      return K{0x23, false};
    case SDL_SCANCODE_J:
      return K{0x24, false};
    case SDL_SCANCODE_K:
      return K{0x25, false};
    case SDL_SCANCODE_L:
      return K{0x26, false};
    case SDL_SCANCODE_SEMICOLON:
      return K{0x27, false};
    case SDL_SCANCODE_APOSTROPHE:
      return K{0x28, false};
    case SDL_SCANCODE_GRAVE:
      return K{0x29, false};
    case SDL_SCANCODE_LSHIFT:
      return K{0x2A, false};
    case SDL_SCANCODE_BACKSLASH:
      return K{0x2B, false};
    case SDL_SCANCODE_Z:
      return K{0x2C, false};
    case SDL_SCANCODE_X:
      return K{0x2D, false};
    case SDL_SCANCODE_C:
      return K{0x2E, false};
    case SDL_SCANCODE_V:
      return K{0x2F, false};
    case SDL_SCANCODE_B:
      return K{0x30, false};
    case SDL_SCANCODE_N:
      return K{0x31, false};
    case SDL_SCANCODE_M:
      return K{0x32, false};
    case SDL_SCANCODE_COMMA:
      return K{0x33, false};
    case SDL_SCANCODE_PERIOD:
      return K{0x34, false};
    case SDL_SCANCODE_SLASH:
      return K{0x35, false};
    case SDL_SCANCODE_RSHIFT:
      return K{0x36, false};
    case SDL_SCANCODE_KP_MULTIPLY:
      return K{0x37, false};
    case SDL_SCANCODE_LALT:
      return K{0x38, false};
    case SDL_SCANCODE_SPACE:
      return K{0x39, false};
    case SDL_SCANCODE_CAPSLOCK:
      return K{0x3A, false};
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return K{0x45, false};
    case SDL_SCANCODE_SCROLLLOCK:
      return K{0x46, false};
    case SDL_SCANCODE_KP_7:
      return K{0x47, false};
    case SDL_SCANCODE_KP_8:
      return K{0x48, false};
    case SDL_SCANCODE_KP_9:
      return K{0x49, false};
    case SDL_SCANCODE_KP_MINUS:
      return K{0x4A, false};
    case SDL_SCANCODE_KP_4:
      return K{0x4B, false};
    case SDL_SCANCODE_KP_5:
      return K{0x4C, false};
    case SDL_SCANCODE_KP_6:
      return K{0x4D, false};
    case SDL_SCANCODE_KP_PLUS:
      return K{0x4E, false};
    case SDL_SCANCODE_KP_1:
      return K{0x4F, false};
    case SDL_SCANCODE_KP_2:
      return K{0x50, false};
    case SDL_SCANCODE_KP_3:
      return K{0x51, false};
    case SDL_SCANCODE_KP_0:
      return K{0x52, false};
    case SDL_SCANCODE_KP_PERIOD:
      return K{0x53, false};
    case SDL_SCANCODE_F11:
      return K{0x57, false};
    case SDL_SCANCODE_F12:
      return K{0x58, false};
    // The keys an AT keyboard sends with the E0h prefix.
    case SDL_SCANCODE_KP_ENTER:
      return K{0x1C, true};
    case SDL_SCANCODE_RCTRL:
      return K{0x1D, true};
    case SDL_SCANCODE_KP_DIVIDE:
      return K{0x35, true};
    case SDL_SCANCODE_RALT:
      return K{0x38, true};
    case SDL_SCANCODE_HOME:
      return K{0x47, true};
    case SDL_SCANCODE_UP:
      return K{0x48, true};
    case SDL_SCANCODE_PAGEUP:
      return K{0x49, true};
    case SDL_SCANCODE_LEFT:
      return K{0x4B, true};
    case SDL_SCANCODE_RIGHT:
      return K{0x4D, true};
    case SDL_SCANCODE_END:
      return K{0x4F, true};
    case SDL_SCANCODE_DOWN:
      return K{0x50, true};
    case SDL_SCANCODE_PAGEDOWN:
      return K{0x51, true};
    case SDL_SCANCODE_INSERT:
      return K{0x52, true};
    case SDL_SCANCODE_DELETE:
      return K{0x53, true};
    default:
      return std::nullopt;
  }
}

}  // namespace quavel::host
