// The IFF picture decoder over any bytes: LoadPicture, then both blocks given back.
#include "rig.h"

namespace {
struct PictureRig {
  quavel::fuzz::Rig rig;
  uint16_t name = rig.p.String("fuzz.iff");
  PictureRig() { rig.Freeze(); }
};
PictureRig* g_rig;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_rig = new PictureRig;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PictureRig& x = *g_rig;
  x.rig.Run("fuzz.iff", data, size, [&] {
    auto pic = x.rig.g.LoadPicture(x.name);
    x.rig.files.FreeBlock(pic.palette);
    x.rig.files.FreeBlock(pic.picture);
  });
  return 0;
}
