#pragma once
// The sparkle list: 16-bit linear-screen offsets y * 320 + x, 0 skipped, FFFFh the end.
#include <cstdint>
#include <string>
#include <vector>

#include "art/bytes.h"

namespace quavel::art {

Bytes WriteSparkleList(const std::vector<uint16_t>& points);
// The points before the end mark (zeros dropped); error set when there is no end mark.
std::vector<uint16_t> ReadSparkleList(const Bytes& file, std::string* error);

}  // namespace quavel::art
