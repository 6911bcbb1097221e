// The frame animation: LoadAnimation over any bytes, its palette, NextFrame past the end of
// the frames (round again from frame 1) and FreeAnimation: the control block and the
// extended-memory store must both come back.
#include <algorithm>

#include "rig.h"

namespace {
struct AnimationRig {
  quavel::fuzz::Rig rig;
  uint16_t name = rig.p.String("fuzz.ani");
  AnimationRig() { rig.Freeze(); }
};
AnimationRig* g_rig;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_rig = new AnimationRig;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnimationRig& x = *g_rig;
  auto& g = x.rig.g;
  x.rig.Run("fuzz.ani", data, size, [&] {
    uint16_t a = g.LoadAnimation(x.name);
    g.SetAnimationPalette(a);
    uint16_t frames = x.rig.m.mem().Read16(a, quavel::gfx::AnimationBlock::FrameCount::kOffset);
    int calls = std::min(frames + 3, 40);
    for (int i = 0; i < calls; ++i) g.NextFrame(a);
    g.FreeAnimation(a);
  });
  return 0;
}
