#pragma once
// The recording bus: when enabled, every port access, software interrupt, far call and
// hardware interrupt delivery is logged in order with its values and virtual time, so a
// test can assert the exact order of a sequence.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace quavel::platform {

struct TraceEntry {
  enum class Kind : uint8_t { kIn, kOut, kOutW, kInt, kFarCall, kIrq };
  Kind kind;
  Time time;
  uint16_t port_or_vector;  // port for In/Out, vector for Int/Irq, 0 for FarCall
  uint16_t value;           // byte or word for ports, AX for Int/FarCall
  Regs regs;                // registers on entry for Int/FarCall
  uint32_t retrace = 0;     // vertical retraces begun before the entry (mod 2^32)
  // Int/FarCall only (null for port accesses and IRQs, which are most of a trace): what a
  // reader of the call needs beyond its entry registers.
  struct Call {
    FarPtr target;          // the far call's address
    bool returned = false;  // the handler came back, with these registers
    Regs out;
    // Memory the call reads, as it stood at the call: the name of DOS 3Dh, the text of DOS
    // 09h, the move record of XMS 0Bh.
    std::string data;
  };
  std::shared_ptr<Call> call;

  // "out 3c8 c8", "in 3da 08", "outw 3d4 0c0d", "int 21 ax=4a00", "call ax=0b00", "irq 08".
  std::string ToString() const;
};

class Trace {
 public:
  bool enabled() const { return enabled_; }
  void Enable(bool on = true) { enabled_ = on; }
  void Clear() { entries_.clear(); }
  const std::vector<TraceEntry>& entries() const { return entries_; }
  void Add(const TraceEntry& e) {
    if (enabled_) entries_.push_back(e);
  }
  size_t size() const { return entries_.size(); }
  // The registers a call's handler gave back, for the entry at `index`.
  void SetResult(size_t index, const Regs& out) {
    if (index < entries_.size() && entries_[index].call) {
      entries_[index].call->returned = true;
      entries_[index].call->out = out;
    }
  }

  // The entries as lines (see TraceEntry::ToString), optionally only the port accesses.
  std::vector<std::string> Lines(bool ports_only = false) const;

 private:
  bool enabled_ = false;
  std::vector<TraceEntry> entries_;
};

}  // namespace quavel::platform
