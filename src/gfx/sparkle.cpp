// One sparkle a call from a point list: a five-pixel cross whose arms cover only black.
#include "gfx/graphics.h"

namespace quavel::gfx {

void Graphics::DrawSparkle(uint16_t list) {
  auto& mem = p_.mem();
  uint16_t pos = sparkle_pos_;
  // Zeros are passed over within one call; a list without its end mark ends a call after
  // one pass over its 64 KB block.
  for (uint32_t words = 0; words < 0x8000;) {
    // The zero words before the next entry, in one scan.
    auto zeros = static_cast<uint32_t>(mem.CountEqual(list, pos, 0, 2u * (0x8000 - words)) / 2);
    pos = static_cast<uint16_t>(pos + 2 * zeros);
    words += zeros;
    if (words >= 0x8000) return;
    uint16_t w = mem.Read16(list, pos);
    pos = static_cast<uint16_t>(pos + 2);
    ++words;
    if (w == 0xFFFF) return;  // the end mark: the read position stays before it
    if (w == 0) continue;
    mem.Write8(kScreenSegment, w, 0xC6);
    const uint16_t arms[4] = {static_cast<uint16_t>(w - 320), static_cast<uint16_t>(w + 320),
                              static_cast<uint16_t>(w + 1), static_cast<uint16_t>(w - 1)};
    for (uint16_t a : arms)
      if (mem.Read8(kScreenSegment, a) == 0) mem.Write8(kScreenSegment, a, 0x7B);
    sparkle_pos_ = pos;
    return;
  }
}

}  // namespace quavel::gfx
