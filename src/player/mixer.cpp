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
// A silent lane (disabled, or ended without a loop) reads VolumeTable row 0, which is 128
// for every byte, with step 0, so every lane runs the same straight-line code.
struct Lane {
  const uint8_t* data;
  const uint8_t* row;
  uint32_t pos;  // 16.8 fixed point, in 24 bits
  uint32_t step;
  uint32_t end;
  uint32_t loop_start;
  uint32_t loop_end;
  bool enabled;
  bool silent;

  void Load(const Voice& v, uint8_t on, const uint8_t* ram, const uint8_t* table) {
    data = ram + (static_cast<uint32_t>(v.data) << 4);
    row = table + (v.volume_row << 8);
    pos = static_cast<uint32_t>(v.offset) << 8 | v.fraction;
    step = v.step;
    end = v.end;
    loop_start = v.loop_start;
    loop_end = v.loop_end;
    enabled = on != 0;
    silent = false;
    if (!enabled) Silence(table);
  }
  void Silence(const uint8_t* table) {
    silent = true;
    data = table;
    row = table;
    step = 0;
  }
  void Store(Voice& v) const {
    if (!enabled) return;
    v.fraction = static_cast<uint8_t>(pos);
    v.offset = static_cast<uint16_t>(pos >> 8);
    v.end = static_cast<uint16_t>(end);
  }
  // Gets the lane ready for its next sample (the end test and the loop wrap, which happen
  // right before a read) and gives how many samples it can give from here without another
  // end test: the reads before its position reaches the end.
  uint32_t Prepare(const uint8_t* table, uint32_t most) {
    if (silent) return most;
    if ((pos >> 8) >= end) {
      if (loop_end == 0) {  // ended without a loop: silent, and it stays where it is
        Silence(table);
        return most;
      }
      end = loop_end;
      pos = loop_start << 8 | (pos & 0xFF);
    }
    if (step == 0) return most;
    uint32_t room = (end << 8) - pos;
    return (room + step - 1) / step;
  }
};

// A stretch of samples of two voices, none of which reaches its end within it.
template <class Put>
inline void MixPair(Lane& x, Lane& y, uint32_t chunk, Put put) {
  const uint8_t *dx = x.data, *rx = x.row, *dy = y.data, *ry = y.row;
  uint32_t px = x.silent ? 0 : x.pos, py = y.silent ? 0 : y.pos;
  const uint32_t sx = x.step, sy = y.step;
  for (uint32_t i = 0; i < chunk; ++i) {
    put(i, static_cast<uint32_t>(rx[dx[px >> 8]]) + ry[dy[py >> 8]]);
    px += sx;
    py += sy;
  }
  // The position is a 24-bit number: an advance past offset 65535 wraps it.
  if (!x.silent) x.pos = px & 0xFFFFFF;
  if (!y.silent) y.pos = py & 0xFFFFFF;
}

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
  const uint8_t* table = volume_table_;
  while (n > 0) {
    // TickCountdown counts down once per sample; from 0 it wraps to 65535 as a 16-bit word.
    uint32_t countdown = tick_countdown.get();
    uint32_t until_tick = countdown ? countdown : 0x10000;
    uint32_t run = std::min(n, until_tick);
    Lane l1, l2, l3, l4;
    l1.Load(voices_[0], enabled_[0], ram, table);
    l2.Load(voices_[1], enabled_[1], ram, table);
    l3.Load(voices_[2], enabled_[2], ram, table);
    l4.Load(voices_[3], enabled_[3], ram, table);
    for (uint32_t left = run; left > 0;) {
      // A stretch in which no voice reaches its end: no test inside it. One division per
      // voice and stretch, none per sample.
      uint32_t chunk = std::min({left, l1.Prepare(table, left), l2.Prepare(table, left),
                                 l3.Prepare(table, left), l4.Prepare(table, left)});
      // The pairs 1 + 4 and 2 + 3 in two passes over the stretch: each pass keeps its two
      // voices in registers.
      MixPair(l1, l4, chunk, [out](uint32_t i, uint32_t v) {
        if constexpr (kStereo)
          out[i].a = static_cast<uint16_t>(v);
        else
          out[i] = static_cast<uint16_t>(v);
      });
      MixPair(l2, l3, chunk, [out](uint32_t i, uint32_t v) {
        if constexpr (kStereo)
          out[i].b = static_cast<uint16_t>(v);
        else
          out[i] = static_cast<uint16_t>(out[i] + v);
      });
      out += chunk;
      left -= chunk;
    }
    l1.Store(voices_[0]);
    l2.Store(voices_[1]);
    l3.Store(voices_[2]);
    l4.Store(voices_[3]);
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
