/*
 * Builds one JSON object as text by reading the machine's video, sound card, DMA and DOS state in
 * turn, then the player's records if there is a player. Append formats the numbers and fixed
 * pieces, while Quoted takes strings that come from elsewhere. Sections after the first bring
 * their own leading comma, so the order of the appends is also the syntax of the result.
 */
#include "web/inside.h"

#include <cstdio>

#include "platform/dma.h"
#include "platform/dos.h"
#include "platform/sound_card.h"
#include "platform/video.h"

namespace quavel::web {
namespace {

// A formatted piece holds at most 159 characters, and snprintf cuts a longer one silently, which
// would break the JSON. Count the widest values before adding a field to a call.
void Append(std::string& out, const char* fmt, auto... v) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, v...);
  out += buf;
}

// A JSON string of plain printable text (names, trace lines); anything else becomes '?'.
void Quoted(std::string& out, const std::string& s) {
  out += '"';
  // Replacing quotes and backslashes means no escapes are needed: A"B becomes A?B. Bytes from 80h
  // up are replaced whether char is signed (below 0x20) or unsigned (above 0x7e).
  for (char c : s) out += (c == '"' || c == '\\' || c < 0x20 || c > 0x7e) ? '?' : c;
  out += '"';
}

}  // namespace

std::string InsideJson(platform::Machine& m, const std::string& trace_line,
                       player::Player* player) {
  std::string j = "{\"line\":";
  Quoted(j, trace_line);
  // Now() counts picoseconds, so 1500000000000 is written as 1.500000 seconds.
  Append(j, ",\"retrace\":%llu,\"time\":%.6f", static_cast<unsigned long long>(m.retrace_count()),
         static_cast<double>(m.Now()) / 1e12);
  const platform::Vga& vga = m.vga();
  Append(j, ",\"mode\":%u,\"start\":%u,\"pan\":%u,\"dac\":\"", vga.mode(), vga.latched_start(),
         vga.attribute(0x13));
  // Two hex digits a byte with no separator, so 5 becomes 05 and byte i starts at character 2 * i.
  for (uint8_t b : vga.dac_bytes()) Append(j, "%02x", b);
  j += "\"";

  // The card's channels: the 8-bit one, and the 16-bit one on the SB16.
  platform::SoundCard& card = m.sound_card();
  Append(j,
         ",\"card\":{\"present\":%s,\"base\":%u,\"speaker\":%s,\"converting\":%s,"
         "\"highSpeed\":%s,\"timeConstant\":%u,\"rate16\":%u,\"blocks\":%llu,\"dma\":[",
         card.present() ? "true" : "false", card.base(), card.speaker_on() ? "true" : "false",
         card.converting() ? "true" : "false", card.high_speed() ? "true" : "false",
         card.time_constant(), card.rate16(), static_cast<unsigned long long>(card.blocks_ended()));
  const int channels[] = {platform::SoundCard::kDma8, platform::SoundCard::kDma16};
  for (int i = 0; i < 2; ++i) {
    const auto& c = m.dma().channel(channels[i]);
    Append(j,
           "%s{\"channel\":%d,\"page\":%u,\"address\":%u,\"count\":%u,\"baseAddress\":%u,"
           "\"baseCount\":%u,\"mode\":%u,\"masked\":%s}",
           i ? "," : "", channels[i], c.page, c.address, c.count, c.base_address, c.base_count,
           c.mode, c.masked ? "true" : "false");
  }
  j += "]}";

  j += ",\"blocks\":[";
  bool first = true;
  for (const auto& b : m.dos().Chain()) {
    // DOS marks the last block of its memory chain with type 'Z'.
    Append(j, "%s{\"seg\":%u,\"owner\":%u,\"size\":%u,\"last\":%s}", first ? "" : ",", b.seg,
           b.owner, b.size, b.type == 'Z' ? "true" : "false");
    first = false;
  }
  j += "],\"opened\":[";
  first = true;
  for (const auto& name : m.dos().opened_names()) {
    if (!first) j += ',';
    Quoted(j, name);
    first = false;
  }
  j += "]";

  // Without a player the voices and song keys are absent, and the object still closes properly.
  if (player) {
    j += ",\"voices\":[";
    for (int n = 1; n <= 4; ++n) {
      const player::Voice v = player->voice(n);
      // The note: the period's place in the finetune-0 row of the player's own table.
      int note = -1;
      // note stays -1 when the period equals no table entry, as it can during a pitch slide.
      for (int i = 0; i < 36; ++i)
        if (player->period_table(0, i) == v.period) note = i;
      Append(j,
             "%s{\"sample\":%u,\"period\":%u,\"note\":%d,\"volume\":%u,\"offset\":%u,"
             "\"fraction\":%u,\"end\":%u,\"loopStart\":%u,\"loopEnd\":%u,\"step\":%u,"
             "\"enabled\":%u}",
             n > 1 ? "," : "", v.sample, v.period, note, v.volume, v.offset, v.fraction, v.end,
             v.loop_start, v.loop_end, v.step, player->voice_enabled(n));
    }
    // The record's bytes as they are (IsSongRunning would be a synchronisation point).
    const player::Sequencer s = player->sequencer();
    // This piece also closes the voices array. next_row goes out uncapped here.
    Append(j, "],\"song\":{\"running\":%s,\"order\":%u,\"pattern\":%u,\"row\":%u}",
           s.song_running ? "true" : "false", s.current_order, s.pattern, s.next_row);
  }
  j += "}";
  return j;
}

}  // namespace quavel::web
