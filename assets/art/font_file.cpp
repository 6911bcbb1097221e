/*
 * Converts fonts to and from a file whose 776-byte header is 8 bytes, 256 widths and 256 two-byte
 * offsets. WriteFont sets the header's space aside first, then fills in each offset as it appends
 * or reuses a bitmap. ReadFont follows the offsets back, checking each bitmap against the file's
 * size.
 */
#include "art/font_file.h"

#include <cstring>
#include <map>

namespace quavel::art {

Bytes WriteFont(const Font& font) {
  Bytes f(776, 0);
  std::memcpy(f.data(), "QVFONT", 6);
  f[6] = 1;  // format version, not read by the show
  f[7] = static_cast<uint8_t>(font.height);
  std::map<std::string, uint16_t> placed;  // identical bitmaps are stored once
  auto place = [&](const std::vector<uint8_t>& px) -> uint16_t {
    std::string key(reinterpret_cast<const char*>(px.data()), px.size());
    auto it = placed.find(key);
    if (it != placed.end()) return it->second;
    auto at = static_cast<uint16_t>(f.size());
    for (uint8_t v : px) f.push_back(v);
    placed.emplace(std::move(key), at);
    return at;
  };
  std::vector<uint8_t> blank0 = font.glyphs[0].pixels;
  // A glyph 0 without pixels becomes one column of zeros, which the glyphs of width 0 then share.
  if (blank0.empty()) blank0.assign(static_cast<size_t>(font.height), 0);
  uint16_t zero_at = place(blank0);
  for (int g = 0; g < 256; ++g) {
    const Glyph& gl = font.glyphs[static_cast<size_t>(g)];
    f[8 + static_cast<size_t>(g)] = static_cast<uint8_t>(gl.width);
    uint16_t at = (g == 0) ? zero_at : gl.width > 0 ? place(gl.pixels) : zero_at;
    SetLe16(f, 264 + 2 * static_cast<size_t>(g), at);
  }
  return f;
}

Font ReadFont(const Bytes& f, std::string* error) {
  Font font;
  error->clear();
  if (f.size() < 776) {
    *error = "shorter than its 776-byte header";
    return font;
  }
  font.height = f[7];
  for (int g = 0; g < 256; ++g) {
    Glyph& gl = font.glyphs[static_cast<size_t>(g)];
    gl.width = f[8 + static_cast<size_t>(g)];
    size_t at = GetLe16(f, 264 + 2 * static_cast<size_t>(g));
    size_t n = static_cast<size_t>(gl.width) * static_cast<size_t>(font.height);
    // Even a glyph of width 0 needs one byte at its offset, so an offset equal to the file size
    // fails.
    if (at + std::max<size_t>(n, 1) > f.size()) {
      // Only the first bad glyph is reported; a bad one keeps its width but gets no pixels.
      if (error->empty())
        *error = "bitmap of glyph " + std::to_string(g) + " runs past the end of the file";
      continue;
    }
    gl.pixels.assign(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at + n));
  }
  return font;
}

}  // namespace quavel::art
