#pragma once
// The end credits: over a background picture the credits rise one pixel row a frame in a
// window, showing only through the picture's colour-0 pixels. The text lives in a 64 KB ring
// and the screen gets only the pixels that differ from the row above. Escape fades the
// screen to black over 64 frames and ends the program.
#include <cstdint>

#include "show/scene_context.h"
#include "sys/program.h"

namespace quavel::show {

class EndCredits {
 public:
  static constexpr uint16_t kRingParagraphs = 4096;
  static constexpr uint16_t kWindowStart = 15 * 320;  // rows 15 to 183
  static constexpr uint16_t kWindowBytes = 169 * 320;
  static constexpr uint16_t kLineSpacing = 30;  // rows between two lines
  static constexpr uint16_t kFadeFrames = 64;

  explicit EndCredits(SceneContext& q);
  // Never returns: its exit is the program's shutdown.
  [[noreturn]] void Run();

  sys::Var<uint16_t> ring_offset;  // S
  sys::Var<uint16_t> line_countdown;
  sys::Var<uint16_t> line_pointer;
  sys::Var<uint16_t> leaving;
  sys::Var<uint16_t> fade_left;
  sys::Var<uint16_t> ring;

 private:
  void UpdateWindow();
  SceneContext& q_;  // the scene context (show/scene_context.h)
  sys::Var<uint16_t> font_;
  uint16_t module_file_, picture_file_, font_file_;
};

}  // namespace quavel::show
