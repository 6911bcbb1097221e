#include "host_core/module_file.h"

#include <algorithm>
#include <cstring>

#include "host_core/input_file.h"

namespace quavel::host {

namespace {
constexpr size_t kTagOffset = 1080, kHeader31 = 1084, kHeader15 = 600, kPatternBytes = 1024;

unsigned Be16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<unsigned>(b[at] << 8 | b[at + 1]);
}

// The tags of the 31-sample, 4-voice layout the player plays: "M.K." and its 64-pattern-and-
// more twin "M!K!" (the same layout; only a module that names a pattern past 63 needs more
// than the player reads), "FLT4" and "4CHN".
bool FourVoiceTag(const uint8_t* t) {
  for (const char* tag : {"M.K.", "M!K!", "FLT4", "4CHN"})
    if (std::memcmp(t, tag, 4) == 0) return true;
  return false;
}

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// Tags of the layouts this player does not play: more voices than four. Any other bytes at
// the tag's place are a 15-sample module's pattern data.
std::string OtherLayout(const uint8_t* t) {
  std::string tag(reinterpret_cast<const char*>(t), 4);
  auto voices = [&](const std::string& n) {
    return "a " + n + "-voice module (tag \"" + tag + "\"); the player plays four voices";
  };
  if (IsDigit(t[0]) && tag.compare(1, 3, "CHN") == 0) return voices(tag.substr(0, 1));
  if (IsDigit(t[0]) && IsDigit(t[1]) && tag.compare(2, 2, "CH") == 0)
    return voices(tag.substr(0, 2));
  if ((tag.compare(0, 3, "TDZ") == 0 || tag.compare(0, 3, "FA0") == 0) && IsDigit(t[3]))
    return voices(tag.substr(3, 1));
  if (tag == "FLT8" || tag == "CD81" || tag == "OKTA" || tag == "OCTA") return voices("8");
  return "";
}

std::string Bytes(size_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}
}  // namespace

std::string WhyNotPlayable(const std::vector<uint8_t>& b) {
  const size_t size = b.size();
  if (size < kHeader15 + kPatternBytes)
    return "too short for a module (" + Bytes(size) + "; a 15-sample module of one pattern has " +
           std::to_string(kHeader15 + kPatternBytes) + ")";
  bool tagged = size >= kHeader31 && FourVoiceTag(&b[kTagOffset]);
  if (!tagged && size >= kHeader31) {
    std::string other = OtherLayout(&b[kTagOffset]);
    if (!other.empty()) return "not a layout the player plays: " + other;
  }
  const int samples = tagged ? 31 : 15;
  const size_t header = tagged ? kHeader31 : kHeader15;
  const size_t song_length_at = tagged ? 950 : 470;
  const unsigned song_length = b[song_length_at];
  if (!tagged) {
    // Without a tag the file must read as a 15-sample module: a song length of 1 to 128,
    // order entries below 128 and sample volumes up to 64.
    std::string why;
    if (song_length == 0 || song_length > 128)
      why = "song length " + std::to_string(song_length) + " at byte 470";
    for (int i = 0; i < 128 && why.empty(); ++i)
      if (b[472 + i] > 127)
        why = "order entry " + std::to_string(b[472 + i]) + " at byte " + std::to_string(472 + i);
    for (int i = 0; i < samples && why.empty(); ++i)
      if (b[20 + 30 * i + 25] > 64)
        why = "sample " + std::to_string(i + 1) + " has volume " +
              std::to_string(b[20 + 30 * i + 25]);
    if (!why.empty())
      return "not a layout the player plays: no 4-voice tag (\"M.K.\", \"M!K!\", \"FLT4\", "
             "\"4CHN\") at byte 1080, and not a 15-sample module either (" +
             why + ")";
  }
  if (tagged && std::memcmp(&b[kTagOffset], "M!K!", 4) == 0)
    for (int i = 0; i < 128; ++i)
      if (b[song_length_at + 2 + i] >= 64 && b[song_length_at + 2 + i] <= 127)
        return "not a layout the player plays: a module of more than 64 patterns (tag \"M!K!\", "
               "order entry " +
               std::to_string(i) + " names pattern " + std::to_string(b[song_length_at + 2 + i]) +
               "); the player reads up to 64";
  int highest = -1;
  for (int i = 0; i < 128; ++i)
    if (b[song_length_at + 2 + i] <= 63)
      highest = std::max<int>(highest, b[song_length_at + 2 + i]);
  const size_t patterns = highest < 0 ? 1 : static_cast<size_t>(highest) + 1;
  size_t at = header + patterns * kPatternBytes;
  if (at > size)
    return "too short: its " + std::to_string(patterns) + " patterns end at byte " +
           std::to_string(at) + " of a file of " + Bytes(size);
  for (int i = 0; i < samples; ++i) {
    size_t length = 2u * Be16(b, 20 + 30 * static_cast<size_t>(i) + 22);
    if (length > 0 && at >= size)
      return "sample " + std::to_string(i + 1) + "'s data (" + Bytes(length) + " from byte " +
             std::to_string(at) + ") is past the end of the file (" + Bytes(size) + ")";
    at += length;
  }
  return "";
}

ModuleFile ReadModuleFile(const std::filesystem::path& path) {
  ModuleFile out;
  InputFile in = ReadInputFile(path, kMaxModuleBytes, "a module file");
  if (!in.error.empty()) {
    out.error = in.error;
    return out;
  }
  out.bytes = std::move(in.bytes);
  std::string why = WhyNotPlayable(out.bytes);
  if (!why.empty()) out.error = path.string() + ": " + why;
  return out;
}

}  // namespace quavel::host
