#pragma once
// A module described, as module players' info modes describe one: what the file says (title,
// tag, order list, pattern count, the sample table) and how long the program's own player
// plays it (the song-length measure, at the device and rate level asked for).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/song_length.h"

namespace quavel::host {

struct ModuleSampleInfo {
  int number = 0;  // 1..31 (1..15 in the older layout)
  std::string name;
  uint32_t length = 0;  // bytes, as the header gives it
  uint32_t loop_start = 0;
  uint32_t loop_length = 0;  // bytes; one word or less: no loop
  int finetune = 0;          // -8..7
  int volume = 0;            // 0..64 (a larger byte is shown as it stands)
};

struct ModuleInfo {
  std::string file;
  std::string title;
  std::string tag;  // the four bytes at 1080, "" for the 15-sample layout
  int sample_slots = 31;
  std::vector<int> orders;  // the song's order positions (SongLength entries)
  int patterns = 0;         // as the loader counts them: the highest order entry below 64, + 1
  std::vector<ModuleSampleInfo> samples;
  SongLength length;  // the program's player, at the device and rate level of the options
  // Seconds of one pass: to the song's end, or to its first jump back; nothing when it
  // neither ends nor jumps back within the measure's cap.
  std::optional<double> PlayedSeconds() const;
};

// Reads, checks and measures the module; false with `error` ("PATH: why") when the player
// would not play it.
bool DescribeModule(const std::filesystem::path& path, const SongLengthOptions& options,
                    ModuleInfo& info, std::string& error);
// The parts that the file alone gives (no measure), from bytes that WhyNotPlayable accepts.
ModuleInfo ReadModuleHeader(const std::vector<uint8_t>& bytes);

// For people: a few lines of fields, then the order list and the sample table.
std::string ModuleInfoText(const ModuleInfo& info);
// For scripts: one JSON object (strings in UTF-8, the file's bytes read as Latin-1).
std::string ModuleInfoJson(const ModuleInfo& info);

}  // namespace quavel::host
