/*
 * Loads an animation, a module and a point list, runs them together in one loop, then fades out
 * and releases them. The animation block supplies both the frames and the palette being faded, so
 * it is freed last.
 */
#include "show/animation_scene.h"

namespace quavel::show {

AnimationScene::AnimationScene(SceneContext& q)
    : pass(q.program),
      q_(q),
      animation_(q.program),
      list_(q.program),
      animation_file_(q.program.String("quavel.001")),
      module_file_(q.program.String("quavel.013")),
      list_file_(q.program.String("quavel.003")) {}

void AnimationScene::Run() {
  auto& g = q_.gfx;
  auto& st = q_.state;
  animation_ = g.LoadAnimation(animation_file_);
  st.module = LoadModuleOrFail(q_, module_file_);
  list_ = q_.files.LoadFile(list_file_);
  q_.sound.StartPlayback(st.module);
  g.BlackPalette();
  g.SetAnimationPalette(animation_);
  g.NextFrame(animation_);  // frame 0, the whole picture
  for (pass = 0;; pass = static_cast<uint16_t>(pass + 1)) {
    g.NextFrame(animation_);  // waits for the retrace itself
    g.WaitRetrace();
    g.DrawSparkle(list_);
    g.WaitRetrace();
    // Tested after drawing, so pass 0 completes even if the Escape flag is already set; otherwise
    // pass runs from 0 to 720.
    if (q_.keyboard.EscapeFlag() || pass == kLastPass) break;
  }
  // 64 fade steps over 32 frames take entries 0 to 254 to black; 255 is left alone.
  for (int i = 0; i < kFadeFrames; ++i) {
    g.NextFrame(animation_);
    // 765 is 255 entries of three colour components.
    g.FadeStepToBlack(animation_, gfx::AnimationBlock::Palette::kOffset, 765);
    g.FadeStepToBlack(animation_, gfx::AnimationBlock::Palette::kOffset, 765);
  }
  q_.files.FreeBlock(list_);
  // Playback must end before the module it plays from is freed.
  q_.sound.StopPlayback();
  q_.player.FreeModule(st.module);
  g.FreeAnimation(animation_);
}

}  // namespace quavel::show
