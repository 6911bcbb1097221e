// Run-coded sprite frames from a sprite bank, on the linear and on the unchained screen.
// A frame is read from the 16-bit offset at bytes 8 + 2f of the bank: 0xFF ends it, 0xFE
// moves to the next row (by the caller's row skip), any other n is a run of n pixels.
#include "gfx/graphics.h"

namespace quavel::gfx {

namespace {
// A frame cannot be longer than its 64 KB block; a frame without its end mark stops there.
constexpr uint32_t kMaxFrameBytes = 0x10000;

// The bank's header: a mark and three bytes the show does not read, then the 16-bit offset of
// each frame's codes, as many as the bank has frames (a caller asks only for frames its bank
// holds).
struct SpriteBank {
  using Mark = platform::TableField<uint8_t, 0, 5>;  // "QVSPR"
  using FrameCount = platform::Field<uint8_t, platform::After<Mark>>;
  using Width = platform::Field<uint8_t, platform::After<FrameCount>>;  // of the first frame
  using Height = platform::Field<uint8_t, platform::After<Width>>;
  using FrameOffsets = platform::TableField<uint16_t, platform::After<Height>, 0x7FFC>;
};

// Walks frame f's codes from screen offset p; draw(p, o, k) puts the run of k pixels that
// starts at bank offset o and gives the screen offset after it.
template <class Draw>
void ForEachRun(platform::Memory& mem, uint16_t bank, uint16_t frame, uint16_t p, uint16_t row_skip,
                Draw draw) {
  uint16_t o = platform::RecordView(mem, bank, 0).Get<SpriteBank::FrameOffsets>(frame);
  for (uint32_t read = 0; read < kMaxFrameBytes;) {
    // A run of no pixels draws nothing: a stretch of zero codes is passed over in one scan
    // (a frame without its end mark often runs on into cleared memory).
    uint8_t k = mem.Read8(bank, o);
    if (k == 0) {
      auto zeros = static_cast<uint32_t>(mem.CountEqual(bank, o, 0, kMaxFrameBytes - read));
      o = static_cast<uint16_t>(o + zeros);
      read += zeros;
      if (read >= kMaxFrameBytes) return;
      k = mem.Read8(bank, o);
    }
    ++o;
    ++read;
    if (k == 0xFF) return;
    if (k == 0xFE) {
      p = static_cast<uint16_t>(p + row_skip);
      continue;
    }
    p = draw(p, o, k);
    o = static_cast<uint16_t>(o + k);
    read += k;
  }
}
}  // namespace

void Graphics::DrawSprite(uint16_t bank, uint16_t frame, uint16_t p, uint16_t row_skip) {
  auto& mem = p_.mem();
  ForEachRun(mem, bank, frame, p, row_skip, [&](uint16_t at, uint16_t o, uint8_t k) {
    mem.Move(kScreenSegment, at, bank, o, k);
    return static_cast<uint16_t>(at + k);
  });
}

void Graphics::DrawSpritePlanar(uint16_t bank, uint16_t frame, uint16_t p, uint16_t row_skip) {
  auto& mem = p_.mem();
  ForEachRun(mem, bank, frame, p, row_skip, [&](uint16_t at, uint16_t o, uint8_t k) {
    // Pixel j of the run goes to plane j mod 4 at byte at + j / 4, starting at plane 0.
    for (uint8_t j = 0; j < k; ++j) {
      SelectPlane(j % 4);
      mem.Write8(kScreenSegment, static_cast<uint16_t>(at + j / 4),
                 mem.Read8(bank, static_cast<uint16_t>(o + j)));
    }
    return static_cast<uint16_t>(at + k / 4);
  });
}

}  // namespace quavel::gfx
