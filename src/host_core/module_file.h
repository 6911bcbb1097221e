#pragma once
// A module file as quavel-play takes it: from any path the user names (links followed; the
// data-folder rule is the show's, not the player's), read by the host and handed to the
// program's DOS as a file served from memory, after a check that says in one line why the
// player would not play it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quavel::host {

// The name under which the module reaches the program.
inline constexpr const char* kServedModuleName = "MODULE.MOD";

// The largest a 4-voice module can be: its header, 128 patterns of 1 KB and 31 samples of
// up to 128 KB (a length in words of up to 65535). A file larger than this is not a module.
inline constexpr uint64_t kMaxModuleBytes = 1084 + 128 * 1024 + 31 * 2 * 65535ull;

struct ModuleFile {
  std::vector<uint8_t> bytes;
  std::string error;  // "PATH: why", empty when the module can be played
};

// Reads the file (a regular file of at most kMaxModuleBytes, ReadInputFile) and checks it
// (WhyNotPlayable).
ModuleFile ReadModuleFile(const std::filesystem::path& path);

// Why the player would not play these bytes, in a few words, or "" when it plays them: too
// short for a module, a layout it does not play (more voices, an "M!K!" module naming a pattern
// past 63, or no tag and not a 15-sample module either), patterns or a sample's data past the end
// of the file. A sample cut short by the file's end plays with zeros in place of what is missing,
// as the loader fills it.
std::string WhyNotPlayable(const std::vector<uint8_t>& bytes);

}  // namespace quavel::host
