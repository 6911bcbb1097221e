// Writes the text mode's character generator as the VGA loads it (src/platform/video_font.cpp)
// in the same hex format, with only the 256 glyphs it holds: the web page's machine has no
// host font folder, so the page carries this 4 KB file in place of the 3.7 MB one and loads
// the same glyphs from it.
#include <cstdio>

#include "platform/video.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.hex\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  const auto& font = quavel::platform::Vga::TextFont();
  for (int c = 0; c < 256; ++c) {
    uint16_t code = quavel::platform::Vga::TextFontCodePoint(c);
    if (code == 0 || code == 0x20 || code == 0xA0) continue;  // drawn blank without a glyph
    std::fprintf(out, "%04X:", code);
    for (int r = 0; r < 16; ++r) std::fprintf(out, "%02X", font[c * 16 + r]);
    std::fputc('\n', out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
