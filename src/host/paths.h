#pragma once
// Where the front ends find things on the host.
#include <filesystem>
#include <string>

namespace quavel::host {

// The folder of the running executable.
std::filesystem::path ExecutableDir();
// The built data files: $QUAVEL_DATA if set, else the build tree's data folder.
std::string DefaultDataDir();

}  // namespace quavel::host
