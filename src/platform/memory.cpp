#include "platform/memory.h"

#include <cstring>

namespace quavel::platform {

Memory::Memory() : ram_(MakeZeroed<uint8_t>(kSize)) {}

namespace {
// True when [seg:off, seg:off+n) is one run of plain RAM: no offset wrap, no video window,
// no wrap of the 20-bit address.
bool PlainRun(uint16_t seg, uint16_t off, size_t n) {
  if (n == 0 || off + n > 0x10000) return false;
  uint32_t start = (static_cast<uint32_t>(seg) << 4) + off;
  uint32_t end = start + static_cast<uint32_t>(n);
  return end <= Memory::kWindowStart || (start >= Memory::kWindowEnd && end <= Memory::kSize);
}
}  // namespace

void Memory::CopyIn(uint16_t seg, uint16_t off, const uint8_t* src, size_t n) {
  if (PlainRun(seg, off, n)) {
    BeforeWrite(Phys(seg, off), src, n);
    std::memcpy(ram_.get() + Phys(seg, off), src, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) Write8(seg, static_cast<uint16_t>(off + i), src[i]);
}

void Memory::CopyOut(uint16_t seg, uint16_t off, uint8_t* dst, size_t n) {
  if (PlainRun(seg, off, n)) {
    std::memcpy(dst, ram_.get() + Phys(seg, off), n);
    return;
  }
  for (size_t i = 0; i < n; ++i) dst[i] = Read8(seg, static_cast<uint16_t>(off + i));
}

void Memory::Fill(uint16_t seg, uint16_t off, uint8_t value, size_t n) {
  if (PlainRun(seg, off, n)) {
    BeforeWrite(Phys(seg, off), nullptr, n);
    std::memset(ram_.get() + Phys(seg, off), value, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) Write8(seg, static_cast<uint16_t>(off + i), value);
}

}  // namespace quavel::platform
