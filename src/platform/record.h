#pragma once
// Records in emulated memory, read and written one field at a time. A record is a layout
// (a struct of Field aliases naming each field's offset and width) and a view that knows
// where the record stands (segment and offset) and reads or writes each field in the 8086's
// byte order, whatever the host's, with no host struct laid over emulated memory.
//
//   struct XmsMove {
//     using Length = Field<uint32_t, 0>;
//     using SourceHandle = Field<uint16_t, After<Length>>;
//   };
//   RecordView move(mem, ds, offset);
//   move.Set<XmsMove::Length>(64000);
//
// A record that the program works on as a whole has a host value with one member a field,
// and a RecordLayout of MemberFields that loads the value from the record and stores it back
// (the player's voices at every tick). RecordView goes through the memory object;
// RamRecordView reaches a record of plain RAM through a host pointer, for the per-sample path.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "platform/memory.h"

namespace quavel::platform {

// An integer of 8, 16 or 32 bits at a host pointer, in the 8086's byte order. On a
// little-endian host that is the host's own order, and the value moves as one load or store
// of its width (so that a store and a later load of the same field stay one access each,
// which the processor forwards); any other host puts the bytes together one by one.
template <class T>
T LoadLittle(const uint8_t* p) {
  using U = std::make_unsigned_t<T>;
  U v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (size_t i = 0; i < sizeof(U); ++i) v = static_cast<U>(v | static_cast<U>(p[i]) << (8 * i));
  }
  return static_cast<T>(v);
}
template <class T>
void StoreLittle(uint8_t* p, T value) {
  using U = std::make_unsigned_t<T>;
  const auto v = static_cast<U>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (size_t i = 0; i < sizeof(U); ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

// One field of a record: its offset from the record's start and its type, an integer of 8,
// 16 or 32 bits.
template <class T, uint16_t Offset>
struct Field {
  static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
  using Type = T;
  static constexpr uint16_t kOffset = Offset;
  static constexpr uint16_t kCount = 1;
  static constexpr uint16_t kEnd = static_cast<uint16_t>(Offset + sizeof(T));
};

namespace detail {
template <uint32_t Offset>
consteval uint16_t RecordOffset() {
  static_assert(Offset <= 0xFFFF, "a record's fields lie within 64 KB");
  return static_cast<uint16_t>(Offset);
}
}  // namespace detail

// Where the field after F starts: F's offset plus its size, and plus the Gap bytes that a
// layout leaves free after it (a byte that keeps the next word aligned, bytes no one reads).
// A record's first field has the offset its layout gives; every later one is After the one
// before, so that no offset is typed by hand and none can disagree with the sizes.
template <class F, uint16_t Gap = 0>
inline constexpr uint16_t After = detail::RecordOffset<uint32_t{F::kEnd} + Gap>();

// A table inside a record: Count integers of type T in a row from Offset (a palette, a
// list of sizes), read and written an entry at a time.
template <class T, uint16_t Offset, uint16_t Count>
struct TableField {
  static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
  using Type = T;
  static constexpr uint16_t kOffset = Offset;
  static constexpr uint16_t kCount = Count;
  static constexpr uint16_t kEnd = static_cast<uint16_t>(Offset + Count * sizeof(T));
  static constexpr uint16_t At(uint32_t i) { return static_cast<uint16_t>(Offset + i * sizeof(T)); }
};

namespace detail {
template <class>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using Class = C;
  using Type = T;
};
}  // namespace detail

// A field that a member of a host value holds while the program works on the record (a
// register copy, loaded and stored whole by RecordLayout). A member that is an array of N
// integers is N fields in a row.
template <auto Member, uint16_t Offset>
struct MemberField
    : Field<std::remove_extent_t<typename detail::MemberOf<decltype(Member)>::Type>, Offset> {
  using Member_t = typename detail::MemberOf<decltype(Member)>::Type;
  static constexpr auto kMember = Member;
  static constexpr uint16_t kCount =
      std::is_array_v<Member_t> ? static_cast<uint16_t>(std::extent_v<Member_t>) : 1;
  static constexpr uint16_t kEnd =
      static_cast<uint16_t>(Offset + kCount * sizeof(std::remove_extent_t<Member_t>));
};

// A record's whole layout: the host value and its MemberFields, in the order of their
// offsets. Read and Write move every field between a view of the record and the value.
template <class Value, uint16_t Bytes, class... Fields>
struct RecordLayout {
  static constexpr uint16_t kBytes = Bytes;
  template <class View>
  static Value Read(const View& view) {
    Value v{};
    Read(view, v);
    return v;
  }
  // Into a value that stays where it is (a working copy read at every tick: a returned
  // temporary would be stored field by field and then copied in wide moves, which stalls
  // the store forwarding).
  template <class View>
  static void Read(const View& view, Value& v) {
    if constexpr (sizeof(Value) == Bytes && requires { view.data(); }) {
      if (Mirrors()) {
        std::memcpy(&v, view.data(), Bytes);
        return;
      }
    }
    (ReadField<Fields>(view, v), ...);
  }
  template <class View>
  static void Write(const View& view, const Value& v) {
    if constexpr (sizeof(Value) == Bytes && requires { view.data(); }) {
      if (Mirrors()) {
        std::memcpy(view.data(), &v, Bytes);
        return;
      }
    }
    (WriteField<Fields>(view, v), ...);
  }

  // The host value is the record byte for byte: a little-endian host, a value of the record's
  // size without hidden padding (the record's own padding named as members) and every
  // member at its field's offset, which is tried once on a numbered record. A record in
  // plain RAM then moves as one copy.
  static bool Mirrors() {
    static const bool mirrors = TryMirror();
    return mirrors;
  }

 private:
  // A record in host bytes, for TryMirror.
  struct BytesView {
    uint8_t* p;
    template <class T>
    T At(uint16_t at) const {
      return LoadLittle<T>(p + at);
    }
    template <class T>
    void Put(uint16_t at, T v) const {
      StoreLittle<T>(p + at, v);
    }
  };
  static bool TryMirror() {
    if constexpr (std::endian::native != std::endian::little || sizeof(Value) != Bytes ||
                  !std::has_unique_object_representations_v<Value>) {
      return false;
    } else {
      uint8_t numbered[Bytes], back[Bytes] = {};
      for (uint16_t i = 0; i < Bytes; ++i) numbered[i] = static_cast<uint8_t>(i + 1);
      Value v;
      std::memcpy(&v, numbered, Bytes);
      (WriteField<Fields>(BytesView{back}, v), ...);
      const uint16_t offsets[] = {Fields::kOffset...};
      const uint16_t ends[] = {Fields::kEnd...};
      for (size_t f = 0; f < sizeof...(Fields); ++f)
        for (uint16_t i = offsets[f]; i < ends[f]; ++i)
          if (back[i] != numbered[i]) return false;
      return true;
    }
  }

  // The fields follow each other without overlapping and end inside the record.
  static constexpr bool InOrder() {
    const uint16_t offsets[] = {Fields::kOffset...};
    const uint16_t ends[] = {Fields::kEnd...};
    for (size_t i = 0; i < sizeof...(Fields); ++i) {
      if (ends[i] > Bytes) return false;
      if (i + 1 < sizeof...(Fields) && ends[i] > offsets[i + 1]) return false;
    }
    return true;
  }
  static_assert(InOrder(), "the fields overlap or run past the record");

  template <class F, class View>
  static void ReadField(const View& view, Value& v) {
    using T = typename F::Type;
    if constexpr (F::kCount == 1 && !std::is_array_v<typename F::Member_t>) {
      v.*F::kMember = view.template At<T>(F::kOffset);
    } else {
      for (uint16_t i = 0; i < F::kCount; ++i)
        (v.*F::kMember)[i] = view.template At<T>(static_cast<uint16_t>(F::kOffset + i * sizeof(T)));
    }
  }
  template <class F, class View>
  static void WriteField(const View& view, const Value& v) {
    using T = typename F::Type;
    if constexpr (F::kCount == 1 && !std::is_array_v<typename F::Member_t>) {
      view.template Put<T>(F::kOffset, v.*F::kMember);
    } else {
      for (uint16_t i = 0; i < F::kCount; ++i)
        view.template Put<T>(static_cast<uint16_t>(F::kOffset + i * sizeof(T)), (v.*F::kMember)[i]);
    }
  }
};

// The field accessors both views share, over the view's own At and Put (the integer at a
// byte offset from the record's start).
template <class View>
class FieldAccess {
 public:
  template <class F>
  typename F::Type Get() const {
    return view().template At<typename F::Type>(F::kOffset);
  }
  template <class F>
  void Set(typename F::Type v) const {
    view().template Put<typename F::Type>(F::kOffset, v);
  }
  // Entry i of a TableField.
  template <class F>
  typename F::Type Get(uint32_t i) const {
    return view().template At<typename F::Type>(F::At(i));
  }
  template <class F>
  void Set(uint32_t i, typename F::Type v) const {
    view().template Put<typename F::Type>(F::At(i), v);
  }

 private:
  const View& view() const { return static_cast<const View&>(*this); }
};

// A record where it stands in emulated memory (segment and offset), each field read and
// written through the memory object: the segment's offset wrap, the video window and the
// memory watches all apply, as to any access of the program.
class RecordView : public FieldAccess<RecordView> {
 public:
  RecordView(Memory& mem, uint16_t seg, uint16_t off) : mem_(mem), seg_(seg), off_(off) {}

  // The integer at `at` bytes from the record's start.
  template <class T>
  T At(uint16_t at) const {
    const auto a = static_cast<uint16_t>(off_ + at);
    if constexpr (sizeof(T) == 1)
      return static_cast<T>(mem_.Read8(seg_, a));
    else if constexpr (sizeof(T) == 2)
      return static_cast<T>(mem_.Read16(seg_, a));
    else
      return static_cast<T>(mem_.Read32(seg_, a));
  }
  template <class T>
  void Put(uint16_t at, T v) const {
    const auto a = static_cast<uint16_t>(off_ + at);
    if constexpr (sizeof(T) == 1)
      mem_.Write8(seg_, a, static_cast<uint8_t>(v));
    else if constexpr (sizeof(T) == 2)
      mem_.Write16(seg_, a, static_cast<uint16_t>(v));
    else
      mem_.Write32(seg_, a, static_cast<uint32_t>(v));
  }

  uint16_t segment() const { return seg_; }
  uint16_t offset() const { return off_; }

 private:
  Memory& mem_;
  uint16_t seg_, off_;
};

// A record that lies whole in plain RAM (the program's data segment, a DOS block), for the
// paths that read a record at every output sample: the same fields and the same bytes as
// RecordView, reached through a host pointer, with the window and wrap test made once when
// the view is made instead of at every byte. Writes through it tell no memory watcher, so it
// is only for the program's own records, which no device reads.
class RamRecordView : public FieldAccess<RamRecordView> {
 public:
  // The record's `bytes` from seg:off must not run past the segment's end nor into the video
  // window (std::out_of_range otherwise).
  RamRecordView(Memory& mem, uint16_t seg, uint16_t off, uint16_t bytes)
      : p_(mem.ram_.get() + Memory::Phys(seg, off)) {
    const uint32_t start = Memory::Phys(seg, off), end = start + bytes;
    if (off + uint32_t{bytes} > 0x10000 || end > Memory::kSize ||
        (start < Memory::kWindowEnd && end > Memory::kWindowStart))
      throw std::out_of_range("a record in plain RAM runs past its segment or into video memory");
  }

  template <class T>
  T At(uint16_t at) const {
    return LoadLittle<T>(p_ + at);
  }
  template <class T>
  void Put(uint16_t at, T v) const {
    StoreLittle<T>(p_ + at, v);
  }
  // The record that starts `at` bytes into this one (an entry of a table within it).
  RamRecordView Sub(uint16_t at) const { return RamRecordView(p_ + at); }
  // Its first byte, for RecordLayout's one-copy moves.
  uint8_t* data() const { return p_; }

 private:
  explicit RamRecordView(uint8_t* p) : p_(p) {}
  uint8_t* p_;
};

// The extended memory move structure that XMS function 0Bh reads at DS:SI. A handle of 0
// means conventional memory, and its offset is then a far address (offset in the low word).
struct XmsMoveRecord {
  using Length = Field<uint32_t, 0>;  // bytes, even
  using SourceHandle = Field<uint16_t, After<Length>>;
  using SourceOffset = Field<uint32_t, After<SourceHandle>>;
  using DestHandle = Field<uint16_t, After<SourceOffset>>;
  using DestOffset = Field<uint32_t, After<DestHandle>>;
  static constexpr uint16_t kBytes = After<DestOffset>;
};
static_assert(XmsMoveRecord::kBytes == 16, "the XMS move structure is 16 bytes");

// DOS's memory control block, the paragraph before every block of the chain.
struct McbRecord {
  using Type = Field<uint8_t, 0>;              // 'M', or 'Z' for the last block
  using Owner = Field<uint16_t, After<Type>>;  // the owner's PSP, 0 when the block is free
  using Size = Field<uint16_t, After<Owner>>;  // paragraphs, not counting the control block
  // Three bytes DOS keeps to itself, then eight bytes of the owner's name to the paragraph's end.
  using OwnerName = TableField<uint8_t, After<Size, 3>, 8>;
  static constexpr uint16_t kOwnerName = OwnerName::kOffset;
};
static_assert(McbRecord::Size::kOffset == 3 && McbRecord::OwnerName::kEnd == 16,
              "DOS's control block: size at byte 3, the name in bytes 8 to 15");

// The program segment prefix up to the environment's segment, in DOS's layout; the program
// and DOS read the memory top and the environment.
struct PspRecord {
  using Int20 = TableField<uint8_t, 0, 2>;          // int 20h, the old way out
  using MemoryTop = Field<uint16_t, After<Int20>>;  // first segment past the program's memory
  using DosCall = TableField<uint8_t, After<MemoryTop, 1>, 5>;  // far call to DOS, after a byte
  using TerminateVector = Field<uint32_t, After<DosCall>>;  // interrupt 22h, 23h, 24h as they were
  using BreakVector = Field<uint32_t, After<TerminateVector>>;
  using ErrorVector = Field<uint32_t, After<BreakVector>>;
  using ParentPsp = Field<uint16_t, After<ErrorVector>>;
  using Handles = TableField<uint8_t, After<ParentPsp>, 20>;  // the process's file handle table
  using Environment = Field<uint16_t, After<Handles>>;        // segment of the environment block
};
static_assert(PspRecord::MemoryTop::kOffset == 0x02 && PspRecord::ParentPsp::kOffset == 0x16 &&
                  PspRecord::Environment::kOffset == 0x2C,
              "DOS's program segment prefix");

}  // namespace quavel::platform
