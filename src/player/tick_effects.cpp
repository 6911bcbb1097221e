// The tick effects: what the last row left in a voice, carried out on every tick (the row
// tick included). Every call ends by setting the step from the period then in force, so an
// arpeggio or vibrato offset lasts exactly one tick.
#include <algorithm>

#include "player/player.h"
#include "player/tables.h"

namespace quavel::player {

void Player::VolumeSlide(Voice& v, uint8_t x) {
  uint8_t up = x >> 4, down = x & 0x0F;
  if (up != 0)
    v.volume = static_cast<uint8_t>(std::min(v.volume + up, 64));
  else
    v.volume = static_cast<uint8_t>(std::max(v.volume - down, 0));
  v.volume_row = v.volume;
}

void Player::TonePortamento(Voice& v) {
  uint16_t target = v.porta_target;
  if (target < kMinPeriod || target > kMaxPeriod) {
    SetVoiceStep(v, v.period);
    return;
  }
  if (target > v.period) {
    v.period = static_cast<uint16_t>(v.period + v.porta_speed);
    if (v.period > target) v.period = target;
  } else if (target < v.period) {
    v.period = static_cast<uint16_t>(v.period - v.porta_speed);
    if (static_cast<int16_t>(v.period) < static_cast<int16_t>(target)) v.period = target;
  }
  SetVoiceStep(v, v.period);
}

void Player::Vibrato(Voice& v) {
  unsigned delta = vibrato_table_[(v.vibrato_pos >> 2) & 31] * (v.vibrato_cmd & 0x0F) / 128u;
  auto p = static_cast<uint16_t>(v.vibrato_pos >= 128 ? v.period - delta : v.period + delta);
  v.vibrato_pos = static_cast<uint8_t>(v.vibrato_pos + 4 * (v.vibrato_cmd >> 4));
  SetVoiceStep(v, p);
}

void Player::ApplyTickEffect(Voice& v) {
  uint8_t x = v.tick_param;
  switch (v.tick_effect) {
    case 0x0:
      if (x == 0) {
        SetVoiceStep(v, v.period);
      } else {
        uint16_t p = v.arp_period[v.arp_counter <= 2 ? v.arp_counter : 0];
        v.arp_counter = static_cast<uint8_t>(v.arp_counter >= 2 ? 0 : v.arp_counter + 1);
        SetVoiceStep(v, p);
      }
      break;
    case 0x1: {
      auto p = static_cast<int16_t>(v.period - x);
      if (p < static_cast<int16_t>(kSlideMin)) p = kSlideMin;
      if (p > static_cast<int16_t>(kSlideMax)) p = kSlideMax;
      v.period = static_cast<uint16_t>(p);
      SetVoiceStep(v, v.period);
      break;
    }
    case 0x2: {
      auto p = static_cast<int16_t>(v.period + x);
      if (p > static_cast<int16_t>(kSlideMax)) p = kSlideMax;
      if (p < static_cast<int16_t>(kSlideMin)) p = kSlideMin;
      v.period = static_cast<uint16_t>(p);
      SetVoiceStep(v, v.period);
      break;
    }
    case 0x3:
      TonePortamento(v);
      break;
    case 0x4:
      Vibrato(v);
      break;
    case 0x5:
      VolumeSlide(v, x);
      TonePortamento(v);
      break;
    case 0x6:
      VolumeSlide(v, x);
      Vibrato(v);
      break;
    case 0x7: {
      unsigned delta = vibrato_table_[(v.tremolo_pos >> 2) & 31] * (v.tremolo_cmd & 0x0F) / 64u;
      int vol = v.tremolo_pos >= 128 ? v.volume - static_cast<int>(delta)
                                     : v.volume + static_cast<int>(delta);
      v.volume_row = static_cast<uint8_t>(std::clamp(vol, 0, 64));
      v.tremolo_pos = static_cast<uint8_t>(v.tremolo_pos + 4 * (v.tremolo_cmd >> 4));
      SetVoiceStep(v, v.period);
      break;
    }
    case 0xA:
      VolumeSlide(v, x);
      SetVoiceStep(v, v.period);
      break;
    case kTickRetrigger:
      if (--v.retrig_countdown == 0) {
        v.retrig_countdown = v.retrig_interval;
        v.offset = 0;  // fraction, end and loop stay: a looped sample keeps looping
      }
      SetVoiceStep(v, v.period);
      break;
    case kTickNoteCut:
      if (v.cut_countdown != 0) {
        --v.cut_countdown;
      } else {
        v.volume = 0;
        v.volume_row = 0;
      }
      SetVoiceStep(v, v.period);
      break;
    default:
      SetVoiceStep(v, v.period);
      break;
  }
}

}  // namespace quavel::player
