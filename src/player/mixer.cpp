// The mixer: one output sample from the four voices, each a sample byte scaled through the
// VolumeTable, in the order 1, 4, 2, 3. It runs once per output sample inside the sample
// interrupt, so it is straight-line code without multiplication or division; everything
// that needs arithmetic (steps, volumes) was done by the tick.
#include <algorithm>

#include "player/player.h"
#include "player/tables.h"

namespace quavel::player {

namespace {

constexpr uint8_t kSilence = 128;

// One voice's part of one output sample, read from and written back to its record.
inline uint8_t MixVoice(Voice& v, uint8_t enabled, const uint8_t* ram, const uint8_t* table) {
  if (!enabled) return kSilence;
  if (v.offset >= v.end) {
    if (v.loop_end == 0) return kSilence;  // ended without a loop: stay put, silent
    // The wrap drops the surplus of the last advance; the fraction carries on.
    v.end = v.loop_end;
    v.offset = v.loop_start;
  }
  uint8_t b = ram[(static_cast<uint32_t>(v.data) << 4) + v.offset];
  uint32_t pos = (static_cast<uint32_t>(v.offset) << 8 | v.fraction) + v.step;
  v.fraction = static_cast<uint8_t>(pos);
  v.offset = static_cast<uint16_t>(pos >> 8);
  return table[v.volume_row << 8 | b];
}

// A voice held in host registers for a run of samples between two ticks. Nothing but the
// mixer touches a voice in such a run, so the record is loaded before it and written back
// after it: between runs and at every tick the record in emulated memory is the truth.
struct Lane {
  const uint8_t* data;
  const uint8_t* row;
  uint32_t pos;  // 16.8 fixed point, in 24 bits
  uint32_t step;
  uint32_t end;
  uint32_t loop_start;
  uint32_t loop_end;
  bool on;

  void Load(const Voice& v, uint8_t enabled, const uint8_t* ram, const uint8_t* table) {
    data = ram + (static_cast<uint32_t>(v.data) << 4);
    row = table + (v.volume_row << 8);
    pos = static_cast<uint32_t>(v.offset) << 8 | v.fraction;
    step = v.step;
    end = v.end;
    loop_start = v.loop_start;
    loop_end = v.loop_end;
    on = enabled != 0;
  }
  void Store(Voice& v) const {
    if (!on) return;
    v.fraction = static_cast<uint8_t>(pos);
    v.offset = static_cast<uint16_t>(pos >> 8);
    v.end = static_cast<uint16_t>(end);
  }
  inline uint32_t Next() {
    if (!on) return kSilence;
    uint32_t off = pos >> 8;
    if (off >= end) {
      if (loop_end == 0) return kSilence;
      end = loop_end;
      pos = loop_start << 8 | (pos & 0xFF);
      off = loop_start;
    }
    uint32_t value = row[data[off]];
    pos = (pos + step) & 0xFFFFFF;
    return value;
  }
};

}  // namespace

void Player::BuildVolumeTable() {
  for (int v = 0; v <= 64; ++v) {
    for (int b = 0; b < 256; ++b) {
      int s = static_cast<int8_t>(b);
      int scaled = s * v;
      // floor towards minus infinity, also for negative samples
      int q = scaled >= 0 ? scaled / 64 : -((-scaled + 63) / 64);
      volume_table_[v * 256 + b] = static_cast<uint8_t>(128 + q);
    }
  }
}

void Player::SetVoiceStep(Voice& v, uint16_t period) {
  if (period < kMinPeriod || period > kMaxPeriod) return;
  v.step = static_cast<uint16_t>(static_cast<uint32_t>(rate_constant.get()) * 256u / period);
}

uint16_t Player::MixMono() {
  const uint8_t* ram = p_.mem().Ram();
  uint16_t sum = MixVoice(voices_[0], enabled_[0], ram, volume_table_);
  sum = static_cast<uint16_t>(sum + MixVoice(voices_[3], enabled_[3], ram, volume_table_));
  sum = static_cast<uint16_t>(sum + MixVoice(voices_[1], enabled_[1], ram, volume_table_));
  sum = static_cast<uint16_t>(sum + MixVoice(voices_[2], enabled_[2], ram, volume_table_));
  return sum;
}

StereoSums Player::MixStereo() {
  const uint8_t* ram = p_.mem().Ram();
  StereoSums s;
  s.a = MixVoice(voices_[0], enabled_[0], ram, volume_table_);
  s.a = static_cast<uint16_t>(s.a + MixVoice(voices_[3], enabled_[3], ram, volume_table_));
  s.b = MixVoice(voices_[1], enabled_[1], ram, volume_table_);
  s.b = static_cast<uint16_t>(s.b + MixVoice(voices_[2], enabled_[2], ram, volume_table_));
  return s;
}

template <bool kStereo, class Out>
void Player::MixBlock(Out* out, uint32_t n) {
  const uint8_t* ram = p_.mem().Ram();
  while (n > 0) {
    // TickCountdown counts down once per sample; from 0 it wraps to 65535 as a 16-bit word.
    uint32_t countdown = tick_countdown.get();
    uint32_t until_tick = countdown ? countdown : 0x10000;
    uint32_t run = std::min(n, until_tick);
    Lane l1, l2, l3, l4;
    l1.Load(voices_[0], enabled_[0], ram, volume_table_);
    l2.Load(voices_[1], enabled_[1], ram, volume_table_);
    l3.Load(voices_[2], enabled_[2], ram, volume_table_);
    l4.Load(voices_[3], enabled_[3], ram, volume_table_);
    for (uint32_t i = 0; i < run; ++i) {
      if constexpr (kStereo) {
        uint32_t a = l1.Next();
        a += l4.Next();
        uint32_t b = l2.Next();
        b += l3.Next();
        out[i] = StereoSums{static_cast<uint16_t>(a), static_cast<uint16_t>(b)};
      } else {
        uint32_t m = l1.Next();
        m += l4.Next();
        m += l2.Next();
        m += l3.Next();
        out[i] = static_cast<uint16_t>(m);
      }
    }
    l1.Store(voices_[0]);
    l2.Store(voices_[1]);
    l3.Store(voices_[2]);
    l4.Store(voices_[3]);
    out += run;
    n -= run;
    tick_countdown = static_cast<uint16_t>(until_tick - run);
    if (run == until_tick) PlayerTick();
  }
}

void Player::MixBlockMono(uint16_t* out, uint32_t n) {
  MixBlock<false>(out, n);
}
void Player::MixBlockStereo(StereoSums* out, uint32_t n) {
  MixBlock<true>(out, n);
}

}  // namespace quavel::player
