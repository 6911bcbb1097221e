// Palette loading, the 64-step fades and the rotation of palette ranges.
#include "gfx/graphics.h"

namespace quavel::gfx {

void Graphics::SetPalette(uint16_t seg, uint16_t off) {
  auto& m = p_.pc();
  m.Out(0x3C8, 0);
  for (uint16_t i = 0; i < 768; ++i)
    m.Out(0x3C9, p_.mem().Read8(seg, static_cast<uint16_t>(off + i)));
}

void Graphics::BlackPalette() {
  auto& m = p_.pc();
  m.Out(0x3C8, 0);
  for (int i = 0; i < 768; ++i) m.Out(0x3C9, 0);
}

namespace {
constexpr uint16_t kScratchParagraphs = 48;
}

uint16_t Graphics::ScratchPalette(uint16_t palette) {
  auto& mem = p_.mem();
  uint16_t s = Alloc(kScratchParagraphs, "palette fade");
  for (uint16_t i = 0; i < 768; ++i) mem.Write8(s, i, mem.Read8(palette, i));
  return s;
}

void Graphics::FadeStep(uint16_t seg, uint16_t off, uint16_t n, bool up) {
  auto& m = p_.pc();
  auto& mem = p_.mem();
  // The bytes are ready before the wait, so that nothing stands between the retrace and the
  // burst of DAC writes.
  for (uint16_t i = 0; i < n; ++i) {
    auto a = static_cast<uint16_t>(off + i);
    uint8_t v = mem.Read8(seg, a);
    if (up ? v <= 62 : v != 0) mem.Write8(seg, a, static_cast<uint8_t>(up ? v + 1 : v - 1));
  }
  m.Out(0x3C8, 0);
  WaitRetrace();
  for (uint16_t i = 0; i < n; ++i) m.Out(0x3C9, mem.Read8(seg, static_cast<uint16_t>(off + i)));
}

void Graphics::FadeToWhite(uint16_t palette) {
  uint16_t s = ScratchPalette(palette);
  for (int step = 0; step < 64; ++step) FadeStep(s, 0, 768, true);
  files_.FreeBlock(s);
}

void Graphics::FadeInFromBlack(uint16_t palette, uint16_t n) {
  auto& m = p_.pc();
  auto& mem = p_.mem();
  if (n > 768) n = 768;
  uint16_t s = Alloc(kScratchParagraphs, "palette fade");
  // Every byte starts 64 below its value (a negative signed byte) and climbs by one a step.
  for (uint16_t i = 0; i < 768; ++i)
    mem.Write8(s, i, static_cast<uint8_t>(mem.Read8(palette, i) - 64));
  for (int step = 0; step < 64; ++step) {
    for (uint16_t i = 0; i < n; ++i) mem.Write8(s, i, static_cast<uint8_t>(mem.Read8(s, i) + 1));
    m.Out(0x3C8, 0);
    WaitRetrace();
    for (uint16_t i = 0; i < n; ++i) {
      auto v = static_cast<int8_t>(mem.Read8(s, i));
      m.Out(0x3C9, v < 0 ? 0 : static_cast<uint8_t>(v));
    }
  }
  files_.FreeBlock(s);
}

void Graphics::FadeOutToBlack(uint16_t palette) {
  uint16_t s = ScratchPalette(palette);
  for (int step = 0; step < 64; ++step) FadeStepToBlack(s, 0, 768);
  files_.FreeBlock(s);
}

void Graphics::FadeStepToBlack(uint16_t seg, uint16_t off, uint16_t n) {
  FadeStep(seg, off, n, false);
}

void Graphics::RotatePalette(uint16_t palette, uint8_t first, uint16_t count) {
  if (count == 0) return;
  auto& m = p_.pc();
  auto& mem = p_.mem();
  auto at = [first](uint16_t entry, int c) {
    return static_cast<uint16_t>((first + entry) * 3 + c);
  };
  uint8_t kept[3];
  for (int c = 0; c < 3; ++c) kept[c] = mem.Read8(palette, at(static_cast<uint16_t>(count - 1), c));
  // From the top down, so that nothing is overwritten before it has moved.
  for (uint16_t e = static_cast<uint16_t>(count - 1); e > 0; --e)
    for (int c = 0; c < 3; ++c) mem.Write8(palette, at(e, c), mem.Read8(palette, at(e - 1, c)));
  for (int c = 0; c < 3; ++c) mem.Write8(palette, at(0, c), kept[c]);
  m.Out(0x3C8, first);
  for (uint16_t i = 0; i < count * 3; ++i) m.Out(0x3C9, mem.Read8(palette, at(0, 0) + i));
}

}  // namespace quavel::gfx
