// A sprite bank through both drawers: one frame of those the show could ask for (0..23), with
// the linear drawer at the set-up figure's place and with the planar drawer at one of the
// walker's and the sync animations' places and row skips. The frame and the place come from
// the bank's first two bytes, which the drawers never read: a bank's frames are alike, and
// one frame an input instead of ten makes the target ten times as fast (the planar drawer
// switches planes at every pixel). The seeds are banks of one frame each, and the inputs stay
// under 4 KB (scripts/fuzz), which holds the largest frame the show draws.
#include "rig.h"

namespace {
struct SpriteRig {
  quavel::fuzz::Rig rig;
  uint16_t name = rig.p.String("fuzz.spr");
  SpriteRig() { rig.Freeze(); }
};
SpriteRig* g_rig;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_rig = new SpriteRig;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SpriteRig& x = *g_rig;
  auto& g = x.rig.g;
  x.rig.Run("fuzz.spr", data, size, [&] {
    uint16_t bank = x.rig.files.LoadFile(x.name);
    const uint16_t frame = size > 0 ? data[0] % 24 : 0;
    const int place = size > 1 ? data[1] % 3 : 0;
    static constexpr uint16_t kPlaces[3] = {120 * 320 + 200, 120, 120};
    static constexpr uint16_t kRowSkips[3] = {309, 318, 296};
    g.DrawSprite(bank, frame, 140 * 320 + 136, 276);
    g.DrawSpritePlanar(bank, frame, kPlaces[place], kRowSkips[place]);
    x.rig.files.FreeBlock(bank);
  });
  return 0;
}
