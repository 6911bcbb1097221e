#pragma once
// Records in emulated memory, read and written one field at a time. A record is a layout
// (a struct of Field aliases naming each field's offset and width) and a view that knows
// where the record stands (segment and offset) and reads or writes each field through the
// memory object: little-endian as the 8086 stores words, whatever the host's byte order, with
// the segment's 16-bit offset wrap, and with no host pointer into emulated memory to alias.
//
//   struct XmsMove {
//     using Length = Field<uint32_t, 0>;
//     using SourceHandle = Field<uint16_t, 4>;
//   };
//   RecordView move(mem, ds, offset);
//   move.Set<XmsMove::Length>(64000);
#include <cstdint>
#include <type_traits>

#include "platform/memory.h"

namespace quavel::platform {

// One field of a record: its offset from the record's start and its type, an unsigned
// integer of 8, 16 or 32 bits.
template <class T, uint16_t Offset>
struct Field {
  static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> ||
                std::is_same_v<T, uint32_t>);
  using Type = T;
  static constexpr uint16_t kOffset = Offset;
};

class RecordView {
 public:
  RecordView(Memory& mem, uint16_t seg, uint16_t off) : mem_(mem), seg_(seg), off_(off) {}

  template <class F>
  typename F::Type Get() const {
    const uint16_t at = static_cast<uint16_t>(off_ + F::kOffset);
    if constexpr (sizeof(typename F::Type) == 1)
      return mem_.Read8(seg_, at);
    else if constexpr (sizeof(typename F::Type) == 2)
      return mem_.Read16(seg_, at);
    else
      return mem_.Read32(seg_, at);
  }
  template <class F>
  void Set(typename F::Type v) const {
    const uint16_t at = static_cast<uint16_t>(off_ + F::kOffset);
    if constexpr (sizeof(typename F::Type) == 1)
      mem_.Write8(seg_, at, v);
    else if constexpr (sizeof(typename F::Type) == 2)
      mem_.Write16(seg_, at, v);
    else
      mem_.Write32(seg_, at, v);
  }

  uint16_t segment() const { return seg_; }
  uint16_t offset() const { return off_; }

 private:
  Memory& mem_;
  uint16_t seg_, off_;
};

// The extended memory move structure that XMS function 0Bh reads at DS:SI. A handle of 0
// means conventional memory, and its offset is then a far address (offset in the low word).
struct XmsMoveRecord {
  using Length = Field<uint32_t, 0>;  // bytes, even
  using SourceHandle = Field<uint16_t, 4>;
  using SourceOffset = Field<uint32_t, 6>;
  using DestHandle = Field<uint16_t, 10>;
  using DestOffset = Field<uint32_t, 12>;
  static constexpr uint16_t kBytes = 16;
};

// DOS's memory control block, the paragraph before every block of the chain.
struct McbRecord {
  using Type = Field<uint8_t, 0>;            // 'M', or 'Z' for the last block
  using Owner = Field<uint16_t, 1>;          // the owner's PSP, 0 when the block is free
  using Size = Field<uint16_t, 3>;           // paragraphs, not counting the control block
  static constexpr uint16_t kOwnerName = 8;  // eight bytes of the owner's name
};

// The fields of the program segment prefix that DOS and the program read.
struct PspRecord {
  using MemoryTop = Field<uint16_t, 0x02>;    // first segment past the program's memory
  using Environment = Field<uint16_t, 0x2C>;  // segment of the environment block
};

}  // namespace quavel::platform
