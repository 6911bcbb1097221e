// A sparkle list over a cleared screen: DrawSparkle called as a run of the animation scene
// would call it (once a pass), up to 64 times.
#include "platform/video.h"
#include "rig.h"

namespace {
struct SparkleRig {
  quavel::fuzz::Rig rig;
  uint16_t name = rig.p.String("fuzz.pts");
  SparkleRig() { rig.Freeze(); }
};
SparkleRig* g_rig;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_rig = new SparkleRig;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SparkleRig& x = *g_rig;
  // The sparkles' arms look at the screen: every input starts from a black one.
  x.rig.m.vga().SetMode(0x13);
  x.rig.Run("fuzz.pts", data, size, [&] {
    uint16_t list = x.rig.files.LoadFile(x.name);
    for (int i = 0; i < 64; ++i) x.rig.g.DrawSparkle(list);
    x.rig.files.FreeBlock(list);
  });
  return 0;
}
