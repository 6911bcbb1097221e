#include "platform/memory.h"

#include <algorithm>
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

namespace {
// True when [phys, phys + n) is one run of plain RAM: no video window, no 20-bit wrap.
bool PlainPhysRun(uint32_t phys, size_t n) {
  if (n == 0 || phys >= Memory::kSize || n > Memory::kSize - phys) return false;
  uint32_t end = phys + static_cast<uint32_t>(n);
  return end <= Memory::kWindowStart || phys >= Memory::kWindowEnd;
}
}  // namespace

void Memory::Move(uint16_t dseg, uint16_t doff, uint16_t sseg, uint16_t soff, size_t n) {
  size_t done = 0;
  while (done < n) {
    // Up to whichever offset wraps first.
    auto d = static_cast<uint16_t>(doff + done);
    auto s = static_cast<uint16_t>(soff + done);
    size_t run = std::min({n - done, size_t{0x10000u} - d, size_t{0x10000u} - s});
    const uint32_t dp = Phys(dseg, d), sp = Phys(sseg, s);
    const bool watched = Watched(dp, run);
    if (!watched && PlainRun(sseg, s, run) && PlainRun(dseg, d, run) &&
        (dp <= sp || dp >= sp + run)) {
      // Upwards with the destination below the source (or apart from it) is memmove's result.
      std::memmove(ram_.get() + dp, ram_.get() + sp, run);
    } else if (!watched && window_ && PlainRun(sseg, s, run) && dp >= kWindowStart &&
               dp + run <= kWindowEnd) {
      window_->WriteBlock(dp, ram_.get() + sp, run);
    } else {
      for (size_t i = 0; i < run; ++i)
        Write8(dseg, static_cast<uint16_t>(d + i), Read8(sseg, static_cast<uint16_t>(s + i)));
    }
    done += run;
  }
}

void Memory::CopyInPhys(uint32_t phys, const uint8_t* src, size_t n) {
  // Into a watched range byte by byte, so that the watcher hears each write as it would
  // from WritePhys.
  if (!Watched(phys, n) && PlainPhysRun(phys, n)) {
    std::memcpy(ram_.get() + phys, src, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) WritePhys(static_cast<uint32_t>(phys + i), src[i]);
}

void Memory::CopyOutPhys(uint32_t phys, uint8_t* dst, size_t n) {
  if (PlainPhysRun(phys, n)) {
    std::memcpy(dst, ram_.get() + phys, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) dst[i] = ReadPhys(static_cast<uint32_t>(phys + i));
}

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

uint8_t* Memory::PlainBytes(uint16_t seg, uint16_t off, size_t n) {
  if (!PlainRun(seg, off, n) || Watched(Phys(seg, off), n)) return nullptr;
  return ram_.get() + Phys(seg, off);
}

size_t Memory::CountEqual(uint16_t seg, uint16_t off, uint8_t value, size_t n) {
  size_t count = 0;
  while (count < n) {
    // Up to the end of the segment, where the offset wraps to 0.
    auto at = static_cast<uint16_t>(off + count);
    size_t run = std::min<size_t>(n - count, 0x10000u - at);
    size_t i = 0;
    if (PlainRun(seg, at, run)) {
      // A kilobyte at a time against a kilobyte of the value (memcmp is the library's
      // vector loop, and under the address sanitizer one range check a kilobyte instead of
      // one a word), then byte by byte inside the kilobyte that differs.
      const uint8_t* p = ram_.get() + Phys(seg, at);
      uint8_t same[1024];
      std::memset(same, value, sizeof same);
      while (i + sizeof same <= run && std::memcmp(p + i, same, sizeof same) == 0) i += sizeof same;
      while (i < run && p[i] == value) ++i;
    } else {
      while (i < run && Read8(seg, static_cast<uint16_t>(at + i)) == value) ++i;
    }
    count += i;
    if (i < run) break;
  }
  return count;
}

}  // namespace quavel::platform
