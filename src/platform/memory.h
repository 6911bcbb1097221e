#pragma once
// The real-mode address space: 1 MiB, reached as segment:offset. A physical address is
// segment * 16 + offset, cut to 20 bits (the 8086 has no A20 line). Offsets are 16-bit, so
// an access that runs past offset 0xFFFF wraps to offset 0 of the same segment.
// The VGA window (A000h..BFFFh) belongs to the video device, which decodes planar writes.
//
// This is the program's view of memory: loads and stores, the string operations and, for its
// hot loops, host pointers that are checked against the video window and the watch. Plugging
// a device into the address space (the video window, a memory watch) and the unchecked host
// view of the RAM belong to the platform (platform/machine_memory.h), which the program's
// layers cannot include.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace quavel::platform {

// An array of n zero elements from calloc: fresh pages from the system are zero already, so
// power-on costs nothing for the parts of a large table (the RAM, the port table) that the
// program never touches.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using ZeroedArray = std::unique_ptr<T[], FreeDeleter>;
template <class T>
ZeroedArray<T> MakeZeroed(size_t n) {
  // NOLINTNEXTLINE(bugprone-sizeof-expression): T may be a pointer (the port table)
  ZeroedArray<T> p(static_cast<T*>(std::calloc(n, sizeof(T))));
  if (!p) throw std::bad_alloc();
  return p;
}

// A device that answers a range of physical addresses instead of plain RAM.
class MemoryWindow {
 public:
  virtual ~MemoryWindow() = default;
  virtual uint8_t ReadMem(uint32_t phys) = 0;
  virtual void WriteMem(uint32_t phys, uint8_t value) = 0;
  // n bytes written to phys, phys + 1, ... in turn (a string move into the window).
  virtual void WriteBlock(uint32_t phys, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) WriteMem(static_cast<uint32_t>(phys + i), bytes[i]);
  }
};

// A device that reads memory on a clock of its own and must see what a range held before
// each write into it: the sound card, whose DMA reads its frame buffer at conversion times
// that are worked out lazily.
class MemoryWatcher {
 public:
  virtual ~MemoryWatcher() = default;
  // Bytes are about to land at [phys, phys + n), which meets the watched range; `bytes` is
  // what will be written there (nullptr for a fill).
  virtual void BeforeMemoryWrite(uint32_t phys, const uint8_t* bytes, size_t n) = 0;
};

class RamRecordView;

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;
  static constexpr uint32_t kWindowStart = 0xA0000;  // VGA graphics and text windows
  static constexpr uint32_t kWindowEnd = 0xC0000;

  Memory();

  static uint32_t Phys(uint16_t seg, uint16_t off) {
    return ((static_cast<uint32_t>(seg) << 4) + off) & (kSize - 1);
  }

  // The accessors below are the program's every load and store: always inlined, so that
  // builds with the sanitizers' checks (which make them look too large to inline) keep them
  // as cheap as plain code.
  [[gnu::always_inline]] uint8_t Read8(uint16_t seg, uint16_t off) {
    return ReadPhys(Phys(seg, off));
  }
  [[gnu::always_inline]] void Write8(uint16_t seg, uint16_t off, uint8_t v) {
    WritePhys(Phys(seg, off), v);
  }
  // Little-endian words; the high byte's offset wraps within the segment.
  [[gnu::always_inline]] uint16_t Read16(uint16_t seg, uint16_t off) {
    return static_cast<uint16_t>(Read8(seg, off) |
                                 (Read8(seg, static_cast<uint16_t>(off + 1)) << 8));
  }
  [[gnu::always_inline]] void Write16(uint16_t seg, uint16_t off, uint16_t v) {
    Write8(seg, off, v & 0xFF);
    Write8(seg, static_cast<uint16_t>(off + 1), v >> 8);
  }
  uint32_t Read32(uint16_t seg, uint16_t off) {
    return Read16(seg, off) |
           (static_cast<uint32_t>(Read16(seg, static_cast<uint16_t>(off + 2))) << 16);
  }
  void Write32(uint16_t seg, uint16_t off, uint32_t v) {
    Write16(seg, off, v & 0xFFFF);
    Write16(seg, static_cast<uint16_t>(off + 2), v >> 16);
  }

  [[gnu::always_inline]] uint8_t ReadPhys(uint32_t phys) {
    phys &= kSize - 1;
    if (phys >= kWindowStart && phys < kWindowEnd && window_) return window_->ReadMem(phys);
    return ram_[phys];
  }
  [[gnu::always_inline]] void WritePhys(uint32_t phys, uint8_t v) {
    phys &= kSize - 1;
    if (phys - watch_start_ < watch_bytes_) watcher_->BeforeMemoryWrite(phys, &v, 1);
    if (phys >= kWindowStart && phys < kWindowEnd && window_) {
      window_->WriteMem(phys, v);
      return;
    }
    ram_[phys] = v;
  }

  // Copies with the 16-bit offset wrap of the segment.
  void CopyIn(uint16_t seg, uint16_t off, const uint8_t* src, size_t n);
  void CopyOut(uint16_t seg, uint16_t off, uint8_t* dst, size_t n);
  void Fill(uint16_t seg, uint16_t off, uint8_t value, size_t n);
  // n bytes from sseg:soff to dseg:doff, one after the other upwards, each offset wrapping
  // in its segment: what REP MOVSB does (an overlapping move repeats what it has written
  // when the destination lies above the source).
  void Move(uint16_t dseg, uint16_t doff, uint16_t sseg, uint16_t soff, size_t n);
  // The same at a physical address (20-bit wrap, no segment), as XMS moves address
  // conventional memory.
  void CopyInPhys(uint32_t phys, const uint8_t* src, size_t n);
  void CopyOutPhys(uint32_t phys, uint8_t* dst, size_t n);
  // How many of the n bytes from seg:off (the offset wrapping in the segment) equal value
  // before the first that does not: what REPE SCASB finds. Plain RAM is compared a
  // kilobyte at a time; the video window is read byte by byte, as Read8 reads it.
  size_t CountEqual(uint16_t seg, uint16_t off, uint8_t value, size_t n);

  // The host bytes behind the n bytes from seg:off when they are one run of plain RAM (no
  // offset wrap, no video window) that no watcher hears, nullptr otherwise: for the
  // program's loops over whole buffers, which then go a host word at a time.
  uint8_t* PlainBytes(uint16_t seg, uint16_t off, size_t n);

  // Read-only view of the RAM behind the address space, for the program's hot paths (the
  // mixer reads sample bytes, the credits compare their ring). Reading it bypasses nothing a
  // device hears; it does not show the video window.
  const uint8_t* Ram() const { return ram_.get(); }

 private:
  friend class MachineMemory;  // the platform's part: the window, the watch, the RAM itself
  friend class RamRecordView;  // the program's own records in plain RAM (platform/record.h)
  // A copy (or a fill: bytes nullptr) of n plain bytes at phys is about to be written.
  void BeforeWrite(uint32_t phys, const uint8_t* bytes, size_t n) {
    if (Watched(phys, n)) watcher_->BeforeMemoryWrite(phys, bytes, n);
  }
  // [phys, phys + n) meets the watched range.
  bool Watched(uint32_t phys, size_t n) const {
    return watch_bytes_ && phys < watch_start_ + watch_bytes_ && phys + n > watch_start_;
  }
  ZeroedArray<uint8_t> ram_;
  MemoryWindow* window_ = nullptr;
  MemoryWatcher* watcher_ = nullptr;
  uint32_t watch_start_ = 0, watch_bytes_ = 0;
};

}  // namespace quavel::platform
