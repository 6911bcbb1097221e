// Two forms with the same result. The plain one, slicing by eight: eight tables let the loop
// fold eight bytes into the register per step instead of one (table k gives the CRC of a byte
// followed by k zero bytes, so the eight lookups XOR together into the register as if the
// bytes had gone in one at a time). Every build has it, the web build only it. On x86-64
// hosts with carry-less multiplication (PCLMULQDQ) the long stretches fold 64 bytes a step
// instead: a CRC is the remainder of a polynomial division, and multiplying a 128-bit piece
// by x^n mod P moves it n bits on, so four lanes run through the buffer side by side and are
// folded into one and reduced to 32 bits at the end (a Barrett reduction).
#include "platform/crc32.h"

#include <array>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUAVEL_CRC_FOLD 1
#endif

namespace quavel::platform {

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr Tables kTables = MakeTables();

// Eight bytes as a little-endian number, whatever the host's byte order.
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The register (not inverted) continued over n bytes.
uint32_t SliceBy8(uint32_t c, const uint8_t* p, size_t n) {
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t v = Load64(p) ^ c;
    c = kTables[7][v & 0xFF] ^ kTables[6][(v >> 8) & 0xFF] ^ kTables[5][(v >> 16) & 0xFF] ^
        kTables[4][(v >> 24) & 0xFF] ^ kTables[3][(v >> 32) & 0xFF] ^ kTables[2][(v >> 40) & 0xFF] ^
        kTables[1][(v >> 48) & 0xFF] ^ kTables[0][v >> 56];
  }
  for (; n > 0; --n, ++p) c = kTables[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c;
}

#ifdef QUAVEL_CRC_FOLD
#define QUAVEL_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

QUAVEL_FOLD_TARGET inline __m128i Load(const uint8_t* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// A lane moved on by the distance that k's two halves stand for, and the next piece added.
QUAVEL_FOLD_TARGET inline __m128i FoldLane(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// The register (not inverted) continued over n bytes, n a multiple of 16 and at least 64.
// The constants are powers of x mod P (bit-reflected, as the register is) for the distances
// the lanes are moved on: four lanes' width, one lane's, the last 64 and 32 bits; then P
// itself and floor(x^64 / P) for the reduction.
QUAVEL_FOLD_TARGET uint32_t Fold(uint32_t c, const uint8_t* p, size_t n) {
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; n -= 64, p += 64) {
    x1 = FoldLane(x1, k1k2, Load(p));
    x2 = FoldLane(x2, k1k2, Load(p + 16));
    x3 = FoldLane(x3, k1k2, Load(p + 32));
    x4 = FoldLane(x4, k1k2, Load(p + 48));
  }
  x1 = FoldLane(x1, k3k4, x2);
  x1 = FoldLane(x1, k3k4, x3);
  x1 = FoldLane(x1, k3k4, x4);
  for (; n >= 16; n -= 16, p += 16) x1 = FoldLane(x1, k3k4, Load(p));
  // 128 bits to 64, then to 32 plus the 32 zero bits the register still has to take.
  __m128i t = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
  t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), t);
  t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasFold() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}
#endif

}  // namespace

uint32_t Crc32(const void* data, size_t n, uint32_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = ~crc;
#ifdef QUAVEL_CRC_FOLD
  if (n >= 64 && HasFold()) {
    size_t whole = n & ~size_t{15};
    c = Fold(c, p, whole);
    p += whole;
    n -= whole;
  }
#endif
  return ~SliceBy8(c, p, n);
}

uint32_t Crc32Portable(const void* data, size_t n, uint32_t crc) {
  return ~SliceBy8(~crc, static_cast<const uint8_t*>(data), n);
}

}  // namespace quavel::platform
