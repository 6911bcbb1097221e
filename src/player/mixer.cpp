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
  uint32_t base;  // linear address of the sample data
  const uint8_t* row;
  uint32_t pos;  // 16.8 fixed point, in 24 bits
  uint32_t step;
  uint32_t end;
  uint32_t loop_start;
  uint32_t loop_end;
  uint32_t left;  // reads before the next end test is due
  bool enabled;
  bool silent;

  static constexpr uint32_t kForever = 0xFFFFFFFFu;

  void Load(const Voice& v, uint8_t on, const uint8_t* table) {
    base = static_cast<uint32_t>(v.data) << 4;
    row = table + (v.volume_row << 8);
    pos = static_cast<uint32_t>(v.offset) << 8 | v.fraction;
    step = v.step;
    end = v.end;
    loop_start = v.loop_start;
    loop_end = v.loop_end;
    enabled = on != 0;
    silent = false;
    if (!enabled) {
      Silence(table);
    } else {
      Prepare(table);
    }
  }
  void Silence(const uint8_t* table) {
    silent = true;
    row = table;
    step = 0;
    left = kForever;
  }
  void Store(Voice& v) const {
    if (!enabled) return;
    v.fraction = static_cast<uint8_t>(pos);
    v.offset = static_cast<uint16_t>(pos >> 8);
    v.end = static_cast<uint16_t>(end);
  }
  // Gets the lane ready for its next sample (the end test and the loop wrap, which happen
  // right before a read) and counts the reads it can give from here without another end
  // test: those before its position reaches the end. One division per pass over the
  // sample or its loop, none per sample.
  void Prepare(const uint8_t* table) {
    // The position is a 24-bit number: an advance past offset 65535 wraps it.
    pos &= 0xFFFFFF;
    if ((pos >> 8) >= end) {
      if (loop_end == 0) {  // ended without a loop: silent, and it stays where it is
        Silence(table);
        return;
      }
      end = loop_end;
      pos = loop_start << 8 | (pos & 0xFF);
    }
    if (step == 0) {
      left = kForever;
      return;
    }
    uint32_t room = (end << 8) - pos;
    left = (room + step - 1) / step;
  }
  // The position as a linear address with the fraction, for the stretch's reads.
  uint32_t Linear() const { return silent ? 0 : (base << 8) + pos; }
  // The lane has given n more reads.
  void Took(uint32_t n, const uint8_t* table) {
    if (silent) return;
    pos += step * n;
    left -= n;
    if (left == 0) Prepare(table);
  }
};

// A stretch of samples of the four voices, none of which reaches its end within it: one
// pass, no test inside it. Each position is taken as a 32-bit number, the sample's linear
// address in 20 bits and the fraction in 8, so all four voices read through one base
// pointer; a silent lane reads address 0 through row 0. The positions of a pair of voices
// share one 64-bit register (voice 1 or 2 in the low half, 4 or 3 in the high half) and
// advance by one add: a position stays below 2^29 within a stretch, so no carry crosses
// from the low half into the high one. The whole stretch thus fits in registers.
template <bool kStereo, class Out>
[[gnu::noinline, gnu::hot]] void MixStretch(const uint8_t* __restrict ram, const Lane& l1,
                                            const Lane& l2, const Lane& l3, const Lane& l4,
                                            Out* __restrict out, uint32_t chunk) {
  const uint8_t *r1 = l1.row, *r2 = l2.row, *r3 = l3.row, *r4 = l4.row;
  uint64_t p14 = static_cast<uint64_t>(l4.Linear()) << 32 | l1.Linear();
  uint64_t p23 = static_cast<uint64_t>(l3.Linear()) << 32 | l2.Linear();
  const uint64_t s14 = static_cast<uint64_t>(l4.step) << 32 | l1.step;
  const uint64_t s23 = static_cast<uint64_t>(l3.step) << 32 | l2.step;
#pragma GCC unroll 2
  for (Out* const stop = out + chunk; out != stop; ++out) {
    uint32_t a =
        static_cast<uint32_t>(r1[ram[static_cast<uint32_t>(p14) >> 8]]) + r4[ram[p14 >> 40]];
    uint32_t b =
        static_cast<uint32_t>(r2[ram[static_cast<uint32_t>(p23) >> 8]]) + r3[ram[p23 >> 40]];
    if constexpr (kStereo) {
      out->a = static_cast<uint16_t>(a);
      out->b = static_cast<uint16_t>(b);
    } else {
      *out = static_cast<uint16_t>(a + b);
    }
    p14 += s14;
    p23 += s23;
  }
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
    l1.Load(voices_[0], enabled_[0], table);
    l2.Load(voices_[1], enabled_[1], table);
    l3.Load(voices_[2], enabled_[2], table);
    l4.Load(voices_[3], enabled_[3], table);
    for (uint32_t left = run; left > 0;) {
      // Up to the next voice that reaches its end; only that voice is tested again.
      uint32_t chunk = std::min({left, l1.left, l2.left, l3.left, l4.left});
      MixStretch<kStereo>(ram, l1, l2, l3, l4, out, chunk);
      l1.Took(chunk, table);
      l2.Took(chunk, table);
      l3.Took(chunk, table);
      l4.Took(chunk, table);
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
