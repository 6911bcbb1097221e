// The VGA's registers, its memory decoder and its display timing. The video BIOS is in
// video_bios.cpp, the scan-out in video_scan.cpp and the text font in video_font.cpp.
#include "platform/video.h"

#include <algorithm>

#include "platform/bios.h"
#include "platform/bus.h"

namespace quavel::platform {

Vga::Vga(Bus& bus) : bus_(bus), scan_out_(bus.config().scan_out) {
  for (auto& p : planes_) p.assign(kPlaneSize, 0);
  bus.MapPorts(0x3C0, 0x3CF, this);
  bus.MapPorts(0x3D4, 0x3D5, this);
  bus.MapPorts(0x3DA, 0x3DA, this);
  bus.mem().SetWindow(this);
  bus.AddEventSource(this);
  bus.SetVector(0x10, bus.RegisterHandler(Bios::kSegment, "bios video",
                                          [this](Regs& r) { VideoService(r); }));
  // The PC comes up in the colour text mode.
  SetMode(0x03);
}

// ---------------------------------------------------------------------------------------
// Display timing

Vga::Timing Vga::TimingFromRegisters() const {
  Timing t;
  // Misc output bits 2-3 pick the dot clock: 25.175 MHz for 640/320-pixel modes, 28.322 MHz
  // for the 720-pixel text mode.
  t.dot_hz = ((misc_ >> 2) & 3) == 1 ? 28322000 : 25175000;
  uint64_t char_dots = (seq_[1] & 1) ? 8 : 9;
  if (seq_[1] & 0x08) char_dots *= 2;  // dot clock divided by 2
  t.dots_per_line = (crtc_[0x00] + 5u) * char_dots;
  uint8_t ov = crtc_[0x07];
  int64_t vt = crtc_[0x06] | ((ov & 0x01) << 8) | ((ov & 0x20) << 4);
  int64_t vde = crtc_[0x12] | ((ov & 0x02) << 7) | ((ov & 0x40) << 3);
  int64_t vrs = crtc_[0x10] | ((ov & 0x04) << 6) | ((ov & 0x80) << 2);
  t.total_lines = std::max<int64_t>(vt + 2, 2);
  t.display_end = std::min(vde + 1, t.total_lines);
  t.retrace_start = std::min(vrs, t.total_lines - 1);
  // The retrace ends at the first line after its start whose low four bits equal the
  // vertical retrace end register's: 2 lines with the BIOS value, up to 16.
  int64_t end4 = crtc_[0x11] & 0x0F;
  int64_t len = (end4 - t.retrace_start) & 0x0F;
  if (len == 0) len = 16;
  t.retrace_end = std::min(t.retrace_start + len, t.total_lines);
  return t;
}

Time Vga::LineTime(int64_t line) const {
  Int128 num =
      static_cast<Int128>(line) * static_cast<Int128>(timing_.dots_per_line) * kPicosPerSecond;
  Int128 den = timing_.dot_hz;
  return origin_ + static_cast<Time>((num + den - 1) / den);
}

int64_t Vga::LineAt(Time t) const {
  Int128 num = static_cast<Int128>(t - origin_) * static_cast<Int128>(timing_.dot_hz);
  Int128 den = static_cast<Int128>(timing_.dots_per_line) * kPicosPerSecond;
  return static_cast<int64_t>(num / den);
}

Time Vga::frame_period() const {
  return LineTime(timing_.total_lines) - origin_;
}

Time Vga::retrace_length() const {
  return LineTime(timing_.retrace_end) - LineTime(timing_.retrace_start);
}

uint8_t Vga::StatusAt(Time t) const {
  int64_t pos = LineAt(t) % timing_.total_lines;
  uint8_t v = 0;
  if (pos >= timing_.display_end) v |= 0x01;  // blanking: display disabled
  if (pos >= timing_.retrace_start && pos < timing_.retrace_end) v |= 0x08;
  return v;
}

Time Vga::NextStatusChange(Time t) const {
  int64_t line = LineAt(t);
  int64_t frame = line / timing_.total_lines;
  uint8_t now = StatusAt(t);
  const int64_t edges[] = {timing_.display_end, timing_.retrace_start, timing_.retrace_end,
                           timing_.total_lines};
  for (int64_t f = frame; f < frame + 3; ++f) {
    for (int64_t e : edges) {
      Time at = LineTime(f * timing_.total_lines + e);
      if (at > t && StatusAt(at) != now) return at;
    }
  }
  return LineTime((frame + 1) * timing_.total_lines);
}

void Vga::Retime() {
  Time now = bus_.Now();
  // The current frame goes on from its first line with the new timing.
  int64_t frame = LineAt(now) / timing_.total_lines;
  origin_ = LineTime(frame * timing_.total_lines);
  timing_ = TimingFromRegisters();
  next_retrace_ = LineTime(timing_.retrace_start);
  if (next_retrace_ <= now) next_retrace_ = LineTime(timing_.total_lines + timing_.retrace_start);
}

Time Vga::NextEventTime() const {
  return next_retrace_;
}

void Vga::OnEvent(Time now) {
  // The frame just displayed ends here; it began at the start address latched at the
  // retrace before, which is what ScanOut reads.
  if (scan_out_) {
    frame_.retrace = bus_.retrace_count() + 1;
    TakeFrame(frame_, frame_.retrace);
    frame_.time = now;
  }
  LatchStart();
  // The next frame's retrace: its start line lies past LineAt(now), so its time past now.
  int64_t frame = LineAt(now) / timing_.total_lines;
  next_retrace_ = LineTime((frame + 1) * timing_.total_lines + timing_.retrace_start);
  bus_.NotifyRetrace();
  if (scan_out_ && listener_) listener_(frame_);
}

void Vga::PassRetraces(Time t) {
  if (next_retrace_ > t) return;
  if (scan_out_) {
    for (Time r = next_retrace_; r <= t; r = next_retrace_) OnEvent(r);
    return;
  }
  // Retrace f starts at line f * total + retrace_start, and a line boundary is at or before t
  // exactly when its number is at most LineAt(t).
  const int64_t total = timing_.total_lines;
  int64_t first = LineAt(next_retrace_) / total;
  int64_t last = (LineAt(t) - timing_.retrace_start) / total;
  LatchStart();
  next_retrace_ = LineTime((last + 1) * total + timing_.retrace_start);
  for (int64_t f = first; f <= last; ++f) bus_.NotifyRetrace();
}

// ---------------------------------------------------------------------------------------
// Ports

Time Vga::ReadyAt(uint16_t port, Time now) {
  // A status read that repeats the last one without anything in between is a poll loop: the
  // status cannot change before its next edge, so time may go there at once.
  if (port == 0x3DA && poll_armed_ && now == last_status_read_) return NextStatusChange(now);
  return now;
}

uint8_t Vga::In(uint16_t port) {
  if (port != 0x3DA) poll_armed_ = false;
  switch (port) {
    case 0x3C0:
      return static_cast<uint8_t>(attr_index_ | (palette_source_ ? 0x20 : 0));
    case 0x3C1:
      return attr_[attr_index_];
    case 0x3C2:
      return 0x10;  // input status 0: switch sense
    case 0x3C4:
      return seq_index_;
    case 0x3C5:
      return seq_[seq_index_];
    case 0x3C6:
      return pel_mask_;
    case 0x3C7:
      return dac_state_;
    case 0x3C8:
      return static_cast<uint8_t>(dac_write_);
    case 0x3C9: {
      uint8_t v = dac_[dac_read_ * 3 + dac_read_rgb_];
      if (++dac_read_rgb_ == 3) {
        dac_read_rgb_ = 0;
        dac_read_ = (dac_read_ + 1) & 0xFF;
      }
      return v;
    }
    case 0x3CA:
      return feature_;
    case 0x3CC:
      return misc_;
    case 0x3CE:
      return gc_index_;
    case 0x3CF:
      return gc_[gc_index_];
    case 0x3D4:
      return crtc_index_;
    case 0x3D5:
      return crtc_index_ < 0x19 ? crtc_[crtc_index_] : 0xFF;
    case 0x3DA: {
      // The machine has let time run to ReadyAt's answer first.
      const Time now = bus_.Now();
      last_status_read_ = now;
      poll_armed_ = true;
      attr_data_ = false;  // the read resets the attribute controller's flip-flop
      return StatusAt(now);
    }
    default:
      return 0xFF;
  }
}

// What a write to the port may change on the screen. The DAC's ports change colours only;
// the index registers and the graphics controller (which steers writes into memory, not the
// display) change nothing on the screen.
inline void Vga::NoteDisplayChange(uint16_t port) {
  switch (port) {
    case 0x3C6:
    case 0x3C9:
      colours_changed_ = true;
      break;
    case 0x3C4:
    case 0x3C7:
    case 0x3C8:
    case 0x3CE:
    case 0x3CF:
    case 0x3D4:
      break;
    default:
      indices_changed_ = true;
      break;
  }
}

// 0x3C0 takes an index and a value in turn (a flip-flop that a read of 0x3DA resets); bit 5
// of the index gives the palette back to the display.
inline void Vga::WriteAttribute(uint8_t value) {
  if (!attr_data_) {
    attr_index_ = value & 0x1F;
    palette_source_ = (value & 0x20) != 0;
  } else if (attr_index_ < 0x15) {
    attr_[attr_index_] = value;
  }
  attr_data_ = !attr_data_;
}

// The clocking mode register's dot clock and 8/9-dot bits change the frame's timing.
inline void Vga::WriteSequencer(uint8_t value) {
  if (seq_index_ > 4) return;
  bool timing = seq_index_ == 1 && ((seq_[1] ^ value) & 0x09);
  seq_[seq_index_] = value;
  if (timing) Retime();
}

// Red, green and blue in turn; after the third the write index steps to the next colour.
inline void Vga::WriteDacData(uint8_t value) {
  // Only the low six bits of each value reach the DAC.
  dac_[dac_write_ * 3 + dac_write_rgb_] = value & 0x3F;
  if (++dac_write_rgb_ == 3) {
    dac_write_rgb_ = 0;
    dac_write_ = (dac_write_ + 1) & 0xFF;
  }
}

void Vga::Out(uint16_t port, uint8_t value) {
  poll_armed_ = false;
  NoteDisplayChange(port);
  switch (port) {
    case 0x3C0:
      WriteAttribute(value);
      break;
    case 0x3C2:
      if (misc_ != value) {
        misc_ = value;
        Retime();
      }
      break;
    case 0x3C4:
      seq_index_ = value & 7;
      break;
    case 0x3C5:
      WriteSequencer(value);
      break;
    case 0x3C6:
      pel_mask_ = value;
      break;
    case 0x3C7:
      dac_read_ = value;
      dac_read_rgb_ = 0;
      dac_state_ = 0x03;
      break;
    case 0x3C8:
      dac_write_ = value;
      dac_write_rgb_ = 0;
      dac_state_ = 0x00;
      break;
    case 0x3C9:
      WriteDacData(value);
      break;
    case 0x3CE:
      gc_index_ = value & 0x0F;
      break;
    case 0x3CF:
      if (gc_index_ <= 8) gc_[gc_index_] = value;
      break;
    case 0x3D4:
      crtc_index_ = value & 0x1F;
      break;
    case 0x3D5:
      WriteCrtc(crtc_index_, value);
      break;
    case 0x3DA:
      feature_ = value;
      break;
    default:
      break;
  }
}

void Vga::WriteCrtc(uint8_t index, uint8_t value) {
  if (index > 0x18) return;
  // Bit 7 of the vertical retrace end register protects registers 0..7, all but the line
  // compare bit of the overflow register.
  if ((crtc_[0x11] & 0x80) && index <= 7) {
    if (index != 7) return;
    value = static_cast<uint8_t>((crtc_[7] & ~0x10) | (value & 0x10));
  }
  bool timing = crtc_[index] != value && (index == 0x00 || index == 0x06 || index == 0x07 ||
                                          index == 0x10 || index == 0x11 || index == 0x12);
  crtc_[index] = value;
  if (timing) Retime();
}

// ---------------------------------------------------------------------------------------
// Memory

std::vector<std::string> Vga::TextScreen() {
  std::vector<std::string> rows;
  for (int y = 0; y < 25; ++y) {
    std::string row;
    for (int x = 0; x < 80; ++x) {
      uint8_t c = ReadMem(0xB8000u + static_cast<uint32_t>((y * 80 + x) * 2));
      row.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ');
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  return rows;
}

uint8_t Vga::ReadMem(uint32_t phys) {
  poll_armed_ = false;
  bool mapped;
  uint32_t off = WindowOffset(phys, &mapped);
  if (!mapped) return 0xFF;
  if (seq_[4] & 0x08) {
    // Chain 4: the two low address bits pick the plane, the address stays as it is, so
    // mode 13h uses every fourth byte of each plane.
    uint32_t a = off & 0xFFFC;
    for (int p = 0; p < 4; ++p) latch_[p] = planes_[p][a];
    return latch_[off & 3];
  }
  if (!(seq_[4] & 0x04)) {
    // Odd/even (the text modes): even addresses in plane 0, odd ones in plane 1.
    uint32_t a = off & 0xFFFE;
    for (int p = 0; p < 4; ++p) latch_[p] = planes_[p][a];
    return latch_[(gc_[4] & 2) | (off & 1)];
  }
  return ReadPlanes(off & 0xFFFF);
}

void Vga::WriteMem(uint32_t phys, uint8_t value) {
  poll_armed_ = false;
  bool mapped;
  uint32_t off = WindowOffset(phys, &mapped);
  if (!mapped) return;
  indices_changed_ = true;
  uint8_t mask = seq_[2];
  if (seq_[4] & 0x08) {
    int p = off & 3;
    if (mask & (1 << p)) planes_[p][off & 0xFFFC] = value;
    return;
  }
  if (!(seq_[4] & 0x04)) {
    int p = static_cast<int>(off & 1);
    if (mask & (1 << p)) planes_[p][off & 0xFFFE] = value;
    return;
  }
  WritePlanes(off & 0xFFFF, value);
}

void Vga::WriteBlock(uint32_t phys, const uint8_t* bytes, size_t n) {
  if (n == 0) return;
  bool first, last;
  uint32_t off = WindowOffset(phys, &first);
  WindowOffset(static_cast<uint32_t>(phys + n - 1), &last);
  if (first && last && (seq_[4] & 0x0C) == 0x04) {
    // Planar (neither chain 4 nor odd/even) over a run the map holds whole: each byte through
    // the graphics controller at its address, as WriteMem puts it, without the window test
    // a byte.
    poll_armed_ = false;
    indices_changed_ = true;
    for (size_t i = 0; i < n; ++i) WritePlanes(static_cast<uint32_t>(off + i) & 0xFFFF, bytes[i]);
    return;
  }
  if (!first || !last || !(seq_[4] & 0x08)) {
    for (size_t i = 0; i < n; ++i) Vga::WriteMem(static_cast<uint32_t>(phys + i), bytes[i]);
    return;
  }
  // Chain 4 over a run the map holds whole: each byte to the plane its low address bits
  // pick, as WriteMem puts it.
  poll_armed_ = false;
  indices_changed_ = true;
  const uint8_t mask = seq_[2];
  uint8_t* const planes[4] = {planes_[0].data(), planes_[1].data(), planes_[2].data(),
                              planes_[3].data()};
  size_t i = 0;
  if ((mask & 0x0F) == 0x0F) {
    // Every plane enabled: whole groups of four bytes, one to each plane.
    for (; i < n && ((off + i) & 3) != 0; ++i) {
      auto a = static_cast<uint32_t>(off + i);
      planes[a & 3][a & 0xFFFC] = bytes[i];
    }
    for (; i + 4 <= n; i += 4) {
      const uint32_t a = static_cast<uint32_t>(off + i) & 0xFFFC;
      planes[0][a] = bytes[i];
      planes[1][a] = bytes[i + 1];
      planes[2][a] = bytes[i + 2];
      planes[3][a] = bytes[i + 3];
    }
  }
  for (; i < n; ++i) {
    auto a = static_cast<uint32_t>(off + i);
    int p = a & 3;
    if (mask & (1 << p)) planes[p][a & 0xFFFC] = bytes[i];
  }
}

uint8_t Vga::ReadPlanes(uint32_t a) {
  for (int p = 0; p < 4; ++p) latch_[p] = planes_[p][a];
  if (gc_[5] & 0x08) {
    // Read mode 1: colour compare against the planes that "colour don't care" keeps.
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
      if (!(gc_[7] & (1 << p))) continue;
      uint8_t want = (gc_[2] & (1 << p)) ? 0xFF : 0x00;
      result &= static_cast<uint8_t>(~(latch_[p] ^ want));
    }
    return result;
  }
  return latch_[gc_[4] & 3];
}

void Vga::WritePlanes(uint32_t a, uint8_t value) {
  uint8_t mask = seq_[2];
  if (PlainPlaneWrites()) {
    for (int p = 0; p < 4; ++p)
      if (mask & (1 << p)) planes_[p][a] = value;
    return;
  }
  int write_mode = gc_[5] & 3;
  uint8_t rot = gc_[3] & 7;
  int func = (gc_[3] >> 3) & 3;
  uint8_t bit_mask = gc_[8];
  uint8_t rotated = static_cast<uint8_t>((value >> rot) | (value << ((8 - rot) & 7)));
  if (write_mode == 3) {
    bit_mask &= rotated;
  }
  for (int p = 0; p < 4; ++p) {
    if (!(mask & (1 << p))) continue;
    uint8_t v;
    switch (write_mode) {
      case 0:
        v = (gc_[1] & (1 << p)) ? ((gc_[0] & (1 << p)) ? 0xFF : 0x00) : rotated;
        break;
      case 1:
        planes_[p][a] = latch_[p];
        continue;
      case 2:
        v = (value & (1 << p)) ? 0xFF : 0x00;
        break;
      default:
        v = (gc_[0] & (1 << p)) ? 0xFF : 0x00;
        break;
    }
    switch (func) {
      case 1:
        v &= latch_[p];
        break;
      case 2:
        v |= latch_[p];
        break;
      case 3:
        v ^= latch_[p];
        break;
      default:
        break;
    }
    planes_[p][a] = static_cast<uint8_t>((v & bit_mask) | (latch_[p] & ~bit_mask));
  }
}

}  // namespace quavel::platform
