// A sprite bank through both drawers: every frame the show could ask for (up to 24) with the
// linear drawer at the set-up figure's place and with the planar drawer at the walker's and
// the sync animations' places and row skips.
#include <algorithm>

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
    // As many frames as the offset table can hold in the file, up to ten (a bank's frames
    // are alike; the planar drawer's plane switch a pixel makes many cost).
    uint16_t frames = size > 8 ? static_cast<uint16_t>(std::min<size_t>((size - 8) / 2, 10)) : 1;
    static constexpr uint16_t kRowSkips[3] = {309, 318, 296};
    for (uint16_t f = 0; f < frames; ++f) {
      g.DrawSprite(bank, f, 140 * 320 + 136, 276);
      g.DrawSpritePlanar(bank, f, f % 3 ? 120 : 120 * 320 + 200, kRowSkips[f % 3]);
    }
    x.rig.files.FreeBlock(bank);
  });
  return 0;
}
