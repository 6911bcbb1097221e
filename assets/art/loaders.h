#pragma once
// The checks' view of the data files: each file decoded the way the show's loaders read it
// (the picture decoder's searches for BODY and CMAP, the font's header, the sprite drawers'
// run codes, the animation player's chunk list and delta codes, the sparkle list's end mark).
#include <filesystem>
#include <optional>
#include <string>

#include "art/animation_file.h"
#include "art/font_file.h"
#include "art/iff.h"
#include "art/sparkle_list.h"
#include "art/sprite_bank.h"

namespace quavel::art {

std::string DataFileName(int n);  // quavel.NNN

struct Loaded {
  std::string name;
  std::optional<Bytes> bytes;
};
Loaded LoadDataFile(const std::filesystem::path& dir, int n);

}  // namespace quavel::art
