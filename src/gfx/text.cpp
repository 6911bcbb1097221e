// Text blocks and proportional bitmap fonts: the conversion to glyph numbers, centring and
// drawing with 16-bit destination offsets.
#include <algorithm>
#include <string>

#include "gfx/graphics.h"

namespace quavel::gfx {

// Every loop over text is bounded by the 64 KB of the data segment, so that a block
// without its end mark cannot run forever.
constexpr uint32_t kSegmentBytes = 0x10000;

void Graphics::ConvertText(uint16_t text) {
  auto& mem = p_.mem();
  const uint16_t ds = p_.ds();
  uint16_t t = text;
  for (uint32_t steps = 0; steps < kSegmentBytes; ++steps) {
    uint8_t b = mem.Read8(ds, t);
    if (b == 0xFE) {
      t = static_cast<uint16_t>(t + 3);  // the position record's two bytes stay as they are
    } else if (b == 0xFF) {
      if (mem.Read8(ds, static_cast<uint16_t>(t + 1)) == 0xFF) return;
      t = static_cast<uint16_t>(t + 1);
    } else {
      mem.Write8(ds, t, glyph_table_.get(b));
      t = static_cast<uint16_t>(t + 1);
    }
  }
}

uint16_t Graphics::CentreLine(uint16_t font, uint16_t line, uint16_t p) {
  auto& mem = p_.mem();
  const platform::RecordView fr(mem, font, 0);
  const uint16_t ds = p_.ds();
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kSegmentBytes; ++i) {
    uint8_t g = mem.Read8(ds, static_cast<uint16_t>(line + i));
    if (g == 0xFF) break;
    sum += fr.Get<FontFile::Widths>(g);
  }
  return static_cast<uint16_t>(p - (sum & 0xFFFF) / 2);
}

uint16_t Graphics::LoadFont(uint16_t name, uint16_t max_rows) {
  auto& mem = p_.mem();
  uint16_t size = 0;
  const uint16_t font = files_.LoadFile(name, &size);
  const std::string file = files_.NameAt(name);
  const platform::RecordView fr(mem, font, 0);
  if (size < FontFile::kHeaderBytes)
    p_.Fail(file + ": not a font (" + std::to_string(size) + " bytes, shorter than its header)");
  const uint8_t h = fr.Get<FontFile::Height>();
  if (h == 0 || h > max_rows)
    p_.Fail(file + ": glyph height " + std::to_string(h) + " does not fit (1 to " +
            std::to_string(max_rows) + " rows)");
  for (uint16_t g = 0; g < 256; ++g) {
    const uint8_t w = fr.Get<FontFile::Widths>(g);
    const uint16_t at = fr.Get<FontFile::Offsets>(g);
    // A zero-width glyph still gives the scroller its first byte.
    const uint32_t bytes = std::max<uint32_t>(static_cast<uint32_t>(w) * h, 1);
    if (at + bytes > size)
      p_.Fail(file + ": the bitmap of glyph " + std::to_string(g) +
              " runs past the end of the file");
  }
  return font;
}

uint16_t Graphics::DrawText(uint16_t font, uint16_t dest, uint32_t dest_bytes, uint16_t p,
                            uint16_t text) {
  auto& mem = p_.mem();
  const uint16_t ds = p_.ds();
  const platform::RecordView fr(mem, font, 0);
  const uint8_t h = fr.Get<FontFile::Height>();
  uint16_t t = text;
  for (uint32_t steps = 0; steps < kSegmentBytes; ++steps) {
    uint8_t b = mem.Read8(ds, t);
    t = static_cast<uint16_t>(t + 1);
    if (b == 0xFF) return t;
    if (b == 0xFE) {
      p = mem.Read16(ds, t);
      t = static_cast<uint16_t>(t + 2);
      continue;
    }
    const uint8_t w = fr.Get<FontFile::Widths>(b);
    const uint16_t bitmap = fr.Get<FontFile::Offsets>(b);
    // The glyph's whole rectangle replaces what was there, background zeros included; what
    // would land past the end of the block is left out.
    for (uint16_t r = 0; r < h; ++r)
      for (uint16_t c = 0; c < w; ++c) {
        const auto at = static_cast<uint16_t>(p + r * 320 + c);
        if (at < dest_bytes)
          mem.Write8(dest, at, mem.Read8(font, static_cast<uint16_t>(bitmap + r * w + c)));
      }
    p = static_cast<uint16_t>(p + w);
  }
  return t;
}

}  // namespace quavel::gfx
