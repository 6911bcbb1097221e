// The MOD writer and a structural reader of the 31-sample "M.K." layout: 20-byte title,
// 31 sample headers of 30 bytes, song length, restart byte, 128 order entries, the tag,
// 1024-byte patterns of 64 rows x 4 cells, then the sample bytes. Numbers are big-endian.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "musicgen/song.h"

namespace quavel::music {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void PutText(std::vector<uint8_t>& out, const std::string& s, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

uint32_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return (b[at] << 8) | b[at + 1];
}

std::string GetText(const std::vector<uint8_t>& b, size_t at, size_t width) {
  std::string s;
  for (size_t i = 0; i < width && b[at + i]; ++i) s += static_cast<char>(b[at + i]);
  return s;
}

// The 31 sample headers: name, length, finetune, volume and loop, lengths kept in words.
// Returns the bytes of sample data they promise.
size_t ReadSampleHeaders(const std::vector<uint8_t>& b, ModInfo& info) {
  size_t total_samples = 0;
  for (int i = 0; i < 31; ++i) {
    size_t h = 20 + 30 * i;
    auto& s = info.samples[i];
    s.name = GetText(b, h, 22);
    s.length = Get16(b, h + 22) * 2;
    s.finetune = b[h + 24] & 0x0F;
    s.volume = b[h + 25];
    s.loop_start = Get16(b, h + 26) * 2;
    uint32_t ll = Get16(b, h + 28);
    s.loop_length = ll > 1 ? ll * 2 : 0;
    total_samples += s.length;
  }
  return total_samples;
}

// The song length and the order; the file holds as many patterns as the highest pattern
// number in all 128 entries says, whatever the song length (entries above 63 name none).
void ReadOrder(const std::vector<uint8_t>& b, ModInfo& info) {
  info.song_length = b[950];
  int highest = 0;
  for (int i = 0; i < 128; ++i) {
    info.order[i] = b[952 + i];
    if (info.order[i] <= 63) highest = std::max<int>(highest, info.order[i]);
  }
  info.pattern_count = highest + 1;
}

// The patterns' cells, each four bytes: the sample number's high half and the period in the
// first two, the sample's low half and the effect in the third, the parameter in the fourth.
void ReadPatterns(const std::vector<uint8_t>& b, ModInfo& info) {
  for (int p = 0; p < info.pattern_count; ++p) {
    Pattern pat;
    for (int r = 0; r < 64; ++r) {
      for (int v = 0; v < 4; ++v) {
        size_t at = 1084 + 1024 * p + 16 * r + 4 * v;
        Cell& c = pat.rows[r][v];
        c.period = static_cast<uint16_t>(((b[at] & 0x0F) << 8) | b[at + 1]);
        c.sample = static_cast<uint8_t>((b[at] & 0xF0) | (b[at + 2] >> 4));
        c.effect = b[at + 2] & 0x0F;
        c.param = b[at + 3];
      }
    }
    info.patterns.push_back(pat);
  }
}

// The sample bytes, one sample after another in header order, after the last pattern.
void ReadSampleData(const std::vector<uint8_t>& b, ModInfo& info) {
  size_t at = 1084 + 1024 * static_cast<size_t>(info.pattern_count);
  info.sample_data.resize(31);
  for (int i = 0; i < 31; ++i) {
    for (uint32_t k = 0; k < info.samples[i].length; ++k) {
      info.sample_data[i].push_back(static_cast<int8_t>(b[at++]));
    }
  }
}

}  // namespace

std::vector<uint8_t> WriteMod(const Song& song, const std::map<int, SampleData>& samples) {
  std::vector<uint8_t> out;
  PutText(out, song.title, 20);
  for (int i = 1; i <= 31; ++i) {
    auto it = samples.find(i);
    if (it == samples.end()) {
      PutText(out, "", 22);
      Put16(out, 0);
      out.push_back(0);
      out.push_back(0);
      Put16(out, 0);
      Put16(out, 1);
      continue;
    }
    const SampleData& s = it->second;
    PutText(out, s.name, 22);
    Put16(out, static_cast<uint32_t>(s.bytes.size() / 2));
    out.push_back(static_cast<uint8_t>(s.finetune & 0x0F));
    out.push_back(s.volume);
    Put16(out, s.loop_length ? s.loop_start / 2 : 0);
    Put16(out, s.loop_length ? s.loop_length / 2 : 1);
  }
  int highest = 0;
  for (int p : song.order) highest = std::max(highest, p);
  out.push_back(static_cast<uint8_t>(song.order.size()));
  out.push_back(127);
  for (size_t i = 0; i < 128; ++i) {
    out.push_back(i < song.order.size() ? static_cast<uint8_t>(song.order[i]) : 0);
  }
  PutText(out, "M.K.", 4);
  for (int p = 0; p <= highest; ++p) {
    auto it = song.patterns.find(p);
    for (int r = 0; r < 64; ++r) {
      for (int v = 0; v < 4; ++v) {
        Cell c = it == song.patterns.end() ? Cell{} : it->second.rows[r][v];
        out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
        out.push_back(static_cast<uint8_t>(c.period & 0xFF));
        out.push_back(static_cast<uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
        out.push_back(c.param);
      }
    }
  }
  for (int i = 1; i <= 31; ++i) {
    auto it = samples.find(i);
    if (it == samples.end()) continue;
    for (int8_t b : it->second.bytes) out.push_back(static_cast<uint8_t>(b));
  }
  return out;
}

bool ReadMod(const std::vector<uint8_t>& b, ModInfo& info, std::string& err) {
  info = ModInfo{};
  info.file_size = b.size();
  if (b.size() < 1084) {
    err = "shorter than a module header";
    return false;
  }
  info.tag = GetText(b, 1080, 4);
  if (info.tag != "M.K.") {
    err = "tag '" + info.tag + "' is not M.K.";
    return false;
  }
  info.title = GetText(b, 0, 20);
  size_t total_samples = ReadSampleHeaders(b, info);
  ReadOrder(b, info);
  size_t need = 1084 + 1024 * static_cast<size_t>(info.pattern_count) + total_samples;
  if (b.size() != need) {
    err = "file is " + std::to_string(b.size()) + " bytes, its headers promise " +
          std::to_string(need);
    return false;
  }
  ReadPatterns(b, info);
  ReadSampleData(b, info);
  return true;
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return static_cast<bool>(in) || in.eof();
}

bool CompileSongFile(const std::filesystem::path& file, Song& song, std::vector<uint8_t>& mod,
                     std::string& err) {
  std::string text;
  if (!ReadWholeFile(file, text)) {
    err = file.string() + ": cannot read";
    return false;
  }
  ParseError perr;
  if (!ParseSong(text, file.filename().string(), song, perr)) {
    err = perr.message;
    return false;
  }
  std::map<int, SampleData> rendered;
  // Samples are rendered in their text order, so a break can mix those defined before it.
  for (const auto& r : song.samples) {
    SampleData s;
    std::string serr;
    if (!Synthesise(r, rendered, s, serr)) {
      err = file.filename().string() + ": " + serr;
      return false;
    }
    rendered[r.number] = std::move(s);
  }
  mod = WriteMod(song, rendered);
  return true;
}

}  // namespace quavel::music
