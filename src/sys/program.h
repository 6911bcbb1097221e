#pragma once
// The running program's own context: the PC it runs on, where DOS loaded it (as the entry
// registers told it), and its data segment. Every variable the program keeps lives in that data
// segment in emulated memory, reserved here once at start and addressed by its 16-bit offset, so
// that interrupt handlers and the main flow share bytes exactly as the DOS program did.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"
#include "platform/record.h"

namespace quavel::sys {

class Program {
 public:
  // DOS has loaded the program and jumped to its entry with these registers.
  Program(platform::Pc& pc, const platform::EntryRegs& entry);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  platform::Pc& pc() { return pc_; }
  platform::Memory& mem() { return mem_; }
  uint16_t psp() const { return entry_.es; }
  uint16_t cs() const { return entry_.cs; }
  uint16_t ds() const { return entry_.ds; }

  // Reserves bytes in the data segment (zeroed) and gives their offset.
  uint16_t Reserve(uint32_t bytes, uint16_t align = 2);
  // A zero-terminated string in the data segment (a file name, a text block).
  uint16_t String(std::string_view s);
  uint16_t used() const { return static_cast<uint16_t>(next_); }
  // Host pointer to a data-segment byte; the data segment is plain RAM.
  uint8_t* Ptr(uint16_t off) { return data_ + off; }

  // A far address in the program's code segment for one of its interrupt handlers.
  platform::FarPtr RegisterHandler(std::string name, platform::Handler fn,
                                   platform::BatchHandler batch = {});

  // Gives DOS back all memory above the program's stack (DOS 4Ah on the block at the PSP):
  // the paragraphs from the PSP to the stack segment, plus the stack's bytes divided by 15,
  // which is 17 for the 256-byte stack, one more than it occupies. The answer is not
  // examined. Until this runs the program owns all conventional memory and no block can
  // be had.
  void ShrinkMemory();

  // DOS services as the program calls them.
  platform::Regs Dos(platform::Regs r) {
    pc_.Int(0x21, r);
    return r;
  }
  // DOS 35h and 25h: the far address in interrupt vector n, and setting it.
  platform::FarPtr GetVector(uint8_t n) {
    platform::Regs r;
    r.ax = static_cast<uint16_t>(0x3500 | n);
    r = Dos(r);
    return {r.bx, r.es};
  }
  void SetVector(uint8_t n, platform::FarPtr handler) {
    platform::Regs r;
    r.ax = static_cast<uint16_t>(0x2500 | n);
    r.ds = handler.seg;
    r.dx = handler.off;
    Dos(r);
  }
  // DOS 09h: prints the '$'-terminated string at a data-segment offset; gives the registers
  // as DOS left them.
  platform::Regs Print(uint16_t text);
  // DOS 59h: the extended error of the last DOS call that failed (platform/dos_errors.h).
  struct DosError {
    uint16_t code = 0;
    uint8_t error_class = 0, action = 0, locus = 0;
  };
  DosError ExtendedError();
  // The value of a variable in the program's environment block (the segment at PSP:2Ch), as
  // DOS keeps it: "NAME=value" strings up to an empty one. Empty when there is none.
  std::string Environment(std::string_view name);

  // The program's failure path. Layers that take over a piece of the machine register how to
  // give it back; Fail gives everything back (newest first), prints one line naming what is
  // missing (at most kMaxMessage characters: a longer one is cut), and ends the program with
  // exit code 1.
  static constexpr size_t kMaxMessage = 157;
  void OnFailure(std::string what, std::function<void()> restore);
  void DropFailureHandler(const std::string& what);
  [[noreturn]] void Fail(const std::string& message);

 private:
  platform::Pc& pc_;
  platform::Memory& mem_;
  platform::EntryRegs entry_;
  // The data segment's bytes: the program's own record, which lies whole in plain RAM.
  uint8_t* data_;
  uint32_t next_ = 0x0010;  // DS:0000 stays unused, as a C runtime leaves its null area
  uint16_t message_ = 0;
  std::vector<std::pair<std::string, std::function<void()>>> restore_;
};

// A variable of the program in its data segment. T is a fixed-width integer type, kept in
// the 8086's byte order whatever the host's (platform/record.h).
template <class T>
class Var {
 public:
  explicit Var(Program& p, T init = T{})
      : off_(p.Reserve(sizeof(T), sizeof(T) > 1 ? 2 : 1)), p_(p.Ptr(off_)) {
    set(init);
  }
  T get() const { return platform::LoadLittle<T>(p_); }
  void set(T v) { platform::StoreLittle<T>(p_, v); }
  operator T() const { return get(); }
  Var& operator=(T v) {
    set(v);
    return *this;
  }
  uint16_t offset() const { return off_; }

 private:
  uint16_t off_;
  uint8_t* p_;
};

// N values of T in a row in the data segment.
template <class T, size_t N>
class VarArray {
 public:
  explicit VarArray(Program& p)
      : off_(p.Reserve(sizeof(T) * N, sizeof(T) > 1 ? 2 : 1)), base_(p.Ptr(off_)) {}
  T get(size_t i) const { return platform::LoadLittle<T>(base_ + i * sizeof(T)); }
  void set(size_t i, T v) { platform::StoreLittle<T>(base_ + i * sizeof(T), v); }
  uint16_t offset() const { return off_; }
  static constexpr size_t size() { return N; }

 private:
  uint16_t off_;
  uint8_t* base_;
};

}  // namespace quavel::sys
