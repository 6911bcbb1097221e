// The screen modes, the retrace wait and the hardware pan of the unchained wide screen.
#include "gfx/graphics.h"

namespace quavel::gfx {

using platform::Regs;

namespace {
// Code page 437 character codes to glyph numbers: letters share glyphs across cases, the
// accented letters of the credits share 27..29 with the digits 1..3. Every other code
// stays glyph 0, the space, as the table comes zeroed from the data segment.
void FillGlyphTable(sys::VarArray<uint8_t, 256>& t) {
  for (int c = 0; c < 26; ++c) {
    t.set('A' + c, static_cast<uint8_t>(1 + c));
    t.set('a' + c, static_cast<uint8_t>(1 + c));
  }
  for (int c = 1; c <= 9; ++c) t.set('0' + c, static_cast<uint8_t>(26 + c));
  t.set('0', 36);
  t.set('!', 37);
  t.set('?', 38);
  t.set('.', 39);
  t.set('(', 40);
  t.set(')', 41);
  t.set('/', 42);
  t.set(0x86, 27);
  t.set(0x8F, 27);
  t.set(0x84, 28);
  t.set(0x8E, 28);
  t.set(0x94, 29);
  t.set(0x99, 29);
  t.set(0xFF, 255);
}
}  // namespace

Graphics::Graphics(sys::Program& p, sys::Files& files, sys::XmsStore& xms)
    : p_(p), files_(files), xms_(xms), glyph_table_(p), sparkle_pos_(p), texts_(p) {
  FillGlyphTable(glyph_table_);
}

uint16_t Graphics::Alloc(uint16_t paragraphs, const std::string& what) {
  auto seg = files_.AllocBlock(paragraphs);
  if (!seg) p_.Fail(what + ": not enough memory");
  return *seg;
}

void Graphics::VideoMode(uint8_t mode) {
  Regs r;
  r.ax = mode;  // AH = 00h: set video mode
  p_.pc().Int(0x10, r);
}

void Graphics::SetGraphicsMode() {
  VideoMode(0x13);
}

void Graphics::SetBlankGraphicsMode() {
  BlackPalette();
  ClearScreen();
  SetGraphicsMode();
  BlackPalette();
  ClearScreen();
}

void Graphics::SetTextMode() {
  VideoMode(0x03);
}

void Graphics::WaitRetrace() {
  auto& m = p_.pc();
  while (!(m.In(0x3DA) & 0x08)) {
  }
  while (m.In(0x3DA) & 0x08) {
  }
}

void Graphics::SelectPlane(int plane) {
  // Sequencer register 2, the map mask: 11h, 22h, 44h, 88h (only the low nibble counts).
  auto mask = static_cast<uint16_t>((0x11 << plane) & 0xFF);
  p_.pc().OutW(0x3C4, static_cast<uint16_t>((mask << 8) | 0x02));
}

void Graphics::SetUnchainedWideMode() {
  // Mode 12h first: its planar clear reaches all of every plane, which the chained clear of
  // mode 13h does not.
  VideoMode(0x12);
  VideoMode(0x13);
  UnchainScreen();
}

void Graphics::UnchainScreen() {
  auto& m = p_.pc();
  m.OutW(0x3D4, 0x0011);  // vertical retrace end: lifts the protection of registers 0..7
  m.OutW(0x3D4, static_cast<uint16_t>((320 / 4 - 1) << 8 | 0x01));  // horizontal display end
  m.OutW(0x3D4, static_cast<uint16_t>((1280 / 8) << 8 | 0x13));     // offset: 1280 pixels
  m.Out(0x3C4, 0x04);  // memory mode: chain 4 and odd/even off
  uint8_t mm = m.In(0x3C5);
  m.Out(0x3C5, mm & 0xF6);
  m.Out(0x3D4, 0x14);  // underline location: doubleword mode off
  uint8_t ul = m.In(0x3D5);
  m.Out(0x3D5, ul & 0xBF);
  m.OutW(0x3D4, 0xE317);  // mode control: byte mode
}

void Graphics::SetDisplayStart(uint16_t x) {
  auto& m = p_.pc();
  uint16_t a = x / 4;
  uint8_t pan = static_cast<uint8_t>((x % 4) * 2);
  WaitRetrace();
  // The start address is latched at the next retrace start, so it is written during the
  // frame; the short I/O delays between the writes cost no time here.
  m.OutW(0x3D4, static_cast<uint16_t>((a & 0xFF00) | 0x0C));
  m.OutW(0x3D4, static_cast<uint16_t>(((a & 0xFF) << 8) | 0x0D));
  // The panning takes effect with the frame after the retrace: set it once that retrace has
  // begun. This read also puts the attribute controller's flip-flop to its address state.
  while (!(m.In(0x3DA) & 0x08)) {
  }
  m.OutW(0x3D4, 0x0008);  // preset row scan
  m.Out(0x3C0, 0x33);     // horizontal pixel panning, palette address source kept on
  m.Out(0x3C0, pan);      // counted in half pixels in the 256-colour mode
}

}  // namespace quavel::gfx
