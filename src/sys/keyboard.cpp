#include "sys/keyboard.h"

#include "sys/scan_codes.h"

namespace quavel::sys {

using platform::FarPtr;
using platform::Regs;

Keyboard::Keyboard(Program& p) : p_(p), stack_(p), count_(p), escape_(p), saved_(p) {
  handler_ = p.RegisterHandler("keyboard handler", [this](Regs&) { Handler(); });
}

void Keyboard::Handler() {
  auto& m = p_.pc();
  uint16_t flags = m.SaveFlags();
  m.Sti();  // the rest of the handler may be interrupted by the timer
  uint8_t code = m.In(0x60);
  uint16_t n = count_;
  if (n < kCapacity && !(code & scan::kRelease)) {
    stack_.set(n, code);
    count_ = static_cast<uint16_t>(n + 1);
    if (code == scan::kEscape) escape_ = 1;
  }
  // Acknowledge to the keyboard: pulse bit 7 of the system control port. (The short I/O
  // delay before each write costs no virtual time.)
  uint8_t ctl = m.In(0x61);
  m.Out(0x61, ctl | 0x80);
  m.Out(0x61, ctl);
  m.Out(0x20, 0x20);
  m.RestoreFlags(flags);
}

uint16_t Keyboard::ReadKey() {
  auto& m = p_.pc();
  m.Sync();  // the stack is written by the handler: let due keys arrive first
  uint16_t flags = m.SaveFlags();
  m.Cli();  // taking the code and lowering the count is one step for the handler
  uint16_t n = count_;
  uint16_t code = 0;
  if (n > 0) {
    code = stack_.get(n - 1u);
    count_ = static_cast<uint16_t>(n - 1);
  }
  m.RestoreFlags(flags);
  return code;
}

uint8_t Keyboard::EscapeFlag() {
  p_.pc().Sync();
  return escape_;
}

void Keyboard::InstallKeyboard() {
  auto& m = p_.pc();
  m.Cli();
  saved_ = p_.GetVector(0x09).Packed();
  p_.SetVector(0x09, handler_);
  m.Sti();
}

void Keyboard::RemoveKeyboard() {
  auto& m = p_.pc();
  m.Cli();
  p_.SetVector(0x09, FarPtr::FromPacked(saved_));
  saved_ = 0;
  m.Sti();
}

}  // namespace quavel::sys
