// The music half of quavel-assets. Songs are compiled here once the song compiler lands.
#include <cstdio>

#include "tool/assets.h"

namespace quavel::assets {

bool BuildMusic(const std::filesystem::path&) { return true; }
bool CheckMusic(const std::filesystem::path&) { return true; }

}  // namespace quavel::assets
