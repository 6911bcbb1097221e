// Whole-picture copies to both screen layouts, clearing and the nibble merge.
#include "gfx/graphics.h"

namespace quavel::gfx {

void Graphics::ShowPicture(uint16_t picture) {
  auto& mem = p_.mem();
  mem.Move(kScreenSegment, 0, picture, 0, kPictureBytes);
}

void Graphics::ClearScreen() {
  auto& mem = p_.mem();
  for (uint16_t i = 0; i < kPictureBytes; ++i) mem.Write8(kScreenSegment, i, 0);
}

void Graphics::ClearRect(uint16_t start, uint16_t w, uint16_t h, uint16_t row_skip) {
  auto& mem = p_.mem();
  uint16_t p = start;
  for (uint16_t r = 0; r < h; ++r) {
    for (uint16_t c = 0; c < w; ++c) mem.Write8(kScreenSegment, static_cast<uint16_t>(p + c), 0);
    p = static_cast<uint16_t>(p + w + row_skip);
  }
}

void Graphics::CombineNibbles(uint16_t a, uint16_t b) {
  // Each screen pixel carries both pictures' colour numbers (A high, B low), so that the
  // palette alone decides which of them is seen.
  auto& mem = p_.mem();
  for (uint16_t i = 0; i < kPictureBytes; ++i) {
    uint8_t v = static_cast<uint8_t>(((mem.Read8(a, i) & 0x0F) << 4) | (mem.Read8(b, i) & 0x0F));
    mem.Write8(kScreenSegment, i, v);
  }
}

void Graphics::CopyPictureToPlanes(uint16_t picture, uint16_t column) {
  auto& mem = p_.mem();
  uint16_t d = column;
  uint16_t src = 0;
  for (int group = 0; group < 16000; ++group) {
    for (int plane = 0; plane < 4; ++plane) {
      SelectPlane(plane);
      mem.Write8(kScreenSegment, d, mem.Read8(picture, src++));
    }
    d = static_cast<uint16_t>(d + 1);
    // 80 groups make the picture's line; the wide screen's line is 320 bytes.
    if ((group + 1) % 80 == 0) d = static_cast<uint16_t>(d + 240);
  }
}

}  // namespace quavel::gfx
