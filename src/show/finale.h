#pragma once
// The finale: a sunrise picture cut in straight from the song menu's white screen, its
// colours turning for 80 frames, shown until its module has played to the end, or for
// kLongestSeconds of it at most (a module that jumps back would otherwise never end, and
// the finale reads no key).
#include <cstdint>

#include "show/scene_context.h"
#include "sys/program.h"

namespace quavel::show {

class Finale {
 public:
  static constexpr int kRotations = 80;
  static constexpr uint32_t kLongestSeconds = 180;
  explicit Finale(SceneContext& q);
  void Run();

 private:
  SceneContext& q_;  // the scene context (show/scene_context.h)
  uint16_t module_file_, picture_file_;
};

}  // namespace quavel::show
