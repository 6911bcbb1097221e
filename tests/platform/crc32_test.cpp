// The core's CRC-32 against zlib's on random buffers: every length around the eight-byte
// steps, every start alignment, and a CRC continued across pieces.
#include "platform/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace quavel::platform {
namespace {

uint32_t Zlib(const uint8_t* p, size_t n, uint32_t crc = 0) {
  return static_cast<uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
}

TEST(Crc32, EqualsZlibOnRandomBuffers) {
  std::mt19937 rng(16);
  std::vector<uint8_t> buf(1 << 17);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  EXPECT_EQ(Crc32(buf.data(), 0), 0u);
  for (size_t start = 0; start < 8; ++start)
    for (size_t n = 0; n < 70; ++n)
      ASSERT_EQ(Crc32(&buf[start], n), Zlib(&buf[start], n)) << start << " " << n;
  for (size_t n : {size_t{1000}, size_t{64000}, size_t{192000 / 3 * 3}, buf.size() - 3})
    EXPECT_EQ(Crc32(buf.data() + 3, n), Zlib(buf.data() + 3, n)) << n;
  // Continued in pieces of random lengths, as a frame's pixels are hashed a block at a time.
  uint32_t mine = 0;
  size_t at = 0;
  while (at < buf.size()) {
    size_t n = std::min<size_t>(rng() % 5000, buf.size() - at);
    mine = Crc32(&buf[at], n, mine);
    at += n;
  }
  EXPECT_EQ(mine, Zlib(buf.data(), buf.size()));
  const char* check = "123456789";  // the standard check value of this CRC
  EXPECT_EQ(Crc32(check, 9), 0xCBF43926u);
}

}  // namespace
}  // namespace quavel::platform
