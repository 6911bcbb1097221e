#pragma once
// The port trace as a person reads it (quavel-record --trace): every line stamped with its
// virtual time and retrace number, the DOS, BIOS and XMS calls decoded with their arguments
// and results, and a filter that keeps some ports or some kinds of call.
//
//   12.345678 r865 out 3c8 00
//   12.345678 r865 int 21 3d00 open "quavel.017" -> handle 5
//   12.345678 r865 int 21 4800 alloc 4000 paras -> 2a13
//   12.345678 r865 xms 0b move 64000 bytes 0:2a130000 -> 1:00000000 -> ok
#include <string>
#include <vector>

#include "platform/trace.h"

namespace quavel::host {

std::string TraceText(const platform::TraceEntry& e);

// Keeps entries by port (hex numbers, "3c8,3c9") or by class: dos (int 21h), bios (int 10h
// and the other BIOS interrupts), xms (the driver's calls and int 2Fh), irq (hardware
// interrupts), int (every software interrupt), ports (every port access). An empty filter
// keeps everything.
class TraceFilter {
 public:
  // False with a reason for a word that is neither a port nor a class.
  bool Parse(const std::string& words, std::string* error);
  bool Keeps(const platform::TraceEntry& e) const;

 private:
  std::vector<uint16_t> ports_;
  bool all_ = true, dos_ = false, bios_ = false, xms_ = false, irq_ = false, ints_ = false,
       all_ports_ = false;
};

}  // namespace quavel::host
