/*
 * Builds a data file's name from its number, 2 giving quavel.002, and reads its bytes.
 */
#include "art/loaders.h"

#include <cstdio>

namespace quavel::art {

std::string DataFileName(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "quavel.%03d", n);
  return b;
}

Loaded LoadDataFile(const std::filesystem::path& dir, int n) {
  return {DataFileName(n), ReadBytes(dir / DataFileName(n))};
}

}  // namespace quavel::art
