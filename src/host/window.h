#pragma once
// The show's window: SDL2 video with the picture at the 4:3 shape a monitor gives it, and the
// host keyboard turned into PC key edges.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/keyboard.h"

namespace quavel::host {

struct WindowOptions {
  int scale = 3;  // window width = 320 * scale, height at 4:3
  bool fullscreen = false;
  std::string title = "quavel";
  bool verbose = false;  // let SDL's and the display libraries' own notes through
};

class Window {
 public:
  explicit Window(WindowOptions options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // False with the reason when no window can be shown: no display to show it on (SDL's
  // offscreen and dummy drivers count only when SDL_VIDEODRIVER asks for them), or SDL
  // cannot make one.
  bool Open(std::string* error);
  // Shows one frame of 0x00RRGGBB pixels, stretched to 4:3 in the window.
  void Present(const uint32_t* pixels, int width, int height);
  // Handles the window's events. Keys go to on_key (press or release of a PC key); closing
  // the window, or Alt+F4, returns false.
  bool Pump(const std::function<void(platform::KeyCode, bool pressed)>& on_key);

 private:
  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int tex_w_ = 0, tex_h_ = 0;
};

}  // namespace quavel::host
