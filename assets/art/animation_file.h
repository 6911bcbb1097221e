#pragma once
// The frame animation: bytes 10..11 the frame count, 16..255 the chunk sizes ended by a word
// 0, 256..1023 the palette in DAC form, then the chunks: chunk 0 the first frame whole
// (64000 bytes), chunk k the codes that turn frame k - 1 into frame k.
#include <cstdint>
#include <string>
#include <vector>

#include "art/bytes.h"
#include "art/iff.h"

namespace quavel::art {

constexpr int kMaxChunks = 119;  // 120 words from byte 16 to 255, the last one the end mark

// The shortest code sequence (copies of 1..255 bytes, skips of 1..255, then 0, 0) that turns
// `prev` into `next`: unchanged stretches are skipped or copied through, whichever is cheaper
// over the whole frame, with the 255-byte packet limits counted exactly.
Bytes EncodeDelta(const std::vector<uint8_t>& prev, const std::vector<uint8_t>& next);
// Applies codes to a 64000-byte screen; false when they run past the screen or the chunk.
bool ApplyDelta(const Bytes& codes, std::vector<uint8_t>& screen);

// frames: 320x200 pictures, frame 0 first; at most 119 of them (otherwise nothing is written).
Bytes WriteAnimation(const std::vector<std::vector<uint8_t>>& frames, const Palette& palette);

struct DecodedAnimation {
  int frame_count = 0;
  std::vector<uint16_t> chunk_sizes;  // up to the end mark
  Palette palette{};
  std::vector<std::vector<uint8_t>> frames;
};
DecodedAnimation ReadAnimation(const Bytes& file, std::string* error);

}  // namespace quavel::art
