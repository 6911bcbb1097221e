#pragma once
// The animation scene: a full-screen frame animation played from extended memory to its own
// module, with one point of a list drawn on top each pass. It reads no key: it ends after
// 721 passes, or after the first when Escape has been pressed at any time since start-up,
// and fades to black while the animation keeps running.
#include <cstdint>

#include "show/scene_context.h"
#include "sys/program.h"

namespace quavel::show {

class AnimationScene {
 public:
  static constexpr uint16_t kLastPass = 720;
  static constexpr int kFadeFrames = 32;

  explicit AnimationScene(SceneContext& q);
  void Run();

  sys::Var<uint16_t> pass;  // the pass counter n

 private:
  SceneContext& q_;  // the scene context (show/scene_context.h)
  sys::Var<uint16_t> animation_, list_;
  uint16_t animation_file_, module_file_, list_file_;
};

}  // namespace quavel::show
