/*
 * Packs sparkle points into little-endian words and unpacks them again; a point of 0 or FFFFh does
 * not survive the round trip.
 */
#include "art/sparkle_list.h"

namespace quavel::art {

Bytes WriteSparkleList(const std::vector<uint16_t>& points) {
  Bytes f;
  for (uint16_t p : points) PutLe16(f, p);
  PutLe16(f, 0xFFFF);
  return f;
}

std::vector<uint16_t> ReadSparkleList(const Bytes& f, std::string* error) {
  std::vector<uint16_t> out;
  error->clear();
  for (size_t i = 0; i + 1 < f.size(); i += 2) {
    uint16_t w = GetLe16(f, i);
    if (w == 0xFFFF) return out;
    if (w != 0) out.push_back(w);
  }
  *error = "no FFFFh end mark";
  return out;
}

}  // namespace quavel::art
