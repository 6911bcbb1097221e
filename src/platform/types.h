#pragma once
// Basic values of the emulated PC: far addresses, the register file that software
// interrupts and far calls exchange, and virtual time.
#include <cstdint>

namespace quavel::platform {

// 128-bit intermediate for exact clock arithmetic (a g++ extension).
__extension__ typedef __int128 Int128;

// Virtual time in picoseconds. Fine enough that the PIT (1193182 Hz), the VGA dot clock and
// the sound card's conversion clocks can all be placed exactly by integer arithmetic.
using Time = int64_t;
constexpr Time kPicosPerSecond = 1'000'000'000'000;

// The PIT's input clock, the PC's 14.31818 MHz crystal divided by 12.
constexpr uint32_t kPitClockHz = 1193182;

// Time of the n-th period of a clock that runs at num/den Hz, measured from its origin.
// Exact: event n lies at floor(n * den * 10^12 / num) picoseconds.
inline Time ClockEdge(int64_t n, uint64_t num, uint64_t den = 1) {
  Int128 t = static_cast<Int128>(n) * den * kPicosPerSecond;
  return static_cast<Time>(t / num);
}

struct FarPtr {
  uint16_t off = 0;
  uint16_t seg = 0;
  uint32_t Linear() const { return ((static_cast<uint32_t>(seg) << 4) + off) & 0xFFFFF; }
  uint32_t Packed() const { return (static_cast<uint32_t>(seg) << 16) | off; }
  static FarPtr FromPacked(uint32_t v) {
    return {static_cast<uint16_t>(v & 0xFFFF), static_cast<uint16_t>(v >> 16)};
  }
  bool operator==(const FarPtr&) const = default;
};

// The registers that DOS, BIOS and XMS calls read and answer in. cf is the carry flag,
// which every DOS service uses as its failure flag.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;
  bool cf = false;

  uint8_t al() const { return ax & 0xFF; }
  uint8_t ah() const { return ax >> 8; }
  uint8_t bl() const { return bx & 0xFF; }
  uint8_t bh() const { return bx >> 8; }
  uint8_t dl() const { return dx & 0xFF; }
  uint8_t dh() const { return dx >> 8; }
  uint8_t cl() const { return cx & 0xFF; }
  uint8_t ch() const { return cx >> 8; }
  void set_al(uint8_t v) { ax = (ax & 0xFF00) | v; }
  void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = (bx & 0xFF00) | v; }
  void set_bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = (dx & 0xFF00) | v; }
  void set_dh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
};

}  // namespace quavel::platform
