#pragma once
// The program's six text blocks, in its data segment as character codes until start-up
// converts them once to glyph numbers: the scroll text, the four title caption blocks and
// the end credits.
//
// Block format: character codes (code page 437); 0xFE and a 16-bit little-endian offset
// y * 320 + x (a position record, CaptionRecord); 0xFF ends a line; a second 0xFF right
// after a line end ends the block.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sys/counts.h"
#include "sys/program.h"

namespace quavel::gfx {

// The lengths of the two long texts. The credits rise one line every 30 frames and the
// scroller one pixel a frame, so these counts set how long each runs before it starts over
// (304 lines: 9120 frames, about 130 seconds).
using sys::kCreditLineChars;  // the counts: sys/counts.h
using sys::kCreditLines;
using sys::kScrollCharacters;

// One positioned line of a caption block.
struct CaptionLine {
  uint16_t x, y;
  const char* text;  // up to 13 characters
};

// The bytes of a block: positioned lines, or plain lines.
std::vector<uint8_t> CaptionBlockBytes(const std::vector<CaptionLine>& lines);
std::vector<uint8_t> LineBlockBytes(const std::vector<std::string>& lines);

class TextBlocks {
 public:
  explicit TextBlocks(sys::Program& p);

  uint16_t scroll_text() const { return scroll_; }
  uint16_t caption(int n) const { return captions_[n - 1]; }  // n = 1..4
  uint16_t credits() const { return credits_; }
  int credit_lines() const { return credit_lines_; }
  int scroll_characters() const { return scroll_chars_; }
  // The row on which the lowest caption line starts: the caption font's glyphs must end
  // above the screen's last row from there.
  uint16_t lowest_caption_row() const { return lowest_caption_row_; }

 private:
  uint16_t scroll_ = 0;
  std::array<uint16_t, 4> captions_{};
  uint16_t credits_ = 0;
  int credit_lines_ = 0;
  int scroll_chars_ = 0;
  uint16_t lowest_caption_row_ = 0;
};

}  // namespace quavel::gfx
