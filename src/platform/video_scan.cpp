// Scan-out: the picture the card sends to the monitor, read from the registers, the planes
// and the DAC exactly as the CRT controller and the attribute controller walk them.
//
// The CRT controller counts addresses from the start address, one per character clock, and
// advances by twice the offset register at every memory row. The counter becomes a memory
// address shifted by the addressing mode: doubleword (CRTC 14h bit 6) shifts it left by 2,
// word mode (CRTC 17h bit 6 clear) by 1, byte mode not at all. At each address the four
// planes give one byte each: in the 256-colour mode these are four pixels (plane 0 first),
// in the 16-colour mode the four bits of eight pixels, in text mode the character (plane 0)
// and its attribute (plane 1).
#include <algorithm>
#include <cstring>

#include "platform/bus.h"
#include "platform/video.h"

namespace quavel::platform {

uint32_t Vga::DacColour(uint8_t index) const {
  auto eight = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
  const uint8_t* c = &dac_[(index & pel_mask_) * 3];
  return (eight(c[0]) << 16) | (eight(c[1]) << 8) | eight(c[2]);
}

void Vga::TakeFrame(Frame& f, uint64_t retrace) {
  // Text mode blinks by the retrace number, and a blanked screen ignores the indices: both
  // are scanned every time (neither lasts long in the show).
  const bool text = !(attr_[0x10] & 0x01);
  const bool blanked = !palette_source_ || (seq_[1] & 0x20);
  if (text || blanked || indices_changed_ || f.pixels.empty()) {
    ScanInto(f, retrace);
    f.indices_version = f.pixels_version = ++versions_;
  } else if (colours_changed_) {
    Recolour(f);
    f.pixels_version = ++versions_;
  }
  indices_changed_ = colours_changed_ = false;
}

void Vga::Recolour(Frame& f) const {
  std::array<uint32_t, 256> colour;
  for (int i = 0; i < 256; ++i) colour[i] = DacColour(static_cast<uint8_t>(i));
  const uint8_t* in = f.indices.data();
  uint32_t* out = f.pixels.data();
  for (size_t i = 0, n = f.pixels.size(); i < n; ++i) out[i] = colour[in[i]];
}

Frame Vga::ScanOut() const {
  Frame f;
  ScanInto(f, bus_.retrace_count());
  return f;
}

void Vga::ScanInto(Frame& f, uint64_t retrace) const {
  if (attr_[0x10] & 0x01)
    ScanGraphics(f);
  else
    ScanText(f, retrace);
  // With the palette address source bit clear, or the screen turned off in the sequencer,
  // the monitor sees only the overscan colour.
  if (!palette_source_ || (seq_[1] & 0x20)) {
    bool off = (seq_[1] & 0x20) != 0;
    uint32_t c = off ? 0 : DacColour(attr_[0x11]);
    std::fill(f.pixels.begin(), f.pixels.end(), c);
    std::fill(f.indices.begin(), f.indices.end(), off ? 0 : attr_[0x11]);
  }
}

namespace {
int AddressShift(const std::array<uint8_t, 32>& crtc) {
  if (crtc[0x14] & 0x40) return 2;
  if (!(crtc[0x17] & 0x40)) return 1;
  return 0;
}
}  // namespace

namespace {
// A byte of a 16-colour plane as eight pixels of one bit each, leftmost (bit 7) first, one
// byte a pixel: four of these shifted by the plane number and ORed give eight indices.
constexpr std::array<uint64_t, 256> MakeBitSpread() {
  std::array<uint64_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i)
      if (b & (0x80 >> i)) t[b] |= uint64_t{1} << (8 * i);
  return t;
}
constexpr std::array<uint64_t, 256> kBitSpread = MakeBitSpread();
}  // namespace

// What the CRT controller and the attribute controller make of the frame: the character
// clocks of a row and how each one addresses the planes, the rows shown, the panning.
struct Vga::ScanGeometry {
  int counters;    // address counter steps fetched per row: one more than shown, for the pan
  int shift;       // the counter's address shift (byte, word or doubleword mode)
  uint16_t pitch;  // address steps from one row to the next
  int rows;        // rows shown
  int pan;         // the horizontal panning register
  const uint8_t* plane[4];
};

// Row by row: the CRT controller's address counter steps once per character clock, and each
// step's address gives a whole group of pixels (four bytes of the four planes in the
// 256-colour mode, eight one-bit pixels of each plane in the 16-colour mode). A row's groups
// are fetched into a line of indices, one more than the row shows for the panning, and the
// panned window of that line is what the row shows.
void Vga::ScanGraphics(Frame& f) const {
  const bool colour256 = (attr_[0x10] & 0x40) != 0;
  const int chars = crtc_[0x01] + 1;
  const int repeat = ((crtc_[0x09] & 0x1F) + 1) * ((crtc_[0x09] & 0x80) ? 2 : 1);
  const ScanGeometry g = {
      chars + 1,
      AddressShift(crtc_),
      static_cast<uint16_t>(crtc_[0x13] * 2),
      static_cast<int>(timing_.display_end) / repeat,
      attr_[0x13] & 0x0F,
      {planes_[0].data(), planes_[1].data(), planes_[2].data(), planes_[3].data()}};
  f.width = chars * (colour256 ? 4 : 8);
  f.height = g.rows;
  f.pixels.resize(static_cast<size_t>(f.width) * f.height);
  f.indices.resize(f.pixels.size());
  if (colour256)
    ScanRows256(f, g);
  else
    ScanRows16(f, g);
}

// 256 colours: a byte of each plane in turn at each address, through the DAC.
void Vga::ScanRows256(Frame& f, const ScanGeometry& g) const {
  uint32_t* out = f.pixels.data();
  uint8_t* index_out = f.indices.data();
  std::array<uint8_t, 257 * 8> line;  // up to 256 character clocks and one for the panning
  std::array<uint32_t, 256> colour;
  for (int i = 0; i < 256; ++i) colour[i] = DacColour(static_cast<uint8_t>(i));
  // The panning register counts half pixels in this mode: 0, 2, 4, 6 shift by 0..3.
  const int shift_px = (g.pan & 7) >> 1;
  for (int y = 0; y < g.rows; ++y) {
    auto row = static_cast<uint16_t>(latched_start_ + y * g.pitch);
    uint8_t* l = line.data();
    for (int k = 0; k < g.counters; ++k, l += 4) {
      auto addr = static_cast<uint16_t>(static_cast<uint16_t>(row + k) << g.shift);
      l[0] = g.plane[0][addr];
      l[1] = g.plane[1][addr];
      l[2] = g.plane[2][addr];
      l[3] = g.plane[3][addr];
    }
    std::memcpy(index_out, line.data() + shift_px, static_cast<size_t>(f.width));
    for (int x = 0; x < f.width; ++x) out[x] = colour[index_out[x]];
    out += f.width;
    index_out += f.width;
  }
}

// 16 colours: four bit planes through the palette registers to the DAC.
void Vga::ScanRows16(Frame& f, const ScanGeometry& g) const {
  uint32_t* out = f.pixels.data();
  uint8_t* index_out = f.indices.data();
  std::array<uint8_t, 257 * 8> line;  // up to 256 character clocks and one for the panning
  std::array<uint8_t, 16> dac_index;
  std::array<uint32_t, 16> colour;
  for (int i = 0; i < 16; ++i) {
    uint8_t pal = attr_[i] & 0x3F;
    uint8_t idx =
        (attr_[0x10] & 0x80) ? static_cast<uint8_t>((pal & 0x0F) | ((attr_[0x14] & 3) << 4)) : pal;
    dac_index[i] = static_cast<uint8_t>(idx | ((attr_[0x14] & 0x0C) << 4));
    colour[i] = DacColour(dac_index[i]);
  }
  const uint8_t plane_enable = attr_[0x12] & 0x0F;
  const int shift_px = g.pan & 7;
  for (int y = 0; y < g.rows; ++y) {
    auto row = static_cast<uint16_t>(latched_start_ + y * g.pitch);
    uint8_t* l = line.data();
    for (int k = 0; k < g.counters; ++k, l += 8) {
      auto addr = static_cast<uint16_t>(static_cast<uint16_t>(row + k) << g.shift);
      uint64_t v = kBitSpread[g.plane[0][addr]] | kBitSpread[g.plane[1][addr]] << 1 |
                   kBitSpread[g.plane[2][addr]] << 2 | kBitSpread[g.plane[3][addr]] << 3;
      for (int i = 0; i < 8; ++i) l[i] = static_cast<uint8_t>(v >> (8 * i)) & plane_enable;
    }
    const uint8_t* shown = line.data() + shift_px;
    for (int x = 0; x < f.width; ++x) {
      index_out[x] = dac_index[shown[x]];
      out[x] = colour[shown[x]];
    }
    out += f.width;
    index_out += f.width;
  }
}

void Vga::ScanText(Frame& f, uint64_t retrace) const {
  const auto& font = TextFont();
  const int cols = crtc_[0x01] + 1;
  const int dots = (seq_[1] & 1) ? 8 : 9;
  const int char_height = (crtc_[0x09] & 0x1F) + 1;
  const int scanlines = static_cast<int>(timing_.display_end);
  const int shift = AddressShift(crtc_);
  const uint16_t pitch = static_cast<uint16_t>(crtc_[0x13] * 2);
  const bool blink = (attr_[0x10] & 0x08) != 0;
  const bool line_graphics = (attr_[0x10] & 0x04) != 0;
  // Characters blink at a 32-frame period, the cursor at 16.
  const bool blink_on = ((retrace >> 4) & 1) == 0;
  const bool cursor_on = ((retrace >> 3) & 1) == 0 && !(crtc_[0x0A] & 0x20);
  const uint16_t cursor = static_cast<uint16_t>((crtc_[0x0E] << 8) | crtc_[0x0F]);
  const int cursor_start = crtc_[0x0A] & 0x1F, cursor_end = crtc_[0x0B] & 0x1F;
  f.width = cols * dots;
  f.height = scanlines;
  f.pixels.resize(static_cast<size_t>(f.width) * f.height);
  f.indices.clear();
  std::array<uint32_t, 16> colour;
  for (int i = 0; i < 16; ++i) colour[i] = DacColour(attr_[i] & 0x3F);
  // Cell by cell: each character and attribute is fetched once and drawn down its lines.
  const int text_rows = (scanlines + char_height - 1) / char_height;
  for (int tr = 0; tr < text_rows; ++tr) {
    uint16_t row = static_cast<uint16_t>(latched_start_ + tr * pitch);
    const int lines = std::min(char_height, scanlines - tr * char_height);
    for (int c = 0; c < cols; ++c) {
      uint16_t counter = static_cast<uint16_t>(row + c);
      uint16_t addr = static_cast<uint16_t>(counter << shift);
      uint8_t ch = planes_[0][addr];
      uint8_t at = planes_[1][addr];
      const uint32_t fg = colour[at & 0x0F];
      const uint32_t bg = colour[(at >> 4) & (blink ? 0x07 : 0x0F)];
      const bool hidden = blink && (at & 0x80) && !blink_on;
      const bool has_cursor = cursor_on && counter == cursor;
      const bool ninth_repeats = line_graphics && ch >= 0xC0 && ch <= 0xDF;
      for (int line = 0; line < lines; ++line) {
        uint8_t bits = line < 16 && !hidden ? font[ch * 16 + line] : 0;
        bool ninth = ninth_repeats && (bits & 1);
        if (has_cursor && line >= cursor_start && line <= cursor_end) {
          bits = 0xFF;
          ninth = true;
        }
        uint32_t* out = &f.pixels[static_cast<size_t>(tr * char_height + line) * f.width +
                                  static_cast<size_t>(c) * dots];
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
        if (dots == 9) out[8] = ninth ? fg : bg;
      }
    }
  }
}

}  // namespace quavel::platform
