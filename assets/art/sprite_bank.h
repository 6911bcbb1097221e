#pragma once
// Sprite banks: bytes 8 on hold the 16-bit offsets of the frames; a frame is run codes: n
// (1..253) then n pixels, FEh ends a row, FFh ends the frame. Frames are opaque rectangles.
#include <cstdint>
#include <string>
#include <vector>

#include "art/bytes.h"

namespace quavel::art {

struct SpriteFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // height rows of width bytes
};

// Rows wider than 252 pixels are cut into runs of 252, a multiple of 4, so that the planar
// drawer (which starts every run at plane 0) keeps its planes in step.
Bytes WriteSpriteBank(const std::vector<SpriteFrame>& frames);

struct DecodedSprite {
  SpriteFrame frame;
  std::vector<std::vector<int>> runs;  // run lengths, row by row
};
// Reads `count` frames as the drawers do; empty error when every frame is well formed (all
// rows the same width, inside the file, ended by FFh).
std::vector<DecodedSprite> ReadSpriteBank(const Bytes& file, int count, std::string* error);

}  // namespace quavel::art
