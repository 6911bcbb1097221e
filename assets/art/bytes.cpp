/*
 * Moves whole byte buffers to and from disk in binary mode and reports failure through the return
 * value.
 */
#include "art/bytes.h"

#include <fstream>
#include <iterator>

namespace quavel::art {

bool WriteBytes(const std::filesystem::path& file, const Bytes& data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

std::optional<Bytes> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives nullopt, while an empty one gives an empty buffer.
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quavel::art
