/*
 * Finds folders starting from the running process's own link under /proc, so the lookup does not
 * depend on the working directory unless that link cannot be read.
 */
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

std::filesystem::path InstalledOrBuilt(const std::filesystem::path& relative,
                                       const std::filesystem::path& built) {
  std::error_code ec;
  // Folds any .. as text: /usr/bin with ../share gives /usr/share.
  auto installed = (ExecutableDir() / relative).lexically_normal();
  if (std::filesystem::is_directory(installed, ec)) return installed;
  return built;
}

std::string DefaultDataDir() {
  // A variable set to nothing counts as unset.
  if (const char* env = std::getenv("QUAVEL_DATA"); env && *env) return env;
  return InstalledOrBuilt(QUAVEL_INSTALL_DATA_DIR, QUAVEL_DATA_DIR).string();
}

}  // namespace quavel::host
