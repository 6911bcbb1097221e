#pragma once
// An XMS driver: found through the multiplex interrupt 2Fh (4300h answers 80h when it is
// installed, 4310h gives its entry point in ES:BX) and called far at that entry with the
// function in AH. It keeps extended-memory blocks by handle; the program fills and reads
// them only through the move function and its extended memory move structure.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/bus.h"
#include "platform/types.h"

namespace quavel::platform {

class Xms {
 public:
  static constexpr uint16_t kSegment = 0x0350;  // the driver's code, inside DOS's area
  // Error codes in BL when AX answers 0.
  static constexpr uint8_t kNotImplemented = 0x80, kOutOfMemory = 0xA0, kNoHandles = 0xA1,
                           kInvalidHandle = 0xA2, kInvalidSourceHandle = 0xA3,
                           kInvalidSourceOffset = 0xA4, kInvalidDestHandle = 0xA5,
                           kInvalidDestOffset = 0xA6, kInvalidLength = 0xA7;

  explicit Xms(Bus& bus);

  FarPtr entry() const { return entry_; }
  uint32_t free_kb() const { return free_kb_; }
  size_t blocks() const { return blocks_.size(); }
  // The handles of the blocks taken now, for tests and tools.
  std::vector<uint16_t> handles() const {
    std::vector<uint16_t> out;
    for (const auto& b : blocks_) out.push_back(b.first);
    return out;
  }
  // The bytes of a block, for tests.
  const std::vector<uint8_t>* Block(uint16_t handle) const;

 private:
  void Multiplex(Regs& r);
  void Call(Regs& r);
  void Move(Regs& r);
  uint16_t NextHandle();
  Bus& bus_;
  FarPtr entry_;
  uint32_t free_kb_;
  uint16_t next_handle_ = 1;
  std::map<uint16_t, std::vector<uint8_t>> blocks_;
};

}  // namespace quavel::platform
