/*
 * Decodes the header of an Amiga module into a ModuleInfo, adds the measured song length and
 * prints the result as a text table or as JSON. DescribeModule ties the steps together: the file
 * is read and checked, its header decoded, then its length measured. The order matters, since
 * ReadModuleHeader indexes the bytes without checking their number. Both printers take the playing
 * time from PlayedSeconds, so they agree on when it is unknown.
 */
#include "host/module_info.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/module_file.h"

namespace quavel::host {

namespace {

// The 31-sample header up to the tag: 20 bytes of title, 31 records of 30, the song length, one
// more byte and 128 orders, 20 + 930 + 2 + 128 = 1080.
constexpr size_t kTagOffset = 1080;

// The high byte comes first, as on the Amiga: 0x01 0x02 is 258. The caller must make sure that
// both bytes exist.
unsigned Be16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<unsigned>(b[at] << 8 | b[at + 1]);
}

// A name field of the header: its bytes up to the first zero (trackers pad with zeros and
// leave whatever they like after), Latin-1 as Amiga trackers wrote them, turned into UTF-8;
// control characters become spaces, trailing spaces go.
std::string NameField(const std::vector<uint8_t>& b, size_t at, size_t size) {
  std::string out;
  for (size_t i = 0; i < size && at + i < b.size(); ++i) {
    uint8_t c = b[at + i];
    if (c == 0) break;
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      out += ' ';
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Latin-1 codes from 0xA0 up equal their Unicode code points, so two UTF-8 bytes hold each
      // one: 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The tag as four printable characters (a byte outside ASCII's printable range as '?').
std::string TagField(const std::vector<uint8_t>& b) {
  std::string tag;
  for (size_t i = 0; i < 4; ++i) {
    uint8_t c = b[kTagOffset + i];
    tag += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return tag;
}

// Chooses between the two layouts. A file too short for a tag, or with other bytes in its place,
// is taken as the older one with 15 samples, which moves the song length and the orders.
bool HasTag(const std::vector<uint8_t>& b) {
  // WhyNotPlayable took the file, so a 31-sample layout has one of the four-voice tags there.
  if (b.size() < kTagOffset + 4) return false;
  static const char* const kTags[] = {"M.K.", "M!K!", "FLT4", "4CHN"};
  for (const char* t : kTags)
    if (std::memcmp(&b[kTagOffset], t, 4) == 0) return true;
  return false;
}

std::string Minutes(double seconds) {
  // Rounds to whole milliseconds before splitting, so a carry reaches the minutes: 59.9996 gives
  // 1:00.000 and never 0:60.000.
  const long ms = std::lround(seconds * 1000);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld.%03ld", ms / 60000, ms / 1000 % 60, ms % 1000);
  return buf;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    // Where char is signed, a UTF-8 byte would be negative and fall under the control character
    // test; as unsigned it passes through unchanged.
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string JsonNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

}  // namespace

// A song that ends has its own length; one that loops counts up to its first jump back, so 441000
// samples at 22050 Hz are 20 seconds. With neither, or with a mix rate of 0 that cannot be divided
// by, there is no value.
std::optional<double> ModuleInfo::PlayedSeconds() const {
  if (length.ends) return length.seconds;
  if (length.samples_to_jump_back && length.timing.mix_rate)
    return static_cast<double>(length.samples_to_jump_back) / length.timing.mix_rate;
  return std::nullopt;
}

// The bytes must reach the end of the order table: 600 of them in the older layout, while HasTag
// has already made sure of 1084 in the later one.
ModuleInfo ReadModuleHeader(const std::vector<uint8_t>& b) {
  ModuleInfo info;
  const bool tagged = HasTag(b);
  info.sample_slots = tagged ? 31 : 15;
  info.tag = tagged ? TagField(b) : "";
  info.title = NameField(b, 0, 20);
  for (int i = 0; i < info.sample_slots; ++i) {
    // Records of 30 bytes follow the 20-byte title, so the second sample starts at 50.
    const size_t at = 20 + 30 * static_cast<size_t>(i);
    ModuleSampleInfo s;
    s.number = i + 1;
    s.name = NameField(b, at, 22);
    // Stored in 16-bit words: 0x1000 stands for 8192 bytes.
    s.length = 2 * Be16(b, at + 22);
    const int nibble = b[at + 24] & 0x0F;
    // The low four bits are a signed number from -8 to 7: 7 stays 7, 8 becomes -8 and 15 becomes
    // -1.
    s.finetune = nibble < 8 ? nibble : nibble - 16;
    s.volume = b[at + 25];
    // The older layout gives the loop in bytes, the later one in words.
    const unsigned unit = tagged ? 2 : 1;
    s.loop_start = unit * Be16(b, at + 26);
    s.loop_length = unit * Be16(b, at + 28);
    info.samples.push_back(s);
  }
  // The song length follows the last sample record: 20 + 31 * 30 = 950, or 20 + 15 * 30 = 470.
  const size_t song_length_at = tagged ? 950 : 470;
  int highest = -1;
  // Goes through the whole table, not just the song's own positions, because a pattern named only
  // after the song's end still counts: orders 0 1 2 with a 5 further on give 6 patterns. A song
  // length above 128 yields no more than the 128 entries there are.
  for (int i = 0; i < 128; ++i) {
    const uint8_t entry = b[song_length_at + 2 + i];
    if (i < b[song_length_at]) info.orders.push_back(entry);
    if (entry < 64 && entry > highest) highest = entry;
  }
  // Numbers start at 0, so the count is one more than the highest; a table without an entry below
  // 64 counts as one pattern.
  info.patterns = highest < 0 ? 1 : highest + 1;
  return info;
}

// On false, `error` says why; `info` is untouched if the file was refused, but already holds the
// header if the measuring failed.
bool DescribeModule(const std::filesystem::path& path, const SongLengthOptions& options,
                    ModuleInfo& info, std::string& error) {
  ModuleFile file = ReadModuleFile(path);
  if (!file.error.empty()) {
    error = file.error;
    return false;
  }
  info = ReadModuleHeader(file.bytes);
  // The file name and the length are set after the header, whose assignment replaces the whole
  // struct.
  info.file = path.string();
  info.length = MeasureSongLength(path, options);
  if (!info.length.loaded) {
    error = info.length.error;
    return false;
  }
  return true;
}

std::string ModuleInfoText(const ModuleInfo& info) {
  std::string out;
  auto line = [&out](const char* label, const std::string& value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%-10s", label);
    out += buf + value + "\n";
  };
  line("module:", info.file);
  line("title:", info.title.empty() ? "(none)" : info.title);
  line("tag:", (info.tag.empty() ? std::string("none") : info.tag) + " (" +
                   std::to_string(info.sample_slots) + " samples)");
  const SongLength& len = info.length;
  std::string length;
  // The same optional decides the wording: without a played length, the measured seconds are given
  // only as a time the song runs past.
  if (auto s = info.PlayedSeconds()) {
    length = Minutes(*s) + (len.ends ? " (the song ends)"
                                     : " to the first jump back (to order position " +
                                           std::to_string(len.loop_order) + ")");
  } else {
    length = "runs past " + Minutes(len.seconds) + " without ending or jumping back";
  }
  char rate[96];
  std::snprintf(rate, sizeof rate, ", at %u Hz", len.timing.mix_rate);
  line("length:", length + rate);
  std::string orders;
  for (size_t i = 0; i < info.orders.size(); ++i) {
    if (i) orders += ' ';
    orders += std::to_string(info.orders[i]);
  }
  line("orders:", std::to_string(info.orders.size()) + " positions: " + orders);
  line("patterns:", std::to_string(info.patterns));
  out +=
      "samples:\n   #  name                    length   loop start  loop length  finetune  "
      "volume\n";
  for (const ModuleSampleInfo& s : info.samples) {
    // Large enough for a full row: a 22-byte name field grows to at most 44 bytes in UTF-8.
    char buf[160];
    std::snprintf(buf, sizeof buf, "  %2d  %-22s %7u   %10u  %11u  %8d  %6d\n", s.number,
                  s.name.c_str(), s.length, s.loop_start, s.loop_length, s.finetune, s.volume);
    out += buf;
  }
  return out;
}

// Values that do not apply are written as null, so the keys are the same for every module; the
// free text goes through JsonString for its escapes.
std::string ModuleInfoJson(const ModuleInfo& info) {
  const SongLength& len = info.length;
  std::string out = "{\n";
  out += "  \"file\": " + JsonString(info.file) + ",\n";
  out += "  \"title\": " + JsonString(info.title) + ",\n";
  out += "  \"tag\": " + (info.tag.empty() ? std::string("null") : JsonString(info.tag)) + ",\n";
  out += "  \"sample_slots\": " + std::to_string(info.sample_slots) + ",\n";
  auto seconds = info.PlayedSeconds();
  out += "  \"length_seconds\": " + (seconds ? JsonNumber(*seconds) : std::string("null")) + ",\n";
  out += "  \"ends\": " + std::string(len.ends ? "true" : "false") + ",\n";
  // A song that ends has no place to loop to, and a negative position means that no jump back is
  // known.
  out += "  \"loops_to\": " +
         (len.ends || len.loop_order < 0 ? std::string("null") : std::to_string(len.loop_order)) +
         ",\n";
  out += "  \"mix_rate\": " + std::to_string(len.timing.mix_rate) + ",\n";
  out += "  \"orders\": [";
  for (size_t i = 0; i < info.orders.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(info.orders[i]);
  }
  out += "],\n";
  out += "  \"patterns\": " + std::to_string(info.patterns) + ",\n";
  out += "  \"samples\": [\n";
  for (size_t i = 0; i < info.samples.size(); ++i) {
    const ModuleSampleInfo& s = info.samples[i];
    // JSON allows no comma after the last element, so the separator depends on whether another
    // sample follows.
    out += "    {\"number\": " + std::to_string(s.number) + ", \"name\": " + JsonString(s.name) +
           ", \"length\": " + std::to_string(s.length) +
           ", \"loop_start\": " + std::to_string(s.loop_start) +
           ", \"loop_length\": " + std::to_string(s.loop_length) +
           ", \"finetune\": " + std::to_string(s.finetune) +
           ", \"volume\": " + std::to_string(s.volume) + "}" +
           (i + 1 < info.samples.size() ? ",\n" : "\n");
  }
  out += "  ]\n}\n";
  return out;
}

}  // namespace quavel::host
