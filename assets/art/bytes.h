#pragma once
// Little helpers for the data files: byte buffers, and the two byte orders the formats use
// (IFF is big-endian, the show's own formats are little-endian as the 8086 reads them).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quavel::art {

using Bytes = std::vector<uint8_t>;

// Where pixel (x, y) sits in rows `width` pixels long, reckoned in size_t (x and y lie
// inside the image).
constexpr size_t PixelAt(int x, int y, int width) {
  return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

inline void PutBe32(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 24));
  b.push_back(static_cast<uint8_t>(v >> 16));
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void PutBe16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void PutLe16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void SetLe16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline uint16_t GetLe16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline uint32_t GetBe32(const Bytes& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         uint32_t{b[at + 3]};
}
inline uint16_t GetBe16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

bool WriteBytes(const std::filesystem::path& file, const Bytes& data);
std::optional<Bytes> ReadBytes(const std::filesystem::path& file);

}  // namespace quavel::art
