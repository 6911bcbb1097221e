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
  if (const char* env = std::getenv("QUAVEL_DATA"); env && *env) return env;
  std::error_code ec;
  const auto exe = ExecutableDir();
  auto installed = (exe / QUAVEL_INSTALL_DATA_DIR).lexically_normal();
  if (std::filesystem::is_directory(installed, ec)) return installed.string();
  // A program run from the build tree: the tree's data folder, found from the program's own
  // place (build/tools/NAME/NAME, build/assets/quavel-assets) by the stamp the build leaves
  // in it. No path of the build tree is compiled in, so an installed program, copied
  // elsewhere, never reads a build tree's data behind the user's back.
  for (const char* up : {"../data", "../../data"}) {
    auto built = (exe / up).lexically_normal();
    if (std::filesystem::exists(built / ".stamp", ec)) return built.string();
  }
  return installed.string();
}

}  // namespace quavel::host
