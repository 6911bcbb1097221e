/*
 * Puts emulated frames on screen through SDL2 and feeds host key events back to the caller. A
 * successful Open has to come first: it starts SDL's video subsystem, then makes the window and
 * the renderer, which the destructor later releases in reverse. Present returns at once while
 * there is no renderer, and keeps one streaming texture that it rebuilds when the frame size
 * changes. Pump drains the event queue and reports through its result whether the window should
 * stay open.
 */
#include "host/window.h"

#include <cstdlib>
#include <string>

#include "host/quiet_stderr.h"
#include "host/sdl_keys.h"

namespace quavel::host {

Window::Window(WindowOptions options) : options_(std::move(options)) {}

Window::~Window() {
  QuietStderr quiet(options_.verbose);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  // The pointer still serves as a flag after the destroy: it is null when Open failed before a
  // window existed, and in those cases Open has already undone the SDL_InitSubSystem, so quitting
  // here too would unbalance SDL's count.
  if (window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// Where a window would go, for the message when none can be shown.
std::string NoDisplayReason() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wayland || !*wayland)) return "no display (DISPLAY is not set)";
  // When x is null or empty, wayland is a non-empty string here, because the test above has
  // returned otherwise. With DISPLAY=:0 the text ends in ":0", even if a Wayland display is named
  // as well.
  return std::string("cannot reach the display ") + (x && *x ? x : wayland);
}

// SDL falls back on drivers that draw nowhere when no display answers; a user gets one only
// by naming it.
bool DrawsNowhere(const char* driver) {
  if (!driver) return true;
  std::string d = driver;
  if (d != "offscreen" && d != "dummy" && d != "evdev") return false;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // With SDL_VIDEODRIVER=dummy and the dummy driver running this gives false, so Open goes on;
  // with the variable unset the same driver counts as no display.
  return !asked || d != asked;
}

}  // namespace

bool Window::Open(std::string* error) {
  QuietStderr quiet(options_.verbose);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = NoDisplayReason() + " (" + SDL_GetError() + ")";
    return false;
  }
  if (DrawsNowhere(SDL_GetCurrentVideoDriver())) {
    if (error) *error = NoDisplayReason();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // The default scale of 3 gives 960x720.
  int w = 320 * options_.scale, h = 240 * options_.scale;
  Uint32 flags = SDL_WINDOW_RESIZABLE | (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             w, h, flags);
  if (!window_) {
    if (error) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  // Software rendering is the second choice, so a host without an accelerated driver can still
  // show the picture.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    if (error) *error = SDL_GetError();
    // The window and the subsystem stay up on this path; window_ is set, so the destructor takes
    // both down.
    return false;
  }
  // The monitor shows 320x200 (or 720x400) on a 4:3 tube: a fixed logical size keeps that
  // shape whatever the window's size, with black bars around it.
  SDL_RenderSetLogicalSize(renderer_, 1440, 1080);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void Window::Present(const uint32_t* pixels, int width, int height) {
  if (!renderer_) return;
  // A program that goes from 320x200 graphics to 720x400 text lands here, since a texture's size
  // is fixed when it is made.
  if (!texture_ || width != tex_w_ || height != tex_h_) {
    if (texture_) SDL_DestroyTexture(texture_);
    // SDL reads this hint as a texture is created, so it must be set before the next call to have
    // effect.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    tex_w_ = width;
    tex_h_ = height;
  }
  if (!texture_) return;
  // The pitch is in bytes: four per pixel, with rows packed without padding.
  SDL_UpdateTexture(texture_, nullptr, pixels, width * 4);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

bool Window::Pump(const std::function<void(platform::KeyCode, bool)>& on_key) {
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        if (down && e.key.keysym.scancode == SDL_SCANCODE_F4 && (e.key.keysym.mod & KMOD_ALT)) {
          // This break leaves the switch, not the loop: the remaining events are still handled,
          // and the F4 press does not reach on_key.
          open = false;
          break;
        }
        if (auto key = PcKeyFor(e.key.keysym.scancode)) on_key(*key, down);
        break;
      }
      default:
        break;
    }
  }
  return open;
}

}  // namespace quavel::host
