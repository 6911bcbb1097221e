// A font through LoadFont's checks, then a text (the input's second part) through
// ConvertText, and every line of it centred with CentreLine and drawn with DrawText into a
// caption layer and into the credits' 64 KB ring; the program's own caption and credit
// blocks are drawn with it too.
#include <algorithm>
#include <cstring>

#include "rig.h"

namespace {
using quavel::fuzz::Require;
using quavel::fuzz::Rig;

constexpr uint16_t kTextBytes = 512;
constexpr uint16_t kLayerParagraphs = 4001, kRingParagraphs = 4096;
constexpr uint32_t kLayerBytes = (kLayerParagraphs + 1) * 16u;

struct FontRig {
  Rig rig;
  uint16_t name = rig.p.String("fuzz.fnt");
  uint16_t text = rig.p.Reserve(kTextBytes + 3, 1);
  FontRig() {
    auto& t = rig.g.texts();
    rig.g.ConvertText(t.caption(1));
    rig.g.ConvertText(t.credits());
    rig.Freeze();
  }
};
FontRig* g_rig;

// Draws each line of a converted text until its block end, at most `lines` of them.
void DrawLines(FontRig& x, uint16_t font, uint16_t dest, uint32_t bytes, uint16_t t, int lines) {
  auto& mem = x.rig.m.mem();
  const uint16_t ds = x.rig.p.ds();
  for (int n = 0; n < lines && mem.Read8(ds, t) != 0xFF; ++n) {
    auto p = static_cast<uint16_t>(
        x.rig.g.CentreLine(font, t, static_cast<uint16_t>(160 + n * 320 * 30)));
    t = x.rig.g.DrawText(font, dest, bytes, p, t);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_rig = new FontRig;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FontRig& x = *g_rig;
  auto parts = quavel::fuzz::SplitInput(data, size, 2);
  auto& rig = x.rig;
  rig.Run("fuzz.fnt", parts[0].data(), parts[0].size(), [&] {
    // The tallest of the show's three fonts: the captions' 74 rows.
    uint16_t font = rig.g.LoadFont(x.name, 74);
    // The text: the second part as character codes, then a line end and the block end.
    size_t n = std::min<size_t>(parts[1].size(), kTextBytes);
    uint8_t* t = rig.p.Ptr(x.text);
    if (n) std::memcpy(t, parts[1].data(), n);
    t[n] = 0xFF;
    t[n + 1] = 0xFF;
    rig.g.ConvertText(x.text);
    auto layer = rig.files.AllocBlock(kLayerParagraphs);
    auto ring = rig.files.AllocBlock(kRingParagraphs);
    Require(layer && ring, "no memory for the layers");
    DrawLines(x, font, *layer, kLayerBytes, x.text, 8);
    DrawLines(x, font, *ring, 0x10000, x.text, 8);
    DrawLines(x, font, *layer, kLayerBytes, rig.g.texts().caption(1) + 3, 1);
    DrawLines(x, font, *ring, 0x10000, rig.g.texts().credits(), 2);
    rig.files.FreeBlock(*ring);
    rig.files.FreeBlock(*layer);
    rig.files.FreeBlock(font);
  });
  return 0;
}
