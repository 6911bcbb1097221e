/*
 * Turns trace entries into readable lines and decides which entries to keep. TraceText writes the
 * time stamp, then picks a decoder by the kind of entry: interrupts go to Dos or Bios, far calls
 * into the XMS driver's segment to Xms, and other kinds to the entry's own text. The decoders read
 * arguments from the registers at entry and results from those at return. TraceFilter works apart
 * from this: Parse sets its flags and port list, and Keeps tests an entry against them.
 */
#include "host/trace_text.h"

#include <cstdio>
#include <sstream>

#include "platform/xms.h"

namespace quavel::host {

using platform::Regs;
using platform::TraceEntry;

namespace {

// A call's details; an entry without them (made by hand) reads as a call that did not return.
const TraceEntry::Call& Details(const TraceEntry& e) {
  // Static, so that the reference handed back outlives this call.
  static const TraceEntry::Call kNone;
  return e.call ? *e.call : kNone;
}

// Text beyond 159 characters is cut off, so strings of unknown length, such as file names, are
// joined on outside it.
std::string Format(const char* fmt, auto... args) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// Escapes the quote and the backslash as well as unprintable bytes, so the closing quote stays
// unambiguous and the entry stays on one line. A newline comes out as \x0a.
std::string Quoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\')
      q += Format("\\x%02x", u);
    else
      q.push_back(c);
  }
  return q + "\"";
}

// A failed DOS call answers with the carry flag and an error code in AX.
std::string DosResult(const TraceEntry& e, const std::string& ok) {
  const TraceEntry::Call& c = Details(e);
  // A call that has not returned has no result registers to read, so the line ends after its
  // arguments.
  if (!c.returned) return "";
  if (c.out.cf) return Format(" -> error %u", c.out.ax);
  return ok.empty() ? "" : " -> " + ok;
}

// Chooses by the function number in AH. Result text is added only for calls that returned, because
// the registers in c.out mean nothing before that.
std::string Dos(const TraceEntry& e) {
  const TraceEntry::Call& c = Details(e);
  const Regs& r = e.regs;
  const Regs& o = c.out;
  switch (r.ah()) {
    case 0x09:
      return "print " + Quoted(c.data);
    case 0x25:
      return Format("set vector %02x to %04x:%04x", r.al(), r.ds, r.dx);
    case 0x35:
      return Format("get vector %02x", r.al()) +
             (c.returned ? Format(" -> %04x:%04x", o.es, o.bx) : "");
    case 0x3D:
      return "open " + Quoted(c.data) + DosResult(e, Format("handle %u", o.ax));
    case 0x3E:
      return Format("close handle %u", r.bx) + DosResult(e, "ok");
    case 0x3F:
      return Format("read handle %u %u bytes to %04x:%04x", r.bx, r.cx, r.ds, r.dx) +
             DosResult(e, Format("%u bytes", o.ax));
    case 0x42: {
      static const char* kFrom[] = {"start", "here", "end"};
      const char* from = r.al() < 3 ? kFrom[r.al()] : "?";
      // The distance is a signed 32-bit number with its high half in CX: CX = FFFF and DX = FFFE
      // give -2, a seek backwards.
      auto dist = static_cast<int32_t>((static_cast<uint32_t>(r.cx) << 16) | r.dx);
      return Format("seek handle %u %d from %s", r.bx, dist, from) +
             DosResult(e, Format("%u", (static_cast<uint32_t>(o.dx) << 16) | o.ax));
    }
    case 0x48:
      // A failed allocation also reports in BX the largest block available, which DosResult would
      // not show, so this case is written out here. The resize below does the same.
      if (c.returned && o.cf)
        return Format("alloc %u paras -> error %u (largest %u)", r.bx, o.ax, o.bx);
      return Format("alloc %u paras", r.bx) + DosResult(e, Format("%04x", o.ax));
    case 0x49:
      return Format("free %04x", r.es) + DosResult(e, "ok");
    case 0x4A:
      if (c.returned && o.cf)
        return Format("resize %04x to %u paras -> error %u (largest %u)", r.es, r.bx, o.ax, o.bx);
      return Format("resize %04x to %u paras", r.es, r.bx) + DosResult(e, "ok");
    case 0x4C:
      return Format("exit %u", r.al());
    case 0x59:
      return "get extended error" + (c.returned ? Format(" -> %u class %u action %u locus %u", o.ax,
                                                         o.bh(), o.bl(), o.ch())
                                                : "");
    default:
      return Format("function %02x", r.ah()) + DosResult(e, "");
  }
}

// Gives an empty string for interrupts other than 10h, and TraceText then leaves just the number
// and AX on the line.
std::string Bios(const TraceEntry& e) {
  const Regs& r = e.regs;
  if (e.port_or_vector == 0x10) {
    switch (r.ah()) {
      case 0x00:
        return Format("set mode %02x", r.al());
      case 0x0E:
        return Format("teletype %02x", r.al());
      default:
        return Format("video %02x", r.ah());
    }
  }
  return "";
}

// Starts at the highest byte and shifts down to the lowest: bytes 00 FA 00 00 give 0000FA00, which
// is 64000. There is no bounds check, so the caller must make sure that four bytes exist at that
// offset.
uint32_t Le32(const std::string& d, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(d[at + static_cast<size_t>(i)]);
  return v;
}
uint16_t Le16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
}

// XMS answers AX = 1 for success, 0 with the error code in BL.
std::string XmsResult(const TraceEntry& e, const std::string& ok) {
  const TraceEntry::Call& c = Details(e);
  if (!c.returned) return "";
  if (c.out.ax != 1) return Format(" -> error %02x", c.out.bl());
  return " -> " + ok;
}

// Decodes by the function number in AH, as Dos does, but success is judged by AX instead of the
// carry flag.
std::string Xms(const TraceEntry& e) {
  const TraceEntry::Call& c = Details(e);
  const Regs& r = e.regs;
  const Regs& o = c.out;
  std::string head = Format("xms %02x ", r.ah());
  switch (r.ah()) {
    case 0x00:
      return head + "version" + (c.returned ? Format(" -> %04x", o.ax) : "");
    case 0x08:
      return head + "query free" +
             (c.returned ? Format(" -> %u kB largest, %u kB in all", o.ax, o.dx) : "");
    case 0x09:
      return head + Format("alloc %u kB", r.dx) + XmsResult(e, Format("handle %u", o.dx));
    case 0x0A:
      return head + Format("free handle %u", r.dx) + XmsResult(e, "ok");
    case 0x0B: {
      // The record takes 16 bytes: a 4-byte length, then two 6-byte ends at offsets 4 and 10. A
      // shorter capture cannot be decoded, so only the name is printed.
      if (c.data.size() < 16) return head + "move";
      // The move record: length, source handle and offset, destination handle and offset;
      // handle 0 means an offset that is a real-mode segment:offset.
      auto where = [&](size_t at) {
        uint16_t h = Le16(c.data, at);
        uint32_t off = Le32(c.data, at + 2);
        // For handle 0 the high word is the segment: 2A130000 prints as 0:2a13:0000.
        return h == 0 ? Format("0:%04x:%04x", off >> 16, off & 0xFFFF) : Format("%u:%08x", h, off);
      };
      return head + Format("move %u bytes ", Le32(c.data, 0)) + where(4) + " -> " + where(10) +
             XmsResult(e, "ok");
    }
    default:
      return head + "function" + XmsResult(e, "ok");
  }
}

}  // namespace

std::string TraceText(const TraceEntry& e) {
  const TraceEntry::Call& c = Details(e);
  // Virtual time counts picoseconds, so dividing by 1e12 gives seconds.
  std::string line = Format("%.6f r%llu ", static_cast<double>(e.time) / 1e12,
                            static_cast<unsigned long long>(e.retrace));
  switch (e.kind) {
    case TraceEntry::Kind::kInt: {
      line += Format("int %02x %04x", e.port_or_vector, e.regs.ax);
      // Interrupt 2Fh gets an empty text from Bios; the two XMS detection calls below then fill it
      // in.
      std::string what = e.port_or_vector == 0x21 ? Dos(e) : Bios(e);
      if (e.port_or_vector == 0x2F && e.regs.ax == 0x4300)
        what = "xms present?" + (c.returned ? Format(" -> %02x", c.out.al()) : "");
      if (e.port_or_vector == 0x2F && e.regs.ax == 0x4310)
        what = "xms entry" + (c.returned ? Format(" -> %04x:%04x", c.out.es, c.out.bx) : "");
      return what.empty() ? line : line + " " + what;
    }
    case TraceEntry::Kind::kFarCall:
      if (c.target.seg == platform::Xms::kSegment) return line + Xms(e);
      return line + Format("call %04x:%04x ax=%04x", c.target.seg, c.target.off, e.regs.ax);
    default:
      return line + e.ToString();
  }
}

// Words add up, so "dos,3c8" keeps both classes of entry. The first non-empty word switches off
// the keep-everything default; empty words, as in "3c8,,3c9", are skipped.
bool TraceFilter::Parse(const std::string& words, std::string* error) {
  std::stringstream in(words);
  for (std::string word; std::getline(in, word, ',');) {
    if (word.empty()) continue;
    all_ = false;
    if (word == "dos") {
      dos_ = true;
    } else if (word == "bios") {
      bios_ = true;
    } else if (word == "xms") {
      xms_ = true;
    } else if (word == "irq") {
      irq_ = true;
    } else if (word == "int") {
      ints_ = true;
    } else if (word == "ports") {
      all_ports_ = true;
    } else {
      size_t used = 0;
      unsigned long port = 0;
      try {
        port = std::stoul(word, &used, 16);
      } catch (...) {
        used = 0;
      }
      // The whole word must be consumed: "3c8z" stops after 3 of its 4 characters and is refused.
      // A word that stoul throws on leaves used at 0, which cannot match since the word is not
      // empty.
      if (used != word.size() || port > 0xFFFF) {
        *error = "'" + word + "' is neither a port (hex) nor dos, bios, xms, irq, int or ports";
        return false;
      }
      ports_.push_back(static_cast<uint16_t>(port));
    }
  }
  return true;
}

// Port entries match by number or by the ports word. Software interrupts match by vector unless
// int was given, and the whole of 2Fh counts as xms.
bool TraceFilter::Keeps(const TraceEntry& e) const {
  if (all_) return true;
  switch (e.kind) {
    case TraceEntry::Kind::kIn:
    case TraceEntry::Kind::kOut:
    case TraceEntry::Kind::kOutW:
      if (all_ports_) return true;
      for (uint16_t p : ports_)
        if (p == e.port_or_vector) return true;
      return false;
    case TraceEntry::Kind::kInt:
      if (ints_) return true;
      if (e.port_or_vector == 0x21) return dos_;
      if (e.port_or_vector == 0x2F) return xms_;
      // Of the BIOS interrupts, this class covers video (10h), keyboard (16h) and time (1Ah).
      return bios_ &&
             (e.port_or_vector == 0x10 || e.port_or_vector == 0x16 || e.port_or_vector == 0x1A);
    case TraceEntry::Kind::kFarCall:
      return xms_;
    case TraceEntry::Kind::kIrq:
      return irq_;
  }
  return false;
}

}  // namespace quavel::host
