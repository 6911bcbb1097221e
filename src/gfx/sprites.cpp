// Run-coded sprite frames from a sprite bank, on the linear and on the unchained screen.
// A frame is read from the 16-bit offset at bytes 8 + 2f of the bank: 0xFF ends it, 0xFE
// moves to the next row (by the caller's row skip), any other n is a run of n pixels.
#include "gfx/graphics.h"

namespace quavel::gfx {

// A frame cannot be longer than its 64 KB block; a frame without its end mark stops there.
constexpr uint32_t kMaxFrameBytes = 0x10000;

void Graphics::DrawSprite(uint16_t bank, uint16_t frame, uint16_t p, uint16_t row_skip) {
  auto& mem = p_.mem();
  uint16_t o = mem.Read16(bank, static_cast<uint16_t>(8 + frame * 2));
  for (uint32_t read = 0; read < kMaxFrameBytes;) {
    uint8_t k = mem.Read8(bank, o++);
    ++read;
    if (k == 0xFF) return;
    if (k == 0xFE) {
      p = static_cast<uint16_t>(p + row_skip);
      continue;
    }
    for (uint8_t j = 0; j < k; ++j) mem.Write8(kScreenSegment, p++, mem.Read8(bank, o++));
    read += k;
  }
}

void Graphics::DrawSpritePlanar(uint16_t bank, uint16_t frame, uint16_t p, uint16_t row_skip) {
  auto& mem = p_.mem();
  uint16_t o = mem.Read16(bank, static_cast<uint16_t>(8 + frame * 2));
  for (uint32_t read = 0; read < kMaxFrameBytes;) {
    uint8_t k = mem.Read8(bank, o++);
    ++read;
    if (k == 0xFF) return;
    if (k == 0xFE) {
      p = static_cast<uint16_t>(p + row_skip);
      continue;
    }
    // Pixel j of the run goes to plane j mod 4 at byte p + j / 4, starting at plane 0.
    for (uint8_t j = 0; j < k; ++j) {
      SelectPlane(j % 4);
      mem.Write8(kScreenSegment, static_cast<uint16_t>(p + j / 4), mem.Read8(bank, o++));
    }
    p = static_cast<uint16_t>(p + k / 4);
    read += k;
  }
}

}  // namespace quavel::gfx
