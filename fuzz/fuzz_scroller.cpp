// The scroller over a font, a texture, a foreground and a text (the input's four parts): the
// song menu's box, 60 steps of ScrollStep and OverlayForeground, DrawScroller, then its
// three blocks given back.
#include <algorithm>
#include <cstring>

#include "rig.h"

namespace {
using quavel::gfx::ScrollerBlock;
constexpr uint16_t kTextBytes = 64;

struct ScrollerRig {
  quavel::fuzz::Rig rig;
  uint16_t font_name = rig.p.String("fuzz.fnt");
  uint16_t texture_name = rig.p.String("fuzz.tex");
  uint16_t foreground_name = rig.p.String("fuzz.fg");
  uint16_t text = rig.p.Reserve(kTextBytes + 2, 1);
  ScrollerRig() {
    rig.g.SetUnchainedWideMode();
    rig.Freeze();
  }
};
ScrollerRig* g_rig;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_rig = new ScrollerRig;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScrollerRig& x = *g_rig;
  auto parts = quavel::fuzz::SplitInput(data, size, 4);
  auto& g = x.rig.g;
  auto& files = x.rig.files;
  auto& mem = x.rig.m.mem();
  x.rig.Run({{"fuzz.fnt", parts[0]}, {"fuzz.tex", parts[1]}, {"fuzz.fg", parts[2]}}, [&] {
    // The song menu's limit: the box runs from row 178 to the foot of the screen.
    uint16_t font = g.LoadFont(x.font_name, 22);
    uint16_t texture = files.LoadFile(x.texture_name);
    uint16_t foreground = files.LoadFile(x.foreground_name);
    // The text: the fourth part as character codes, then its line end and block end.
    size_t n = std::min<size_t>(parts[3].size(), kTextBytes);
    uint8_t* t = x.rig.p.Ptr(x.text);
    if (n) std::memcpy(t, parts[3].data(), n);
    t[n] = 0xFF;
    t[n + 1] = 0xFF;
    g.ConvertText(x.text);
    uint16_t s = g.CreateScroller(font, 57079, 144, x.text, texture);
    // The box is drawn once, after the last step: what it writes depends only on the
    // compose buffer and the font's height, and at a pixel a port write it would cost all
    // the rest many times over if drawn at every step.
    for (int i = 0; i < 60; ++i) {
      g.ScrollStep(s);
      g.OverlayForeground(s, foreground);
    }
    g.DrawScroller(s);
    files.FreeBlock(mem.Read16(s, ScrollerBlock::ComposeBuffer::kOffset));
    files.FreeBlock(mem.Read16(s, ScrollerBlock::ScrollBuffer::kOffset));
    files.FreeBlock(s);
    files.FreeBlock(foreground);
    files.FreeBlock(texture);
    files.FreeBlock(font);
  });
  return 0;
}
