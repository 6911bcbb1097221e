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

// Both forms: the one the native build uses and the tables alone that the web build has.
class Crc32Form : public ::testing::TestWithParam<bool> {
 protected:
  uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0) const {
    return GetParam() ? Crc32Portable(p, n, crc) : Crc32(p, n, crc);
  }
};

TEST_P(Crc32Form, EqualsZlibOnRandomBuffers) {
  std::mt19937 rng(16);
  std::vector<uint8_t> buf(1 << 18);  // longer than a frame's R, G, B bytes
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  EXPECT_EQ(Crc(buf.data(), 0), 0u);
  // Every length up to three 64-byte steps, so that every remainder after them is taken.
  for (size_t start = 0; start < 16; ++start)
    for (size_t n = 0; n < 200; ++n)
      ASSERT_EQ(Crc(&buf[start], n), Zlib(&buf[start], n)) << start << " " << n;
  for (size_t n : {size_t{1000}, size_t{64000}, size_t{320 * 200 * 3}, buf.size() - 3})
    EXPECT_EQ(Crc(buf.data() + 3, n), Zlib(buf.data() + 3, n)) << n;
  // Continued in pieces of random lengths, as a frame's pixels are hashed a block at a time.
  uint32_t mine = 0;
  size_t at = 0;
  while (at < buf.size()) {
    size_t n = std::min<size_t>(rng() % 5000, buf.size() - at);
    mine = Crc(&buf[at], n, mine);
    at += n;
  }
  EXPECT_EQ(mine, Zlib(buf.data(), buf.size()));
  const char* check = "123456789";  // the standard check value of this CRC
  EXPECT_EQ(Crc(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
}

INSTANTIATE_TEST_SUITE_P(Forms, Crc32Form, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Tables" : "Native";
                         });

}  // namespace
}  // namespace quavel::platform
