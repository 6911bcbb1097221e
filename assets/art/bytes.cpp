/*
 * Moves whole byte buffers to and from files in binary mode, so that no byte is translated on the
 * way.
 */
#include "art/bytes.h"

#include <fstream>
#include <sstream>
#include <string>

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
  std::ostringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  return Bytes(p, p + s.size());
}

}  // namespace quavel::art
