// The art half of quavel-assets. The generators land here.
#include <cstdio>

#include "tool/assets.h"

namespace quavel::assets {

bool BuildArt(const std::filesystem::path&) { return true; }
bool CheckArt(const std::filesystem::path&) { return true; }
bool DrawSheet(const std::filesystem::path&, const std::filesystem::path&) { return true; }

}  // namespace quavel::assets
