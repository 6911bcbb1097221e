#pragma once
// IFF pictures: the EA IFF 85 container with a FORM of type PBM (chunky pixels, one byte
// each), a BMHD for 320x200 with 8 planes and ByteRun1, a CMAP of 256 colours and the BODY.
// The show's decoder only searches for "BODY" and "CMAP"; the files are written as proper IFF
// files all the same, so that any IFF reader shows them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "art/bytes.h"

namespace quavel::art {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPixels = kWidth * kHeight;

// 256 entries of red, green, blue, each 0..63 as the VGA DAC takes them.
using Palette = std::array<uint8_t, 768>;

// A colour-cycling range for IFF readers that honour CRNG (the show rotates the same range).
struct CycleRange {
  uint8_t low = 0, high = 0;
  uint16_t rate = 0;  // 16384 means 60 steps a second
};

// ByteRun1 packets for one run of bytes, with the fewest bytes (a shortest-path choice
// between literal and repeat packets).
Bytes PackByteRun1(const uint8_t* data, size_t n);
// Expands packets; stops at the end of the input or when `limit` bytes are out.
Bytes UnpackByteRun1(const Bytes& packed, size_t limit);

// The 8-bit CMAP value of a 6-bit DAC value: the top bits repeated into the low ones, so that
// a right shift by two gives the DAC value back and 63 becomes 255.
inline uint8_t CmapByte(uint8_t dac) {
  return static_cast<uint8_t>((dac << 2) | (dac >> 4));
}

// pixels: 64000 palette entry numbers, row after row.
Bytes WriteIffPicture(const std::vector<uint8_t>& pixels, const Palette& palette,
                      const std::vector<CycleRange>& ranges = {});

struct IffChunk {
  std::string id;
  size_t offset = 0;  // of the identifier
  uint32_t length = 0;
};

// Walks the file's chunk structure strictly: FORM header, form type PBM, chunks with even
// padding up to exactly the FORM's end, a BMHD that says 320x200, 8 planes, ByteRun1, a CMAP
// of 768 bytes and a BODY that expands to exactly 64000 pixels with rows packed one by one.
// Gives an empty string when all holds, otherwise what is wrong.
std::string WalkIff(const Bytes& file, std::vector<IffChunk>* chunks = nullptr);

// Where the four bytes of id first stand anywhere in the file (the show's decoder searches
// this way), or the file's size.
size_t FindTag(const Bytes& file, const char* id);

// What the show's decoder makes of a file: the first "BODY" and the first "CMAP" anywhere in
// it, the BODY's length taken from its low 16 bits, packets expanded to 64000 pixels (the
// rest colour 0), CMAP bytes shifted right by two.
struct DecodedPicture {
  bool has_body = false, has_cmap = false;
  bool overflow = false;  // packets would write past pixel 63999
  size_t pixels_out = 0;  // pixels the packets gave
  std::vector<uint8_t> pixels;
  Palette palette{};
};
DecodedPicture DecodeLikeLoader(const Bytes& file);

}  // namespace quavel::art
