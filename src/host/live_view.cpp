/*
 * Takes a snapshot of a playing module from the player's records in emulated memory and lays it
 * out as terminal lines. ReadLiveState fills the position, the voices with their meter levels and,
 * if asked, the 64 pattern rows; title, device, times, song length and pause state stay at their
 * defaults there. DrawLiveView works from the snapshot alone and touches no machine. Its lines
 * pass through Fit, which makes each one exactly as wide as the screen.
 */
#include "host/live_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/memory.h"
#include "platform/record.h"

namespace quavel::host {

namespace {

// The Amiga's periods of finetune 0 from C-1 to B-3, three octaves of twelve.
constexpr uint16_t kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                   428, 404, 381, 360, 340, 320, 302, 285, 269, 254, 240, 226,
                                   214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                        "F#", "G-", "G#", "A-", "A#", "B-"};

// Rounds down, so a second shows only once it is complete: 59.9 gives 0:59 and 125.7 gives 2:05.
std::string Clock(double seconds) {
  const long s = std::lround(std::floor(seconds));
  char buf[24];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

// Cuts or pads a line to `width` columns (the text is ASCII but for the names, whose UTF-8
// bytes after the first of a character take no column).
std::string Fit(std::string line, int width) {
  int cols = 0;
  size_t i = 0;
  for (; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
    // Tested after the continuation bytes are passed over, so the cut falls on the first byte of a
    // character and the last one kept stays whole.
    if (cols == width) break;
    ++cols;
  }
  line.resize(i);
  return line + std::string(static_cast<size_t>(std::max(0, width - cols)), ' ');
}

std::string CellText(const LiveCell& c) {
  char buf[16];
  if (c.sample)
    std::snprintf(buf, sizeof buf, "%s %02d %X%02X", NoteName(c.period).c_str(), c.sample, c.effect,
                  c.param);
  else
    std::snprintf(buf, sizeof buf, "%s .. %X%02X", NoteName(c.period).c_str(), c.effect, c.param);
  std::string s = buf;
  // Both formats end in three digits of effect and parameter, so a cell without an effect reads
  // "C-2 01 ..." instead of "C-2 01 000".
  if (c.effect == 0 && c.param == 0) s.replace(s.size() - 3, 3, "...");
  return s;
}

// The loudest sample byte among those the voice read in the last 1/25 s, scaled by its
// volume: what a tracker's meter shows, without the voice's own output to look at.
double VoiceLevel(platform::Memory& mem, const player::Voice& v, uint16_t mix_rate) {
  if (v.data == 0 || v.volume_row == 0) return 0;
  if (v.offset >= v.end && v.loop_end == 0) return 0;  // ended, and silent where it stopped
  // The step counts 1/256ths of a sample byte per output sample. At a step of 128 and 22050 Hz,
  // 1/25 s is 882 output samples and so 441 bytes.
  uint32_t window = static_cast<uint32_t>(v.step) * (mix_rate / 25u) / 256u;
  window = std::clamp<uint32_t>(window, 1, 4096);
  // The offset can stand past the end of the sample, so the window is measured back from whichever
  // comes first, and it stops at the sample's first byte.
  const uint32_t last = std::min<uint32_t>(v.offset, v.end);
  const uint32_t first = last > window ? last - window : 0;
  // Straight from RAM as the mixer reads it (a read through the video window would move
  // the VGA's latches; a sample never lies there).
  const uint8_t* ram = mem.Ram();
  // A real-mode segment counts 16-byte paragraphs: 0x2000 becomes linear address 0x20000.
  const uint32_t base = static_cast<uint32_t>(v.data) << 4;
  int peak = 0;
  for (uint32_t off = first; off < last; ++off)
    peak = std::max(peak, std::abs(static_cast<int>(static_cast<int8_t>(
                              ram[(base + off) & (platform::Memory::kSize - 1)]))));
  // 128 is the largest magnitude of a signed byte and 64 the full volume: a peak of 64 at volume
  // 32 gives 0.5 * 0.5 = 0.25.
  return std::min(1.0, peak / 128.0 * v.volume_row / 64.0);
}

}  // namespace

// Distance is taken between logarithms because pitch follows the ratio of periods: 832 lies
// halfway between 856 and 808 by subtraction, but by ratio it is nearer 856 and reads C-1. Periods
// beyond the table take the note at its nearer end.
std::string NoteName(uint16_t period) {
  if (period == 0) return "---";
  int best = 0;
  for (int i = 1; i < 36; ++i)
    if (std::abs(std::log(static_cast<double>(period) / kPeriods[i])) <
        std::abs(std::log(static_cast<double>(period) / kPeriods[best])))
      best = i;
  // The index splits into note and octave: 428 is entry 12, so note 0 of the second octave, "C-2".
  return std::string(kNoteNames[best % 12]) + static_cast<char>('1' + best / 12);
}

LiveState ReadLiveState(platform::Machine& m, player::Player& player,
                        const std::vector<std::string>& names, bool show_rows) {
  LiveState s;
  const player::Sequencer seq = player.sequencer();
  s.order = seq.current_order;
  s.pattern = seq.pattern;
  // The sequencer holds the row it will play next, so the one sounding is one less: 1 gives row 0
  // and 64 gives row 63. At 0 there is no earlier row in the pattern, and row 0 is shown.
  s.row = seq.next_row == 0 ? 0 : std::min(63, seq.next_row - 1);
  s.ended = seq.song_running == 0;
  const uint8_t mask = player.VoiceMask();
  for (int n = 1; n <= 4; ++n) {
    const player::Voice v = player.voice(n);
    LiveVoice& out = s.voices[n - 1];
    out.sample = v.sample;
    // Sample numbers start at 1 and the names at index 0; a number without a name leaves the name
    // empty instead of reading past the list.
    if (v.sample >= 1 && static_cast<size_t>(v.sample) <= names.size())
      out.sample_name = names[v.sample - 1];
    out.period = v.period;
    out.volume = v.volume_row;
    // Bit n - 1 belongs to voice n, and a set bit means muted: a mask of 4 mutes voice 3.
    out.muted = (mask >> (n - 1) & 1) != 0;
    out.level = player.voice_enabled(n) ? VoiceLevel(m.mem(), v, player.mix_rate.get()) : 0;
  }
  // With no module or a pattern number past its count, the rows stay empty and DrawLiveView leaves
  // the grid out.
  if (show_rows && seq.module != 0 && seq.pattern < player.pattern_count(seq.module)) {
    const uint16_t seg = m.mem().Read16(seq.module, player::ModuleHeader::PatternSeg(seq.pattern));
    s.rows.resize(64);
    for (int r = 0; r < 64; ++r)
      for (int v = 0; v < 4; ++v) {
        const platform::RamRecordView at(
            m.mem(), seg,
            static_cast<uint16_t>(r * player::PatternCellRecord::kRowBytes +
                                  v * player::PatternCellRecord::kBytes),
            player::PatternCellRecord::kBytes);
        const player::PatternCell cell = player::PatternCellRecord::Layout::Read(at);
        s.rows[r][v] = {cell.period(), cell.sample, cell.effect(), cell.parameter};
      }
  }
  return s;
}

std::vector<std::string> DrawLiveView(const LiveState& s, int width, int height) {
  std::vector<std::string> lines;
  auto add = [&lines](std::string l) { lines.push_back(std::move(l)); };
  char buf[256];
  add("quavel-play  " + (s.title.empty() ? std::string("(untitled)") : s.title));
  std::snprintf(buf, sizeof buf, "position %3d/%-3d  pattern %2d  row %2d   %s / %s   %s%s",
                s.order, s.song_length, s.pattern, s.row, Clock(s.seconds).c_str(),
                s.length ? Clock(*s.length).c_str() : "?:??", s.device.c_str(),
                s.paused  ? "   [paused]"
                : s.ended ? "   [end]"
                          : "");
  add(buf);
  add("");
  add(" voice  sample                     note  vol  level");
  // The columns before the bar and its two end marks take 46, so at 80 columns the meter gets 30
  // and the line ends at 76.
  const int meter = std::clamp(width - 50, 4, 32);
  for (int n = 0; n < 4; ++n) {
    const LiveVoice& v = s.voices[n];
    std::string sample = v.sample ? (std::to_string(v.sample) + " " + v.sample_name) : "";
    // Lines up one-digit numbers with two-digit ones; the size test comes first because the string
    // may be empty.
    if (sample.size() < 2 || sample[1] == ' ') sample = " " + sample;
    std::string bar;
    if (v.muted) {
      bar = "(muted)";
    } else {
      // Relies on a level within 0..1, as VoiceLevel returns it; above 1 the count of spaces after
      // the bar would go negative.
      const int filled = static_cast<int>(std::lround(v.level * meter));
      bar = "|" + std::string(filled, '#') + std::string(meter - filled, ' ') + "|";
    }
    std::snprintf(buf, sizeof buf, "   %d   %s  %s  %3d  %s", n + 1,
                  Fit(sample.substr(0, 80), 25).c_str(), NoteName(v.period).c_str(), v.volume,
                  bar.c_str());
    add(buf);
  }
  add("");
  add("space pause   left/right position   1-4 mute   q quit");
  std::vector<std::string> out;
  for (auto& l : lines) {
    if (static_cast<int>(out.size()) == height) break;
    out.push_back(Fit(l, width));
  }
  // Needs room for the blank line and at least two rows; with the ten lines above, the grid
  // appears from a height of 13.
  if (!s.rows.empty() && static_cast<int>(out.size()) + 2 < height) {
    out.push_back(Fit("", width));
    const int room = height - static_cast<int>(out.size());
    // The row being played stays in the middle; the rows around it scroll past.
    for (int i = 0; i < room; ++i) {
      // With 13 lines of room, i = 6 is the current row, so row 10 shows rows 4 to 16. Near either
      // end of the pattern, blank lines keep it in place.
      const int r = s.row - room / 2 + i;
      if (r < 0 || r > 63) {
        out.push_back(Fit("", width));
        continue;
      }
      std::string line = (r < 10 ? " " : "") + std::to_string(r) + " ";
      for (const LiveCell& c : s.rows[r]) line += "| " + CellText(c) + " ";
      line = Fit(line, width);
      // Added after Fit, which would count the escape characters as columns and might cut off the
      // closing sequence, leaving the terminal in reverse video.
      if (r == s.row) line = "\x1b[7m" + line + "\x1b[0m";
      out.push_back(line);
    }
  }
  while (static_cast<int>(out.size()) < height) out.push_back(Fit("", width));
  return out;
}

}  // namespace quavel::host
