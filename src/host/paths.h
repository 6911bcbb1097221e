#pragma once
// Where the front ends find things on the host.
#include <filesystem>
#include <string>

namespace quavel::host {

// The folder of the running executable.
std::filesystem::path ExecutableDir();
// The data files, first found of: $QUAVEL_DATA; the installed data beside the executable
// (<prefix>/share/quavel for <prefix>/bin); the data folder of the build tree the executable
// sits in (found by its build stamp, not by a compiled-in path).
std::string DefaultDataDir();
// The installed folder `relative` (to the executable's folder) when it exists, else
// `built`: installed programs find what was installed with them, built ones the build tree.
std::filesystem::path InstalledOrBuilt(const std::filesystem::path& relative,
                                       const std::filesystem::path& built);

}  // namespace quavel::host
