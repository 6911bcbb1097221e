// The video BIOS, interrupt 10h: mode sets with the register values of an IBM VGA, the
// default palettes, the cursor, and the teletype that DOS prints through.
#include <cstring>

#include "platform/bios.h"
#include "platform/bus.h"
#include "platform/video.h"

namespace quavel::platform {

namespace {

struct ModeTable {
  uint8_t misc;
  uint8_t seq[5];
  uint8_t crtc[25];
  uint8_t gc[9];
  uint8_t attr[21];
  uint8_t columns, rows, char_height;
  uint16_t page_size;
};

// 80x25 colour text, 720x400 in 9-dot characters from the 28 MHz clock.
constexpr ModeTable kMode03 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
    80,
    25,
    16,
    0x1000};

// 640x480 in 16 colours, four planes, 525 lines at 60 Hz.
constexpr ModeTable kMode12 = {
    0xE3,
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
    80,
    30,
    16,
    0xA000};

// 320x200 in 256 colours: chain 4, doubleword addressing, every line shown twice.
constexpr ModeTable kMode13 = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
    40,
    25,
    8,
    0xFA00};

const ModeTable* TableFor(uint8_t mode) {
  switch (mode) {
    case 0x03:
      return &kMode03;
    case 0x12:
      return &kMode12;
    case 0x13:
      return &kMode13;
    default:
      return nullptr;
  }
}

constexpr uint16_t kBda = Bios::kDataSegment;

// The 16 colours of the CGA/EGA as 6-bit DAC values.
constexpr uint8_t kEga16[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                   {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                   {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                   {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

}  // namespace

void Vga::LoadDefaultPalette(uint8_t mode) {
  dac_.fill(0);
  if (mode != 0x13) {
    // The EGA's 64 colours: bits 0-2 blue, green, red at two thirds, bits 3-5 at one third.
    for (int i = 0; i < 64; ++i) {
      auto c = [i](int hi, int lo) {
        return static_cast<uint8_t>(((i >> hi) & 1) * 42 + ((i >> lo) & 1) * 21);
      };
      dac_[i * 3] = c(2, 5);
      dac_[i * 3 + 1] = c(1, 4);
      dac_[i * 3 + 2] = c(0, 3);
    }
    return;
  }
  // The VGA's 256-colour default: the 16 EGA colours, 16 greys, then 24 hues in three
  // saturations at three intensities, and 8 blacks.
  for (int i = 0; i < 16; ++i) std::memcpy(&dac_[i * 3], kEga16[i], 3);
  static constexpr uint8_t kGrey[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                        28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i)
    dac_[(16 + i) * 3] = dac_[(16 + i) * 3 + 1] = dac_[(16 + i) * 3 + 2] = kGrey[i];
  static constexpr uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  int n = 32;
  auto put = [this, &n](uint8_t r, uint8_t g, uint8_t b) {
    dac_[n * 3] = r;
    dac_[n * 3 + 1] = g;
    dac_[n * 3 + 2] = b;
    ++n;
  };
  for (const auto& l : kLevels) {
    const uint8_t lo = l[0], hi = l[4];
    for (int k = 0; k < 4; ++k) put(l[k], lo, hi);
    for (int k = 0; k < 4; ++k) put(hi, lo, l[4 - k]);
    for (int k = 0; k < 4; ++k) put(hi, l[k], lo);
    for (int k = 0; k < 4; ++k) put(l[4 - k], hi, lo);
    for (int k = 0; k < 4; ++k) put(lo, hi, l[k]);
    for (int k = 0; k < 4; ++k) put(lo, l[4 - k], hi);
  }
}

void Vga::SetMode(uint8_t mode, bool clear) {
  const ModeTable* t = TableFor(mode);
  if (!t) return;  // a mode this card's BIOS does not offer leaves everything as it was
  poll_armed_ = false;
  indices_changed_ = colours_changed_ = true;
  misc_ = t->misc;
  std::memcpy(seq_.data(), t->seq, 5);
  crtc_.fill(0);
  std::memcpy(crtc_.data(), t->crtc, 25);
  std::memcpy(gc_.data(), t->gc, 9);
  attr_.fill(0);
  std::memcpy(attr_.data(), t->attr, 21);
  attr_data_ = false;
  palette_source_ = true;
  pel_mask_ = 0xFF;
  dac_write_ = dac_read_ = 0;
  dac_write_rgb_ = dac_read_rgb_ = 0;
  LoadDefaultPalette(mode);
  mode_ = mode;
  if (clear) {
    if (mode == 0x03) {
      // Blanks in light grey on black over the whole 32 KB text window.
      for (uint32_t a = 0; a < 0x8000; a += 2) {
        planes_[0][a] = 0x20;
        planes_[1][a] = 0x07;
      }
    } else if (mode == 0x12) {
      // Planar writes with all four planes enabled reach every byte of every plane.
      for (auto& p : planes_) std::fill(p.begin(), p.end(), 0);
    } else {
      // The BIOS clears the 64 KB window through chain 4, which touches only every fourth
      // byte of each plane.
      for (auto& p : planes_)
        for (uint32_t a = 0; a < kPlaneSize; a += 4) p[a] = 0;
    }
  }
  latched_start_ = 0;
  auto& mem = bus_.mem();
  mem.Write8(kBda, 0x49, mode);
  mem.Write16(kBda, 0x4A, t->columns);
  mem.Write16(kBda, 0x4C, t->page_size);
  mem.Write16(kBda, 0x4E, 0);
  for (uint16_t i = 0; i < 16; ++i) mem.Write8(kBda, static_cast<uint16_t>(0x50 + i), 0);
  mem.Write8(kBda, 0x60, t->crtc[0x0B]);
  mem.Write8(kBda, 0x61, t->crtc[0x0A]);
  mem.Write8(kBda, 0x62, 0);
  mem.Write8(kBda, 0x84, static_cast<uint8_t>(t->rows - 1));
  mem.Write16(kBda, 0x85, t->char_height);
  Retime();
}

int Vga::Columns() const {
  return bus_.mem().Read16(kBda, 0x4A);
}

void Vga::GetCursor(int* col, int* row) const {
  *col = bus_.mem().Read8(kBda, 0x50);
  *row = bus_.mem().Read8(kBda, 0x51);
}

void Vga::SetCursor(int col, int row) {
  bus_.mem().Write8(kBda, 0x50, static_cast<uint8_t>(col));
  bus_.mem().Write8(kBda, 0x51, static_cast<uint8_t>(row));
  if (mode_ == 0x03) {
    uint16_t pos = static_cast<uint16_t>(row * Columns() + col);
    crtc_[0x0E] = static_cast<uint8_t>(pos >> 8);
    crtc_[0x0F] = static_cast<uint8_t>(pos & 0xFF);
  }
}

void Vga::WriteGlyph(uint8_t c, uint8_t attr_or_colour, bool set_attr, int col, int row) {
  if (mode_ == 0x03) {
    uint32_t a = 0xB8000u + static_cast<uint32_t>((row * Columns() + col) * 2);
    WriteMem(a, c);
    if (set_attr) WriteMem(a + 1, attr_or_colour);
    return;
  }
  if (mode_ == 0x13) {
    // 8x8 character cells, drawn from every second row of the 8x16 font.
    const auto& font = TextFont();
    for (int y = 0; y < 8; ++y) {
      uint8_t bits = font[c * 16 + y * 2];
      uint8_t line[8];
      for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80 >> x)) ? attr_or_colour : 0;
      Vga::WriteBlock(0xA0000u + static_cast<uint32_t>((row * 8 + y) * 320 + col * 8), line, 8);
    }
  }
}

void Vga::ScrollUp() {
  int cols = Columns();
  int rows = bus_.mem().Read8(kBda, 0x84) + 1;
  if (mode_ == 0x03) {
    for (int i = 0; i < (rows - 1) * cols * 2; ++i)
      WriteMem(0xB8000u + i, ReadMem(0xB8000u + i + cols * 2));
    for (int c = 0; c < cols; ++c) WriteGlyph(' ', 0x07, true, c, rows - 1);
  } else if (mode_ == 0x13) {
    for (uint32_t i = 0; i < 320u * 192; ++i) WriteMem(0xA0000u + i, ReadMem(0xA0000u + i + 2560));
    for (uint32_t i = 320u * 192; i < 64000; ++i) WriteMem(0xA0000u + i, 0);
  }
}

void Vga::Teletype(uint8_t c, uint8_t colour) {
  int col, row;
  GetCursor(&col, &row);
  int cols = Columns();
  int rows = bus_.mem().Read8(kBda, 0x84) + 1;
  switch (c) {
    case 0x07:  // bell: the speaker, nothing on the screen
      return;
    case 0x08:
      if (col > 0) --col;
      break;
    case 0x0A:
      ++row;
      break;
    case 0x0D:
      col = 0;
      break;
    default:
      WriteGlyph(c, colour, false, col, row);
      if (++col >= cols) {
        col = 0;
        ++row;
      }
      break;
  }
  if (row >= rows) {
    ScrollUp();
    row = rows - 1;
  }
  SetCursor(col, row);
}

// AH=01h: CH the cursor's start line, CL its end line, kept in the CRT controller and the
// BIOS data area.
void Vga::SetCursorShape(const Regs& r) {
  crtc_[0x0A] = r.ch();
  crtc_[0x0B] = r.cl();
  bus_.mem().Write8(kBda, 0x60, r.cl());
  bus_.mem().Write8(kBda, 0x61, r.ch());
}

// AH=03h: DH, DL the cursor's row and column, CX its shape.
void Vga::ReadCursor(Regs& r) {
  int col, row;
  GetCursor(&col, &row);
  r.dx = static_cast<uint16_t>((row << 8) | col);
  r.cx = static_cast<uint16_t>((bus_.mem().Read8(kBda, 0x61) << 8) | bus_.mem().Read8(kBda, 0x60));
}

// AH=08h: AL the character under the cursor, AH its attribute (text mode only).
void Vga::ReadCharacter(Regs& r) {
  int col, row;
  GetCursor(&col, &row);
  if (mode_ != 0x03) return;
  uint32_t a = 0xB8000u + static_cast<uint32_t>((row * Columns() + col) * 2);
  r.ax = static_cast<uint16_t>((ReadMem(a + 1) << 8) | ReadMem(a));
}

// AH=09h (with the attribute in BL) and 0Ah (without): CX copies of AL from the cursor on,
// wrapping at the end of a row and stopping at the end of the screen; the cursor stays.
void Vga::WriteCharacters(const Regs& r) {
  int col, row;
  GetCursor(&col, &row);
  int cols = Columns();
  for (int i = 0; i < r.cx && col + i < cols * 25; ++i)
    WriteGlyph(r.al(), r.bl(), r.ah() == 0x09, (col + i) % cols, row + (col + i) / cols);
}

// AH=10h: AL=10h sets one DAC register (BX) to DH, CH, CL; AL=12h sets CX registers from
// BX on from the table at ES:DX. Only the low six bits of each value reach the DAC.
void Vga::SetDacRegisters(const Regs& r) {
  if (r.al() == 0x10) {
    uint8_t n = r.bl();
    dac_[n * 3] = r.dh() & 0x3F;
    dac_[n * 3 + 1] = r.ch() & 0x3F;
    dac_[n * 3 + 2] = r.cl() & 0x3F;
  } else if (r.al() == 0x12) {
    for (uint32_t i = 0; i < static_cast<uint32_t>(r.cx) * 3 && r.bx * 3u + i < 768; ++i)
      dac_[r.bx * 3 + i] = bus_.mem().Read8(r.es, static_cast<uint16_t>(r.dx + i)) & 0x3F;
  }
}

void Vga::VideoService(Regs& r) {
  poll_armed_ = false;
  // The BIOS writes registers, memory and the DAC directly.
  indices_changed_ = colours_changed_ = true;
  switch (r.ah()) {
    case 0x00:
      SetMode(r.al() & 0x7F, !(r.al() & 0x80));
      break;
    case 0x01:
      SetCursorShape(r);
      break;
    case 0x02:
      SetCursor(r.dl(), r.dh());
      break;
    case 0x03:
      ReadCursor(r);
      break;
    case 0x08:
      ReadCharacter(r);
      break;
    case 0x09:
    case 0x0A:
      WriteCharacters(r);
      break;
    case 0x0E:
      Teletype(r.al(), r.bl());
      break;
    case 0x0F:
      r.ax = static_cast<uint16_t>((Columns() << 8) | mode_);
      r.set_bh(0);
      break;
    case 0x10:
      SetDacRegisters(r);
      break;
    case 0x1A:  // display combination: a VGA with a colour monitor
      if (r.al() == 0x00) {
        r.set_al(0x1A);
        r.bx = 0x0008;
      }
      break;
    default:
      break;
  }
}

}  // namespace quavel::platform
