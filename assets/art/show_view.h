#pragma once
// The art as the show itself sees it: each file loaded and drawn by the program's own
// graphics layer (LoadPicture, LoadFile with DrawSprite and DrawText, LoadAnimation with
// NextFrame, DrawSparkle) on an emulated PC, and the results read back from its memory.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "art/font_file.h"
#include "art/iff.h"
#include "art/sprite_bank.h"

namespace quavel::art {

struct ShowView {
  // Empty when the program got through; otherwise the line its failure path printed.
  std::string failure;
  std::vector<uint8_t> pixels;  // a picture, or a sprite frame's rectangle
  Palette palette{};
  std::vector<std::vector<uint8_t>> frames;  // sprite frames, glyphs, or animation frames
  std::vector<uint16_t> points;              // sparkles in the order drawn
};

ShowView ShowPicture(const std::filesystem::path& dir, int n);
// Frames drawn with DrawSprite at the screen's top-left, read back as width x rows.
ShowView ShowSprites(const std::filesystem::path& dir, int n, int count, int width, int rows);
// Glyphs 0..42 drawn one by one with DrawText, read back as width x height each.
ShowView ShowFont(const std::filesystem::path& dir, int n, const Font& layout);
// Frame 0 and then `count - 1` more NextFrame calls (with the wrap to frame 1).
ShowView ShowAnimation(const std::filesystem::path& dir, int n, int count);
// DrawSparkle on a black screen until it stops drawing.
ShowView ShowSparkles(const std::filesystem::path& dir, int n);

// The scroll text and the credits as the program's data segment holds them at start-up,
// and where the end credits would place each line: the column that CentreLine gives for the
// line, converted as start-up converts it, centred on column 160 in font n.
struct TextView {
  std::string failure;
  std::array<uint8_t, 256> glyph_table{};  // the program's GlyphTable
  std::string scroll;                      // its one line, character codes
  std::vector<uint8_t> scroll_end;         // the two bytes after the line's end mark
  std::vector<std::string> credits;        // the lines, character codes
  std::vector<int> credit_left;            // each line's first column (negative past the edge)
};
TextView ShowTexts(const std::filesystem::path& dir, int n);

}  // namespace quavel::art
