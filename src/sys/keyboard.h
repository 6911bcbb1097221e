#pragma once
// The program's own keyboard handler on interrupt 9 (IRQ 1): it keeps the last five make
// codes in a small stack, newest on top, and raises the EscapeFlag when it stores Escape.
// Break codes and the E0h prefix are dropped, so an extended key arrives as its base code.
#include <cstdint>

#include "sys/program.h"

namespace quavel::sys {

class Keyboard {
 public:
  static constexpr int kCapacity = 5;
  explicit Keyboard(Program& p);

  void InstallKeyboard();
  void RemoveKeyboard();
  // The newest code held (high byte 0), removed from the stack; 0 when it is empty.
  uint16_t ReadKey();
  // 1 once Escape has been stored; never cleared.
  uint8_t EscapeFlag();
  bool installed() const { return saved_.get() != 0; }

  // Where the state lives in the data segment, for tests and the trace.
  uint16_t stack_offset() const { return stack_.offset(); }
  uint16_t count_offset() const { return count_.offset(); }

 private:
  void Handler();
  Program& p_;
  VarArray<uint8_t, kCapacity> stack_;
  Var<uint16_t> count_;
  Var<uint8_t> escape_;
  Var<uint32_t> saved_;  // the interrupt 9 vector found at installation
  platform::FarPtr handler_;
};

}  // namespace quavel::sys
