/*
 * Turns recorded bus events into short text lines, in the order they were logged; time, retrace
 * count and call results are left out, so lines compare equal across runs that differ only in
 * those.
 */
#include "platform/trace.h"

#include <cstdio>

namespace quavel::platform {

std::string TraceEntry::ToString() const {
  char buf[96];
  switch (kind) {
    case Kind::kIn:
      std::snprintf(buf, sizeof buf, "in %x %02x", port_or_vector, value);
      break;
    case Kind::kOut:
      std::snprintf(buf, sizeof buf, "out %x %02x", port_or_vector, value);
      break;
    case Kind::kOutW:
      std::snprintf(buf, sizeof buf, "outw %x %04x", port_or_vector, value);
      break;
    case Kind::kInt:
      std::snprintf(buf, sizeof buf, "int %02x ax=%04x", port_or_vector, value);
      break;
    case Kind::kFarCall:
      // The target address is not printed, so calls to different routines with equal AX give the
      // same line.
      std::snprintf(buf, sizeof buf, "call ax=%04x", value);
      break;
    case Kind::kIrq:
      std::snprintf(buf, sizeof buf, "irq %02x", port_or_vector);
      break;
  }
  return buf;
}

std::vector<std::string> Trace::Lines(bool ports_only) const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) {
    bool port = e.kind == TraceEntry::Kind::kIn || e.kind == TraceEntry::Kind::kOut ||
                e.kind == TraceEntry::Kind::kOutW;
    // Skipping entries means a line's index may no longer match its index in entries_.
    if (ports_only && !port) continue;
    out.push_back(e.ToString());
  }
  return out;
}

}  // namespace quavel::platform
