#pragma once
// The PC as the program sees it: what real-mode code can do on the machine, and nothing else.
// It reads and writes I/O ports, raises software interrupts and makes far calls (DOS, BIOS,
// the XMS driver), sets and clears the interrupt flag, reads and writes memory, waits, and
// stands its interrupt handlers at far addresses of its own. No device is visible here: the
// VGA, the timer, the sound card and DOS are reached only through their ports and
// interrupts, as the real program reached them. The front ends see the whole Machine
// (platform/machine.h), which holds one of these (Machine::pc()) and is not one: no cast
// leads from this view to the devices, whose headers the program's layers cannot include.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/memory.h"
#include "platform/timer_batch.h"
#include "platform/types.h"

namespace quavel::platform {

// A C++ function standing at a far address, run when its vector is taken or it is far-called.
using Handler = std::function<void(Regs&)>;

// What DOS's loader leaves in the registers when it jumps to a program's entry: ES the
// program segment prefix, CS its code segment, SS:SP its stack. DS is the program's data
// segment: the start-up code a compiler puts before main loads it first thing, from a
// segment value the loader fixed up in the image.
struct EntryRegs {
  uint16_t es = 0;  // the PSP
  uint16_t cs = 0;
  uint16_t ds = 0;
  uint16_t ss = 0;
  uint16_t sp = 0;  // the top of the stack: its size in bytes, as the stack starts at SS:0000
};

class Pc {
 public:
  virtual ~Pc() = default;

  virtual Memory& mem() = 0;

  // --- I/O ports. Every access is a synchronisation point: the interrupts that are due are
  // delivered first.
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
  virtual void OutW(uint16_t port, uint16_t value) = 0;  // out dx, ax

  // --- The CPU's interrupt flag. Saving and restoring the flags (pushf/popf) are calls too.
  virtual void Cli() = 0;
  virtual void Sti() = 0;
  virtual bool InterruptsEnabled() const = 0;
  virtual uint16_t SaveFlags() const = 0;
  virtual void RestoreFlags(uint16_t flags) = 0;

  // --- Software interrupts and far calls.
  // int n: runs the handler the vector names, with interrupts disabled until it returns.
  virtual void Int(uint8_t n, Regs& r) = 0;
  // call far: runs the handler standing at that address (the XMS driver's entry point).
  virtual void CallFar(FarPtr target, Regs& r) = 0;
  // Stands a handler at a fresh far address in the given segment (the program's code
  // segment) and gives that address. `batch` is the timer handler's form that takes many
  // interrupts at once (platform/timer_batch.h).
  virtual FarPtr RegisterHandler(uint16_t segment, std::string name, Handler fn,
                                 BatchHandler batch = {}) = 0;

  // --- Waiting. Code costs no time; time moves only when the program waits.
  // Delivers the interrupts that are due and allowed now. Every port access does this; so
  // must every read of a value that an interrupt handler writes.
  virtual void Sync() = 0;
  // A poll loop made no progress: let time jump to the next event.
  virtual void Idle() = 0;
};

}  // namespace quavel::platform
