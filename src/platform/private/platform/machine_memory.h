#pragma once
// The platform's part of memory: the machine plugs the VGA into the video window and the
// sound card into a memory watch, and its devices (the card's DMA, the BIOS at power-on, the
// DOS loader) reach the RAM behind the address space directly. The program sees only
// platform::Memory (platform/memory.h), which has none of this.
#include <cstdint>

#include "platform/memory.h"

namespace quavel::platform {

class MachineMemory final : public Memory {
 public:
  // Direct view of the RAM behind the address space (the card's DMA reads its frame). Writes
  // through it are heard by no watcher; never use it for the video window.
  uint8_t* Ram() { return ram_.get(); }
  const uint8_t* Ram() const { return ram_.get(); }

  void SetWindow(MemoryWindow* w) { window_ = w; }
  // Writes into [phys, phys + bytes) through this object (not through Ram()) tell the
  // watcher first. One watch at a time; bytes 0 ends it.
  void Watch(MemoryWatcher* w, uint32_t phys, uint32_t bytes) {
    watcher_ = w;
    watch_start_ = phys;
    watch_bytes_ = w ? bytes : 0;
  }
};

}  // namespace quavel::platform
