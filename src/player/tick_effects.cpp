// The tick effects: what the last row left in a voice, carried out on every tick (the row
// tick included). Every effect ends by setting the step from the period then in force, so
// an arpeggio or vibrato offset lasts exactly one tick.
#include <algorithm>

#include "player/player.h"
#include "player/tables.h"

namespace quavel::player {

void Player::ApplyTickEffect(Voice& v) {
  uint8_t x = v.tick_param;
  switch (v.tick_effect) {
    case TickCode(Effect::kArpeggio):
      Arpeggio(v, x);
      break;
    case TickCode(Effect::kPortamentoUp):
      PortamentoUp(v, x);
      break;
    case TickCode(Effect::kPortamentoDown):
      PortamentoDown(v, x);
      break;
    case TickCode(Effect::kTonePortamento):
      TonePortamento(v);
      break;
    case TickCode(Effect::kVibrato):
      Vibrato(v);
      break;
    case TickCode(Effect::kTonePortamentoVolumeSlide):
      TonePortamentoVolumeSlide(v, x);
      break;
    case TickCode(Effect::kVibratoVolumeSlide):
      VibratoVolumeSlide(v, x);
      break;
    case TickCode(Effect::kTremolo):
      Tremolo(v);
      break;
    case TickCode(Effect::kVolumeSlide):
      VolumeSlide(v, x);
      break;
    case kTickRetrigger:
      Retrigger(v);
      break;
    case kTickNoteCut:
      NoteCut(v);
      break;
    default:  // the row effects and kTickNone: the note as it stands
      SetVoiceStep(v, v.period);
      break;
  }
}

// 0xy: the row's note, then x semitones up, then y up, one a tick, round and round; the
// count goes on from row to row. 000 is no effect.
void Player::Arpeggio(Voice& v, uint8_t x) {
  if (x == 0) {
    SetVoiceStep(v, v.period);
    return;
  }
  uint16_t p = v.arp_period[v.arp_counter <= 2 ? v.arp_counter : 0];
  v.arp_counter = static_cast<uint8_t>(v.arp_counter >= 2 ? 0 : v.arp_counter + 1);
  SetVoiceStep(v, p);
}

// 1xx: the period xx lower every tick, the row tick too; it stops at B-3, and a period
// above C-1 comes down to C-1 at once.
void Player::PortamentoUp(Voice& v, uint8_t x) {
  auto p = static_cast<int16_t>(v.period - x);
  if (p < static_cast<int16_t>(kSlideMin)) p = kSlideMin;
  if (p > static_cast<int16_t>(kSlideMax)) p = kSlideMax;
  v.period = static_cast<uint16_t>(p);
  SetVoiceStep(v, v.period);
}

// 2xx: the period xx higher every tick, the row tick too; it stops at C-1 (and a period
// below B-3 comes up to B-3).
void Player::PortamentoDown(Voice& v, uint8_t x) {
  auto p = static_cast<int16_t>(v.period + x);
  if (p > static_cast<int16_t>(kSlideMax)) p = kSlideMax;
  if (p < static_cast<int16_t>(kSlideMin)) p = kSlideMin;
  v.period = static_cast<uint16_t>(p);
  SetVoiceStep(v, v.period);
}

// 3xx: the period moves by the portamento speed towards the target note and stops on it. A
// target outside the table's periods (0 before any note was given to slide to) leaves the
// period alone.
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

// 4xy: the pitch swings round the period along the sine table, a whole cycle in 64 / x
// ticks and up to 255 * y / 128 periods either way; the period itself stays.
void Player::Vibrato(Voice& v) {
  unsigned delta = vibrato_table_[(v.vibrato_pos >> 2) & 31] * (v.vibrato_cmd & 0x0F) / 128u;
  auto p = static_cast<uint16_t>(v.vibrato_pos >= 128 ? v.period - delta : v.period + delta);
  v.vibrato_pos = static_cast<uint8_t>(v.vibrato_pos + 4 * (v.vibrato_cmd >> 4));
  SetVoiceStep(v, p);
}

// 5xy: Axy's volume slide, then 3xx's portamento at the speed the last 3xx gave.
void Player::TonePortamentoVolumeSlide(Voice& v, uint8_t x) {
  SlideVolume(v, x);
  TonePortamento(v);
}

// 6xy: Axy's volume slide, then 4xy's vibrato with the last speed and depth.
void Player::VibratoVolumeSlide(Voice& v, uint8_t x) {
  SlideVolume(v, x);
  Vibrato(v);
}

// 7xy: the mixed volume swings round the voice's volume like 4xy's pitch, up to
// 255 * y / 64 steps either way, within 0..64; the voice's volume itself stays.
void Player::Tremolo(Voice& v) {
  unsigned delta = vibrato_table_[(v.tremolo_pos >> 2) & 31] * (v.tremolo_cmd & 0x0F) / 64u;
  int vol = v.tremolo_pos >= 128 ? v.volume - static_cast<int>(delta)
                                 : v.volume + static_cast<int>(delta);
  v.volume_row = static_cast<uint8_t>(std::clamp(vol, 0, 64));
  v.tremolo_pos = static_cast<uint8_t>(v.tremolo_pos + 4 * (v.tremolo_cmd >> 4));
  SetVoiceStep(v, v.period);
}

// Axy: the volume x up or y down every tick, the row tick too.
void Player::VolumeSlide(Voice& v, uint8_t x) {
  SlideVolume(v, x);
  SetVoiceStep(v, v.period);
}

// The volume step of Axy, 5xy and 6xy: x up if x is not 0 (y is then ignored), else y down,
// within 0..64.
void Player::SlideVolume(Voice& v, uint8_t x) {
  uint8_t up = x >> 4, down = x & 0x0F;
  if (up != 0)
    v.volume = static_cast<uint8_t>(std::min(v.volume + up, 64));
  else
    v.volume = static_cast<uint8_t>(std::max(v.volume - down, 0));
  v.volume_row = v.volume;
}

// E9y: the sample starts again every y ticks, the row tick counting as the first of them
// (E93 restarts on ticks 2 and 5 of a six-tick row). Only the byte offset goes back to 0:
// the fraction, the end and the loop stay, so a looped sample keeps looping.
void Player::Retrigger(Voice& v) {
  if (--v.retrig_countdown == 0) {
    v.retrig_countdown = v.retrig_interval;
    v.offset = 0;
  }
  SetVoiceStep(v, v.period);
}

// ECy: the volume goes to 0 on tick y (the row tick is tick 0); EC0 cuts at once.
void Player::NoteCut(Voice& v) {
  if (v.cut_countdown != 0) {
    --v.cut_countdown;
  } else {
    v.volume = 0;
    v.volume_row = 0;
  }
  SetVoiceStep(v, v.period);
}

}  // namespace quavel::player
