#include "host/paths.h"

#include <cstdlib>
#include <system_error>

namespace quavel::host {

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

std::string DefaultDataDir() {
  if (const char* env = std::getenv("QUAVEL_DATA"); env && *env) return env;
  return QUAVEL_DATA_DIR;
}

}  // namespace quavel::host
