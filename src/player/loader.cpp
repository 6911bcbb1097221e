// The module loader: reads a MOD file through DOS into the header block, the PatternBlock of
// converted cells and one block per sample, and gives them all back again.
#include <algorithm>
#include <array>
#include <cstring>

#include "player/player.h"

namespace quavel::player {

namespace {

constexpr uint16_t kFirstRead = 1084;  // up to and including the 31-sample layout's tag
constexpr uint16_t kTagOffset = 1080;
constexpr uint16_t kPatternBytes = 1024;      // 64 rows of four 4-byte cells
constexpr uint32_t kMostSampleBytes = 65534;  // what a 16-bit length can hold, even

struct Layout {
  uint8_t samples;
  uint16_t song_length;  // offset of the song length; the order list follows the restart byte
  bool word_loops;       // loop points counted in words (31-sample) or bytes (15-sample)
};
constexpr Layout kLayout31{31, 950, true};
constexpr Layout kLayout15{15, 470, false};

uint16_t BigEndian16(const uint8_t* b) {
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

// One sample header turned into byte positions. `file_length` is what the file holds of the
// sample, which may be more than a block keeps.
SampleEntry ConvertSampleHeader(const uint8_t* h, bool word_loops, bool cut_at_loop_end,
                                uint32_t* file_length) {
  SampleEntry e{};
  *file_length = 2u * BigEndian16(h + 22);
  // A length word of 32768 or more does not fit a 16-bit byte count: the block keeps the
  // first 65534 bytes and the loader skips the rest of the file's data.
  uint32_t length = std::min(*file_length, kMostSampleBytes);
  uint32_t unit = word_loops ? 2 : 1;
  uint32_t loop_start = unit * BigEndian16(h + 26);
  uint32_t loop_words = BigEndian16(h + 28);
  uint32_t loop_end = 0;
  if (loop_words > 1) loop_end = std::min(loop_start + unit * loop_words, length);
  // A loop that would start at or beyond its end has nothing to repeat: no loop.
  if (loop_start >= loop_end) loop_end = 0;
  e.length = static_cast<uint16_t>(length);
  e.volume = std::min<uint8_t>(h[25], 64);  // the VolumeTable has rows 0..64
  e.finetune = h[24] & 0x0F;
  e.loop_start = static_cast<uint16_t>(std::min(loop_start, length));
  e.loop_end = static_cast<uint16_t>(loop_end);
  e.play_end = e.length;
  if (cut_at_loop_end && e.loop_start != 0 && e.loop_end != 0) e.play_end = e.loop_end;
  return e;
}

}  // namespace

std::optional<uint16_t> Player::LoadModule(uint16_t name, bool cut_at_loop_end) {
  auto& mem = p_.mem();
  auto file = files_.OpenFile(name);
  if (!file) return std::nullopt;
  uint16_t handle = file->handle;
  auto header = files_.AllocBlock(ModuleHeader::kParagraphs);
  if (!header) {
    files_.CloseFile(handle);
    return std::nullopt;
  }
  // Bytes that a short file does not deliver read as 0, so every block starts cleared.
  mem.Fill(*header, 0, 0, ModuleHeader::kParagraphs * 16u);
  auto fail = [&]() -> std::optional<uint16_t> {
    ReleaseModuleBlocks(*header);
    files_.CloseFile(handle);
    return std::nullopt;
  };

  auto temp = files_.AllocBlock(128);
  if (!temp) return fail();
  mem.Fill(*temp, 0, 0, 128 * 16u);
  if (!files_.ReadFile(handle, *temp, 0, kFirstRead)) {
    files_.FreeBlock(*temp);
    return fail();
  }
  std::array<uint8_t, kFirstRead> first;
  mem.CopyOut(*temp, 0, first.data(), first.size());
  const uint8_t* t = first.data();
  // The 31-sample, 4-voice layout goes by any of its tags.
  bool tagged = false;
  for (const char* tag : {"M.K.", "M!K!", "FLT4", "4CHN"})
    tagged = tagged || std::memcmp(t + kTagOffset, tag, 4) == 0;
  const Layout& layout = tagged ? kLayout31 : kLayout15;
  if (!tagged) files_.SeekFile(handle, 0, 600);  // the older layout's patterns begin here

  const platform::RamRecordView h = ModuleRecord(*header);
  h.Set<ModuleHeader::SampleCount>(layout.samples);
  h.Set<ModuleHeader::SongLength>(t[layout.song_length]);
  mem.CopyIn(*header, ModuleHeader::kOrderList, t + layout.song_length + 2, 128);
  // Every entry counts, also those beyond the song length; 64 and more name no pattern.
  int highest = -1;
  for (int i = 0; i < 128; ++i)
    if (t[layout.song_length + 2 + i] <= 63)
      highest = std::max<int>(highest, t[layout.song_length + 2 + i]);
  auto patterns = static_cast<uint8_t>(highest < 0 ? 1 : highest + 1);
  h.Set<ModuleHeader::PatternCount>(patterns);

  uint32_t file_lengths[31] = {};
  for (int i = 0; i < layout.samples; ++i) {
    SampleEntry e =
        ConvertSampleHeader(t + 20 + 30 * i, layout.word_loops, cut_at_loop_end, &file_lengths[i]);
    SampleEntryRecord::Layout::Write(h.Sub(ModuleHeader::SampleAt(i + 1)), e);
  }
  files_.FreeBlock(*temp);

  if (!ReadPatterns(*header, handle, patterns)) return fail();
  if (!ReadSamples(*header, handle, file_lengths)) return fail();
  if (!files_.CloseFile(handle)) {
    ReleaseModuleBlocks(*header);
    return std::nullopt;
  }
  return *header;
}

bool Player::ReadPatterns(uint16_t module, uint16_t handle, uint8_t patterns) {
  auto& mem = p_.mem();
  auto block = files_.AllocBlock(static_cast<uint16_t>(64 * patterns));
  if (!block) return false;
  const platform::RamRecordView h = ModuleRecord(module);
  h.Set<ModuleHeader::PatternBlock>(*block);
  auto temp = files_.AllocBlock(64);
  if (!temp) return false;
  std::array<uint8_t, kPatternBytes> in;
  for (int p = 0; p < patterns; ++p) {
    auto seg = static_cast<uint16_t>(*block + 64 * p);
    h.Put<uint16_t>(ModuleHeader::PatternSeg(p), seg);
    mem.Fill(*temp, 0, 0, kPatternBytes);
    // A short read leaves zeros; a pattern the file does not hold at all is 64 rows of
    // empty cells, whose records are zeros too.
    if (files_.ReadFile(handle, *temp, 0, kPatternBytes).value_or(0) == 0) {
      mem.Fill(seg, 0, 0, kPatternBytes);
      continue;
    }
    mem.CopyOut(*temp, 0, in.data(), in.size());
    const platform::RamRecordView out(mem, seg, 0, kPatternBytes);
    for (int c = 0; c < 256; ++c) {
      const uint8_t* b = in.data() + 4 * c;
      uint16_t period = static_cast<uint16_t>((b[0] & 0x0F) << 8 | b[1]);
      auto sample = static_cast<uint8_t>((b[0] & 0xF0) | (b[2] >> 4));
      auto effect = static_cast<uint8_t>(b[2] & 0x0F);
      uint8_t param = b[3];
      if (static_cast<Effect>(effect) == Effect::kSetVolume && param > 64) param = 64;
      // The row reader tells three kinds of cell by the period alone: 0 starts nothing, 1
      // names a sample without a note, anything else is a note.
      if (period == 0 && sample != 0) period = 1;
      PatternCellRecord::Layout::Write(
          out.Sub(static_cast<uint16_t>(c * PatternCellRecord::kBytes)),
          PatternCell{static_cast<uint16_t>(period | effect << 12), param, sample});
    }
  }
  files_.FreeBlock(*temp);
  return true;
}

bool Player::ReadSamples(uint16_t module, uint16_t handle, const uint32_t* file_lengths) {
  auto& mem = p_.mem();
  const platform::RamRecordView h = ModuleRecord(module);
  uint8_t count = sample_count(module);
  for (int i = 1; i <= count; ++i) {
    const platform::RamRecordView entry = h.Sub(ModuleHeader::SampleAt(i));
    uint16_t length = entry.Get<SampleEntryRecord::Length>();
    if (length != 0) {
      auto block = files_.AllocBlock(static_cast<uint16_t>(length / 16 + 1));
      if (!block) return false;
      entry.Set<SampleEntryRecord::Data>(*block);
      mem.Fill(*block, 0, 0, length);
      files_.ReadFile(handle, *block, 0, length);
    }
    // Data the block does not keep is passed over, so the next sample is read from its place.
    if (file_lengths[i - 1] > length)
      files_.SeekFile(handle, 1, static_cast<int32_t>(file_lengths[i - 1] - length));
  }
  return true;
}

void Player::ReleaseModuleBlocks(uint16_t module) {
  const platform::RamRecordView h = ModuleRecord(module);
  uint8_t count = sample_count(module);
  for (int i = 1; i <= count && i <= 31; ++i) {
    uint16_t seg = h.Sub(ModuleHeader::SampleAt(i)).Get<SampleEntryRecord::Data>();
    if (seg) files_.FreeBlock(seg);
  }
  if (uint16_t pb = h.Get<ModuleHeader::PatternBlock>()) files_.FreeBlock(pb);
  files_.FreeBlock(module);
}

bool Player::FreeModule(uint16_t module) {
  if (playback_active.get()) return false;
  const platform::RamRecordView h = ModuleRecord(module);
  uint8_t count = sample_count(module);
  for (int i = 1; i <= count && i <= 31; ++i) {
    uint16_t seg = h.Sub(ModuleHeader::SampleAt(i)).Get<SampleEntryRecord::Data>();
    if (seg && !files_.FreeBlock(seg)) return false;
  }
  if (!files_.FreeBlock(h.Get<ModuleHeader::PatternBlock>())) return false;
  return files_.FreeBlock(module);
}

}  // namespace quavel::player
