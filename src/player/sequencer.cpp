// The row sequencer: the player's tick clock, the walk through the order list and the
// reading of one row of four cells into the voices, with the effects that act once a row.
#include <algorithm>
#include <cstring>

#include "player/player.h"
#include "player/tables.h"

namespace quavel::player {

void Player::PlayerTick() {
  Sequencer& s = *seq_;
  tick_countdown = samples_per_tick.get();
  if (--s.ticks_left != 0) {
    for (int i = 0; i < 4; ++i) ApplyTickEffect(voices_[i]);
    return;
  }
  if (s.delay_count != 0) {
    // A held row reads nothing; only its fine slides act again.
    --s.delay_count;
    for (int i = 0; i < 4; ++i) FineSlide(voices_[i]);
  } else {
    if (s.next_row >= 64) AdvanceOrder();
    ReadRow();
  }
  for (int i = 0; i < 4; ++i) voices_[i].volume_row = voices_[i].volume;
  s.ticks_left = s.speed;
  for (int i = 0; i < 4; ++i) ApplyTickEffect(voices_[i]);
}

void Player::EndSong() {
  Sequencer& s = *seq_;
  s.song_running = 0;
  std::memset(enabled_, 0, 4);
  // The sequencer goes on silently from the first order position. It starts there once,
  // without testing the song length again, so a song with no positions cannot make the
  // interrupt go round for ever.
  s.current_order = 0;
  s.pattern = *Host(s.module, ModuleHeader::kOrderList);
  s.next_row = 0;
  s.pending_break = 0;
  s.next_order = 1;
}

void Player::AdvanceOrder() {
  Sequencer& s = *seq_;
  uint8_t song_length = *Host(s.module, ModuleHeader::kSongLength);
  // A position at or past the song's length ends the song, and so does a jump to a position
  // the order list does not have. Tested before the step rather than after it, so that a
  // jump to position 127 cannot wrap to position 0 and play on past the song's end.
  if (s.next_order >= 128 || s.next_order >= song_length) {
    EndSong();
    return;
  }
  s.current_order = s.next_order;
  s.pattern = *Host(s.module, static_cast<uint16_t>(ModuleHeader::kOrderList + s.next_order));
  uint8_t row = static_cast<uint8_t>((s.pending_break >> 4) * 10 + (s.pending_break & 0x0F));
  s.next_row = row < 64 ? row : 0;  // a break past the last row starts the pattern at row 0
  s.pending_break = 0;
  s.next_order = static_cast<uint8_t>((s.next_order + 1) & 0x7F);
}

void Player::ReadRow() {
  Sequencer& s = *seq_;
  uint8_t row = s.next_row;
  s.next_row = static_cast<uint8_t>(row + 1);
  s.ticks_left = s.speed;
  PatternCell cells[4] = {};
  // A pattern number the module does not hold plays as 64 rows of empty cells.
  if (s.pattern < pattern_count(s.module)) {
    uint16_t seg = p_.mem().Read16(
        s.module, static_cast<uint16_t>(ModuleHeader::kPatternSegs + 2 * s.pattern));
    std::memcpy(cells, Host(seg, static_cast<uint16_t>(16 * row)), sizeof cells);
  }
  for (int i = 0; i < 4; ++i) DecodeCell(voices_[i], cells[i], row);
}

void Player::DecodeCell(Voice& v, PatternCell cell, uint8_t row) {
  Sequencer& s = *seq_;
  uint16_t period = cell.period();
  uint8_t sample = cell.sample;
  uint8_t effect = cell.effect();
  uint8_t x = cell.parameter;
  bool porta = effect == 3 || effect == 5;
  // A sample number the module does not have is no sample number; a cell that named only
  // such a sample starts nothing at all.
  if (sample > sample_count(s.module)) {
    sample = 0;
    if (period == 1) period = 0;
  }

  if (period != 0) {
    bool start = true;
    if (sample == 0) {
      if (v.last_sampled_effect == 9) {
        v.offset = v.sample_offset;
        start = false;
      }
    } else if (!porta) {
      v.sample = sample;
      v.volume = s.samples[sample - 1].volume;
    }
    if (period != 1) StartNote(v, period, sample, effect, x, start);
  }

  v.tick_effect = effect;
  v.tick_param = x;
  if (sample != 0) v.last_sampled_effect = effect;
  switch (effect) {
    case 0x0:
      if (x != 0) {
        uint16_t base = v.period;
        int n = 35;
        for (int i = 0; i < 36; ++i) {
          if (period_table_[i] <= base) {
            n = i;
            break;
          }
        }
        v.arp_period[0] = base;
        v.arp_period[1] = period_table_[std::min(n + (x >> 4), 35)];
        v.arp_period[2] = period_table_[std::min(n + (x & 0x0F), 35)];
      }
      break;
    case 0x3:
      if (x != 0) v.porta_speed = x;
      break;
    case 0x4:
    case 0x7: {
      uint8_t& cmd = effect == 4 ? v.vibrato_cmd : v.tremolo_cmd;
      if (x & 0x0F) cmd = static_cast<uint8_t>((cmd & 0xF0) | (x & 0x0F));
      if (x & 0xF0) cmd = static_cast<uint8_t>((cmd & 0x0F) | (x & 0xF0));
      break;
    }
    case 0x8:
      s.sync_value = x;
      break;
    case 0xB:
      s.next_order = x;
      s.next_row = 64;
      break;
    case 0xC:
      v.volume = std::min<uint8_t>(x, 64);
      break;
    case 0xD:
      s.pending_break = x;
      s.next_row = 64;
      break;
    case 0xE:
      ExtendedEffect(v, x, row);
      break;
    case 0xF:
      if (x >= 1 && x <= 31) {
        s.speed = x;
      } else if (x >= 32) {
        auto spt = static_cast<uint16_t>(base_samples_per_tick.get() * 125u / x);
        samples_per_tick = spt;
        tick_countdown = spt;
      }
      break;
    default:
      break;
  }
}

void Player::StartNote(Voice& v, uint16_t period, uint8_t sample, uint8_t effect, uint8_t x,
                       bool start) {
  const Sequencer& s = *seq_;
  bool porta = effect == 3 || effect == 5;
  // A voice that has never had a sample has nothing to start, and stays silent.
  if (start && !porta && v.sample != 0) {
    const SampleEntry& e = s.samples[v.sample - 1];
    v.data = e.data;
    v.end = e.play_end;
    v.loop_start = e.loop_start;
    v.loop_end = e.loop_end;
    v.offset = 0;
  }
  if (effect == 9) {
    v.sample_offset = static_cast<uint16_t>(x << 8);
    v.offset = v.sample_offset;
  }
  // A note of the finetune-0 row is played in the tuning of its sample; any other period is
  // taken as it stands.
  uint8_t tuned = sample != 0 ? sample : v.sample;
  int n = NoteIndex(period);
  if (n >= 0 && tuned != 0) period = period_table_[s.samples[tuned - 1].finetune * 36 + n];
  if (porta)
    v.porta_target = period;
  else
    v.period = period;
  if (v.period >= kMinPeriod && v.period <= kMaxPeriod) {
    SetVoiceStep(v, v.period);
    v.fraction = 0;
    v.vibrato_pos = 0;
    v.tremolo_pos = 0;
  }
}

void Player::FineSlide(Voice& v) {
  if (v.tick_effect != 0xE) return;
  uint8_t y = v.tick_param & 0x0F;
  switch (v.tick_param >> 4) {
    case 0x1: {
      auto p = static_cast<int16_t>(v.period - y);
      v.period = static_cast<uint16_t>(p < kSlideMin ? kSlideMin : p);
      break;
    }
    case 0x2:
      v.period = std::min<uint16_t>(static_cast<uint16_t>(v.period + y), kSlideMax);
      break;
    case 0xA:
      v.volume = static_cast<uint8_t>(std::min(v.volume + y, 64));
      break;
    case 0xB:
      v.volume = static_cast<uint8_t>(std::max(v.volume - y, 0));
      break;
    default:
      break;
  }
}

void Player::ExtendedEffect(Voice& v, uint8_t param, uint8_t row) {
  Sequencer& s = *seq_;
  uint8_t y = param & 0x0F;
  switch (param >> 4) {
    case 0x1:
    case 0x2:
    case 0xA:
    case 0xB:
      FineSlide(v);
      break;
    case 0x5: {
      int n = NoteIndex(v.period);
      if (n >= 0) {
        v.period = period_table_[y * 36 + n];
        SetVoiceStep(v, v.period);
      }
      break;
    }
    case 0x6:
      if (y == 0) {
        s.loop_start_row = row;
      } else {
        --s.loop_count;
        if (s.loop_count < 0) {
          s.loop_count = static_cast<int8_t>(y);
          s.next_row = s.loop_start_row;
        } else if (s.loop_count > 0) {
          s.next_row = s.loop_start_row;
        } else {
          s.loop_start_row = 0;
        }
      }
      break;
    case 0x9:
      if (y != 0) {
        v.retrig_interval = y;
        v.retrig_countdown = y;
        v.tick_effect = kTickRetrigger;
      } else {
        v.tick_effect = kTickNone;
      }
      break;
    case 0xC:
      v.cut_countdown = y;
      v.tick_effect = kTickNoteCut;
      break;
    case 0xE:
      s.delay_count = y;
      break;
    default:
      break;
  }
}

}  // namespace quavel::player
