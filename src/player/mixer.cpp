// The mixer: one output sample from the four voices, each a sample byte scaled through the
// VolumeTable, in the order 1, 4, 2, 3. It runs once per output sample inside the sample
// interrupt, so it is straight-line code without multiplication or division; everything
// that needs arithmetic (steps, volumes) was done by the tick.
//
// The block forms give a block of such samples at once for a sample handler that takes its
// interrupts in bulk. They copy what each voice will read into a buffer laid out as a
// straight walk and mix the block without an end test, sixteen samples at a time on a CPU
// with AVX2; every sample is the one the single form gives.
#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/memory.h"
#include "player/player.h"
#include "player/tables.h"

namespace quavel::player {

namespace {

constexpr uint8_t kSilence = 128;

// One voice's part of one output sample, read from and written back to its record. The view
// comes by value and the tables as pointers the caller loaded: a byte store into the record
// could be a store into anything the compiler cannot see is a local, which it would then load
// again after every store.
// A muted voice (the voice mask) goes through all of it and gives the silence instead of its
// value, so that it keeps its place in the sample.
inline uint8_t MixVoice(const platform::RamRecordView v, uint8_t enabled, bool muted,
                        const uint8_t* ram, const uint8_t* table) {
  using R = VoiceRecord;
  if (!enabled) return kSilence;
  uint16_t offset = v.Get<R::Offset>();
  if (offset >= v.Get<R::End>()) {
    uint16_t loop_end = v.Get<R::LoopEnd>();
    if (loop_end == 0) return kSilence;  // ended without a loop: stay put, silent
    // The wrap drops the surplus of the last advance; the fraction carries on.
    v.Set<R::End>(loop_end);
    offset = v.Get<R::LoopStart>();
  }
  uint8_t b = ram[((static_cast<uint32_t>(v.Get<R::Data>()) << 4) + offset) &
                  (platform::Memory::kSize - 1)];
  uint32_t pos = (static_cast<uint32_t>(offset) << 8 | v.Get<R::Fraction>()) + v.Get<R::Step>();
  v.Set<R::Fraction>(static_cast<uint8_t>(pos));
  v.Set<R::Offset>(static_cast<uint16_t>(pos >> 8));
  const uint8_t value = table[v.Get<R::VolumeRow>() << 8 | b];
  return muted ? kSilence : value;
}

// Sample bytes copied out of emulated memory for the block forms: one buffer per voice, so
// that a block of samples reads every voice through a straight pointer walk (see Lane::Fill).
constexpr uint32_t kLaneBytes = 8192;
// A lane's buffer is read in windows of 16 bytes from any index it uses.
constexpr uint32_t kLanePad = 32;
constexpr uint32_t kLaneStride = kLaneBytes + kLanePad;

// What the mix of a piece needs of a lane: read j of the piece is buf[(q + j * step) >> 8],
// scaled by VolumeTable row `vol` (row points at it).
struct LaneView {
  const uint8_t* buf;
  const uint8_t* row;
  uint32_t q;
  uint32_t step;
  int16_t vol;
};

// A voice held in host registers for a stretch of samples between two ticks. Nothing but
// the mixer touches a voice in such a stretch, so the record is loaded before it and written
// back after it: between stretches and at every tick the record in emulated memory is the truth.
// A silent lane (disabled, or ended without a loop) reads VolumeTable row 0, which is 128
// for every byte, with step 0.
struct Lane {
  uint32_t base;  // linear address of the sample data
  uint32_t pos;   // 16.8 fixed point, in 24 bits
  uint32_t step;
  uint32_t end;
  uint32_t loop_start;
  uint32_t loop_end;
  uint32_t left;  // reads before the next end test is due
  int16_t vol;    // its VolumeTable row
  bool enabled;
  bool silent;

  static constexpr uint32_t kForever = 0xFFFFFFFFu;

  void Load(const platform::RamRecordView& v, uint8_t on) {
    using R = VoiceRecord;
    base = static_cast<uint32_t>(v.Get<R::Data>()) << 4;
    vol = v.Get<R::VolumeRow>();
    pos = static_cast<uint32_t>(v.Get<R::Offset>()) << 8 | v.Get<R::Fraction>();
    step = v.Get<R::Step>();
    end = v.Get<R::End>();
    loop_start = v.Get<R::LoopStart>();
    loop_end = v.Get<R::LoopEnd>();
    enabled = on != 0;
    silent = false;
    if (!enabled) {
      Silence();
    } else {
      Prepare();
    }
  }
  // The voice mask: the lane reads and moves as before, through the VolumeTable's silent row.
  void Mute() { vol = 0; }
  void Silence() {
    silent = true;
    vol = 0;
    step = 0;
    left = kForever;
  }
  void Store(const platform::RamRecordView& v) const {
    using R = VoiceRecord;
    if (!enabled) return;
    v.Set<R::Fraction>(static_cast<uint8_t>(pos));
    v.Set<R::Offset>(static_cast<uint16_t>(pos >> 8));
    v.Set<R::End>(static_cast<uint16_t>(end));
  }
  // Gets the lane ready for its next sample (the end test and the loop wrap, which happen
  // right before a read) and counts the reads it can give from here without another end
  // test: those before its position reaches the end. One division per pass over the
  // sample or its loop, none per sample.
  void Prepare() {
    // The position is a 24-bit number: an advance past offset 65535 wraps it.
    pos &= 0xFFFFFF;
    if ((pos >> 8) >= end) {
      if (loop_end == 0) {  // ended without a loop: silent, and it stays where it is
        Silence();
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
  // The lane has given n more reads (n <= left).
  void Took(uint32_t n) {
    if (silent) return;
    pos += step * n;
    left -= n;
    if (left == 0) Prepare();
  }
  // Copies the sample bytes of the lane's next n reads into buf and advances the lane as
  // those reads do. The buffer is laid out so that read j takes buf[(q + j * step) >> 8]
  // with the step the lane has now: each pass over the sample or its loop is a stretch
  // of bytes, the next pass starting where the advance that ended the previous one points.
  // Bytes between passes that no read takes, and what follows the end of a sample without
  // a loop, are 0: sample byte 0 scales to the silence 128 on every VolumeTable row.
  // Needs ((pos & 0xFF) + (n - 1) * step) / 256 + 1 bytes of buf.
  // (The view is written in place: a returned copy would be read back in wide moves
  // right after its fields were stored one by one, which stalls the store forwarding.)
  // With `in_place`, a piece that stays within one pass reads the sample where it lies in
  // memory (when the window reads past its last byte stay inside the megabyte), no copy.
  void Fill(const uint8_t* ram, uint8_t* buf, uint32_t n, const uint8_t* table, bool in_place,
            LaneView& v) {
    v.buf = buf;
    v.row = table + (vol << 8);
    v.vol = vol;
    v.q = 0;
    v.step = 0;
    if (silent) {
      buf[0] = 0;
      return;
    }
    const uint32_t s = step, q0 = pos & 0xFF;
    v.q = q0;
    v.step = s;
    if (in_place && n <= left) {
      uint32_t linear = base + (pos >> 8);
      uint32_t count = ((q0 + (n - 1) * s) >> 8) + 1;
      if (linear + count + kLanePad <= platform::Memory::kSize) {
        v.buf = ram + linear;
        Took(n);
        return;
      }
    }
    uint32_t filled = 0;
    for (uint32_t j = 0; j < n;) {
      if (silent) {
        uint32_t last = (q0 + (n - 1) * s) >> 8;
        if (last >= filled) std::memset(buf + filled, 0, last + 1 - filled);
        break;
      }
      uint32_t at = (q0 + j * s) >> 8;
      if (n - j > left && InLoopPass()) {
        // The rest goes round the loop: with a step of at most one byte every pass ends on
        // the loop's end exactly, so the wrap takes off one loop length and the reads go on
        // through the loop's bytes over and over.
        uint32_t last = (q0 + (n - 1) * s) >> 8;
        FillLoop(ram, buf + at, last + 1 - at);
        uint32_t length = (loop_end - loop_start) << 8;
        pos = (loop_start << 8) + (pos - (loop_start << 8) + (n - j) * s) % length;
        Prepare();
        break;
      }
      uint32_t c = std::min(n - j, left);
      uint32_t count = ((q0 + (j + c - 1) * s) >> 8) - at + 1;
      if (at > filled) std::memset(buf + filled, 0, at - filled);
      CopyBytes(ram, base + (pos >> 8), buf + at, count);
      filled = at + count;
      Took(c);
      j += c;
    }
  }
  bool InLoopPass() const {
    return step <= 256 && loop_end != 0 && end == loop_end && loop_start < loop_end &&
           (pos >> 8) >= loop_start;
  }
  // count bytes of the loop from the lane's offset on, round and round.
  void FillLoop(const uint8_t* ram, uint8_t* to, uint32_t count) const {
    uint32_t offset = pos >> 8;
    uint32_t first = std::min(count, loop_end - offset);
    CopyBytes(ram, base + offset, to, first);
    uint32_t done = first;
    if (done < count) {
      uint32_t whole = std::min(count - done, loop_end - loop_start);
      CopyBytes(ram, base + loop_start, to + done, whole);
      done += whole;
    }
    // From `first` on the bytes repeat with the loop's length: double what is there.
    while (done < count) {
      uint32_t more = std::min(count - done, done - first);
      std::memcpy(to + done, to + first, more);
      done += more;
    }
  }
  // Memory as the 8086 addresses it: a linear address wraps at 1 MiB.
  static void CopyBytes(const uint8_t* ram, uint32_t linear, uint8_t* to, uint32_t count) {
    constexpr uint32_t kSize = platform::Memory::kSize;
    linear &= kSize - 1;
    uint32_t first = std::min(count, kSize - linear);
    std::memcpy(to, ram + linear, first);
    if (first < count) std::memcpy(to + first, ram, count - first);
  }
};

// The mix of a piece, one sample at a time. Each position is taken as a 32-bit number from
// the start of the lane buffers, the byte index in the upper bits and the fraction in 8,
// so all four voices read through one base pointer. The positions of a pair of voices
// share one 64-bit register (voice 1 or 2 in the low half, 4 or 3 in the high half) and
// advance by one add: a position stays below 2^24 within a piece, so no carry crosses from
// the low half into the high one. The whole piece thus runs in registers.
template <bool kStereo, class Out>
[[gnu::noinline, gnu::hot]] void MixPiece(const uint8_t* __restrict base, const LaneView* l,
                                          Out* __restrict out, uint32_t n) {
  const uint8_t *r1 = l[0].row, *r2 = l[1].row, *r3 = l[2].row, *r4 = l[3].row;
  auto linear = [base](const LaneView& v) {
    return static_cast<uint32_t>((v.buf - base) << 8) + v.q;
  };
  uint64_t p14 = static_cast<uint64_t>(linear(l[3])) << 32 | linear(l[0]);
  uint64_t p23 = static_cast<uint64_t>(linear(l[2])) << 32 | linear(l[1]);
  const uint64_t s14 = static_cast<uint64_t>(l[3].step) << 32 | l[0].step;
  const uint64_t s23 = static_cast<uint64_t>(l[2].step) << 32 | l[1].step;
#pragma GCC unroll 2
  for (Out* const stop = out + n; out != stop; ++out) {
    uint32_t a =
        static_cast<uint32_t>(r1[base[static_cast<uint32_t>(p14) >> 8]]) + r4[base[p14 >> 40]];
    uint32_t b =
        static_cast<uint32_t>(r2[base[static_cast<uint32_t>(p23) >> 8]]) + r3[base[p23 >> 40]];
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

#if defined(__x86_64__)
// The same mix with the vector unit, sixteen samples at a time, for lanes whose step is at
// most one byte: the sixteen reads of a lane then lie within sixteen bytes of the buffer,
// so one unaligned load and one byte shuffle give them. The VolumeTable is applied as
// the arithmetic it holds, row v of byte b being 128 + floor(int8(b) * v / 64), so the
// sums are the table's to the bit: 512 (or 256 a pair) plus the four scaled values.
struct VectorLane {
  const uint8_t* buf;
  uint32_t q;
  uint32_t advance;  // 16 steps
  __m256i ramp;      // 0, step, 2 step, ... 15 step
  __m256i vol;
};

[[gnu::target("avx2")]] inline VectorLane LoadVectorLane(const LaneView& l) {
  const __m256i index = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return {l.buf, l.q, 16 * l.step,
          _mm256_mullo_epi16(index, _mm256_set1_epi16(static_cast<int16_t>(l.step))),
          _mm256_set1_epi16(l.vol)};
}

// The next sixteen scaled reads of two lanes, added: each lane's reads lie in the sixteen
// bytes from its position's byte on, picked by a shuffle; both lanes share one shuffle.
[[gnu::target("avx2")]] inline __m256i PairReads(VectorLane& x, VectorLane& y) {
  __m256i at_x = _mm256_srli_epi16(
      _mm256_add_epi16(x.ramp, _mm256_set1_epi16(static_cast<int16_t>(x.q & 0xFF))), 8);
  __m256i at_y = _mm256_srli_epi16(
      _mm256_add_epi16(y.ramp, _mm256_set1_epi16(static_cast<int16_t>(y.q & 0xFF))), 8);
  // x's sixteen indices in the low half, y's in the high half.
  __m256i rel = _mm256_permute4x64_epi64(_mm256_packus_epi16(at_x, at_y), 0xD8);
  __m256i window = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x.buf + (x.q >> 8)))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(y.buf + (y.q >> 8))), 1);
  __m256i bytes = _mm256_shuffle_epi8(window, rel);
  __m256i sx = _mm256_cvtepi8_epi16(_mm256_castsi256_si128(bytes));
  __m256i sy = _mm256_cvtepi8_epi16(_mm256_extracti128_si256(bytes, 1));
  x.q += x.advance;
  y.q += y.advance;
  return _mm256_add_epi16(_mm256_srai_epi16(_mm256_mullo_epi16(sx, x.vol), 6),
                          _mm256_srai_epi16(_mm256_mullo_epi16(sy, y.vol), 6));
}

// The next sixteen scaled reads of one lane.
[[gnu::target("avx2")]] inline __m256i SingleReads(VectorLane& x) {
  __m256i at = _mm256_srli_epi16(
      _mm256_add_epi16(x.ramp, _mm256_set1_epi16(static_cast<int16_t>(x.q & 0xFF))), 8);
  __m128i rel = _mm_packus_epi16(_mm256_castsi256_si128(at), _mm256_extracti128_si256(at, 1));
  __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x.buf + (x.q >> 8)));
  x.q += x.advance;
  __m256i sx = _mm256_cvtepi8_epi16(_mm_shuffle_epi8(window, rel));
  return _mm256_srai_epi16(_mm256_mullo_epi16(sx, x.vol), 6);
}

// The scaled reads of k lanes (0, 1 or 2), added.
template <int k>
[[gnu::target("avx2")]] inline __m256i Reads(VectorLane* v) {
  if constexpr (k == 2) {
    return PairReads(v[0], v[1]);
  } else if constexpr (k == 1) {
    return SingleReads(v[0]);
  } else {
    return _mm256_setzero_si256();
  }
}

// A piece with ka lanes in the first sum and kb in the second (voices 1 + 4 and 2 + 3 in
// stereo; any of the voices in mono). A quiet lane (volume row 0, or silent) adds 0 to
// every sample and is left out.
template <bool kStereo, int ka, int kb, class Out>
[[gnu::target("avx2"), gnu::hot]] void MixPieceAvx2(VectorLane* va, VectorLane* vb, Out* out,
                                                    uint32_t n) {
  const __m256i silence = _mm256_set1_epi16(kStereo ? 256 : 512);
  alignas(32) Out tail[16];
  for (uint32_t j = 0; j < n; j += 16) {
    __m256i a = Reads<ka>(va);
    __m256i b = Reads<kb>(vb);
    Out* to = n - j >= 16 ? out + j : tail;
    if constexpr (kStereo) {
      a = _mm256_add_epi16(a, silence);
      b = _mm256_add_epi16(b, silence);
      __m256i lo = _mm256_unpacklo_epi16(a, b), hi = _mm256_unpackhi_epi16(a, b);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_permute2x128_si256(lo, hi, 0x20));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to) + 1,
                          _mm256_permute2x128_si256(lo, hi, 0x31));
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                          _mm256_add_epi16(_mm256_add_epi16(a, b), silence));
    }
    if (to == tail) std::memcpy(out + j, tail, (n - j) * sizeof(Out));
  }
}

template <bool kStereo, int ka, class Out>
[[gnu::target("avx2")]] void MixPieceAvx2(VectorLane* va, int kb, VectorLane* vb, Out* out,
                                          uint32_t n) {
  switch (kb) {
    case 0:
      return MixPieceAvx2<kStereo, ka, 0>(va, vb, out, n);
    case 1:
      return MixPieceAvx2<kStereo, ka, 1>(va, vb, out, n);
    default:
      return MixPieceAvx2<kStereo, ka, 2>(va, vb, out, n);
  }
}

template <bool kStereo, class Out>
[[gnu::target("avx2"), gnu::noinline]] void MixPieceAvx2(const LaneView* l, Out* out, uint32_t n) {
  VectorLane va[2], vb[2];
  int ka = 0, kb = 0;
  // Stereo: voices 1 and 4 give the first sum, 2 and 3 the second. Mono adds them all.
  constexpr int kOrder[4] = {0, 3, 1, 2};
  for (int i : kOrder) {
    if (l[i].vol == 0) continue;
    bool first = kStereo ? (i == 0 || i == 3) : ka < 2;
    if (first)
      va[ka++] = LoadVectorLane(l[i]);
    else
      vb[kb++] = LoadVectorLane(l[i]);
  }
  switch (ka) {
    case 0:
      return MixPieceAvx2<kStereo, 0>(va, kb, vb, out, n);
    case 1:
      return MixPieceAvx2<kStereo, 1>(va, kb, vb, out, n);
    default:
      return MixPieceAvx2<kStereo, 2>(va, kb, vb, out, n);
  }
}

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#else
bool CpuHasAvx2() {
  return false;
}
#endif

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
  const uint8_t* table = volume_table_;
  const uint8_t* on = enabled_;
  const uint8_t mute = voice_mask_.get();
  const platform::RamRecordView v1 = voice_records_[0], v2 = voice_records_[1],
                                v3 = voice_records_[2], v4 = voice_records_[3];
  uint16_t sum = MixVoice(v1, on[0], mute & 1, ram, table);
  sum = static_cast<uint16_t>(sum + MixVoice(v4, on[3], mute & 8, ram, table));
  sum = static_cast<uint16_t>(sum + MixVoice(v2, on[1], mute & 2, ram, table));
  sum = static_cast<uint16_t>(sum + MixVoice(v3, on[2], mute & 4, ram, table));
  return sum;
}

StereoSums Player::MixStereo() {
  const uint8_t* ram = p_.mem().Ram();
  const uint8_t* table = volume_table_;
  const uint8_t* on = enabled_;
  const uint8_t mute = voice_mask_.get();
  const platform::RamRecordView v1 = voice_records_[0], v2 = voice_records_[1],
                                v3 = voice_records_[2], v4 = voice_records_[3];
  StereoSums s;
  s.a = MixVoice(v1, on[0], mute & 1, ram, table);
  s.a = static_cast<uint16_t>(s.a + MixVoice(v4, on[3], mute & 8, ram, table));
  s.b = MixVoice(v2, on[1], mute & 2, ram, table);
  s.b = static_cast<uint16_t>(s.b + MixVoice(v3, on[2], mute & 4, ram, table));
  return s;
}

template <bool kStereo, class Out>
void Player::MixBlock(Out* out, uint32_t n) {
  const uint8_t* ram = p_.mem().Ram();
  const uint8_t* table = volume_table_;
  if (mix_buffers_.empty()) mix_buffers_.assign(4 * kLaneStride, 0);
  uint8_t* buffers = mix_buffers_.data();
  while (n > 0) {
    // TickCountdown counts down once per sample; from 0 it wraps to 65535 as a 16-bit word.
    uint32_t countdown = tick_countdown.get();
    uint32_t until_tick = countdown ? countdown : 0x10000;
    uint32_t stretch = std::min(n, until_tick);
    Lane lanes[4];
    const uint8_t mute = voice_mask_.get();
    for (int i = 0; i < 4; ++i) {
      lanes[i].Load(voice_records_[i], enabled_[i]);
      if (mute >> i & 1) lanes[i].Mute();
    }
    for (uint32_t left = stretch; left > 0;) {
      // A piece: as many samples as the fastest lane's buffer holds.
      uint32_t fastest = 0;
      for (const Lane& l : lanes) fastest = std::max(fastest, l.step);
      constexpr uint32_t kReach = (kLaneBytes - 2) * 256;
      uint32_t piece = static_cast<uint64_t>(fastest) * left <= kReach ? left : kReach / fastest;
      // The vector form reads every lane through its own pointer, the plain one through
      // the lane buffers' start.
      const bool vector = vector_mixer_ && fastest <= 256;
      LaneView views[4];
      for (int i = 0; i < 4; ++i)
        lanes[i].Fill(ram, buffers + i * kLaneStride, piece, table, vector, views[i]);
#if defined(__x86_64__)
      if (vector)
        MixPieceAvx2<kStereo>(views, out, piece);
      else
#endif
        MixPiece<kStereo>(buffers, views, out, piece);
      out += piece;
      left -= piece;
    }
    for (int i = 0; i < 4; ++i) lanes[i].Store(voice_records_[i]);
    n -= stretch;
    tick_countdown = static_cast<uint16_t>(until_tick - stretch);
    if (stretch == until_tick) PlayerTick();
  }
}

bool Player::VectorMixerAvailable() {
  static const bool available = CpuHasAvx2();
  return available;
}

void Player::MixBlockMono(uint16_t* out, uint32_t n) {
  MixBlock<false>(out, n);
}
void Player::MixBlockStereo(StereoSums* out, uint32_t n) {
  MixBlock<true>(out, n);
}

}  // namespace quavel::player
