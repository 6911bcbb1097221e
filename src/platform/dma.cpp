/*
 * Models the registers of the PC's two DMA controllers and their page registers; no data is moved
 * here. In and Out turn a port into a controller and a register index, so both controllers share
 * ReadRegister and WriteRegister. Channels 0 to 3 belong to the first and 4 to 7 to the second.
 * Each controller has one byte flip-flop for all its address and count registers, reads and writes
 * alike, so a program clears it before starting a pair.
 */
#include "platform/dma.h"

#include "platform/bus.h"

namespace quavel::platform {

namespace {
// Page register port of each channel.
constexpr uint16_t kPagePort[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
}  // namespace

Dma8237::Dma8237(Bus& bus) {
  bus.MapPorts(0x00, 0x0F, this);
  bus.MapPorts(0x80, 0x8F, this);
  bus.MapPorts(0xC0, 0xDF, this);
}

void Dma8237::WriteRegister(int ctl, int reg, uint8_t v) {
  int first = ctl * 4;
  if (reg < 8) {
    // Even registers are addresses, odd ones counts: port 0xC6 is register 3 of controller 1, the
    // count of channel 5.
    Channel& c = ch_[first + reg / 2];
    uint16_t& cur = (reg & 1) ? c.count : c.address;
    uint16_t& base = (reg & 1) ? c.base_count : c.base_address;
    // The byte-pointer flip-flop: low byte first, then high byte.
    if (!flip_[ctl])
      cur = static_cast<uint16_t>((cur & 0xFF00) | v);
    else
      cur = static_cast<uint16_t>((cur & 0x00FF) | (v << 8));
    // The base follows after each byte, so it is half new between the two: from 0xFFFF, writing
    // 0x34 gives 0xFF34, then 0x12 gives 0x1234.
    base = cur;
    flip_[ctl] = !flip_[ctl];
    return;
  }
  switch (reg) {
    case 10:  // single-channel mask
      // Bits 0 and 1 pick the channel and bit 2 is its new mask: 5 masks the controller's second
      // channel.
      ch_[first + (v & 3)].masked = (v & 4) != 0;
      break;
    case 11:  // mode
      ch_[first + (v & 3)].mode = v;
      break;
    case 12:  // clear the byte-pointer flip-flop
      flip_[ctl] = false;
      break;
    // Addresses, counts, modes and pages keep their values.
    case 13:  // master clear: every channel masked, flip-flop cleared
      flip_[ctl] = false;
      for (int i = 0; i < 4; ++i) {
        ch_[first + i].masked = true;
        ch_[first + i].terminal = false;
      }
      break;
    case 14:  // clear all masks
      for (int i = 0; i < 4; ++i) ch_[first + i].masked = false;
      break;
    case 15:  // write all masks
      for (int i = 0; i < 4; ++i) ch_[first + i].masked = (v >> i) & 1;
      break;
    default:  // command and request registers: nothing here uses them
      break;
  }
}

uint8_t Dma8237::ReadRegister(int ctl, int reg) {
  int first = ctl * 4;
  if (reg < 8) {
    const Channel& c = ch_[first + reg / 2];
    uint16_t cur = (reg & 1) ? c.count : c.address;
    uint8_t v = flip_[ctl] ? static_cast<uint8_t>(cur >> 8) : static_cast<uint8_t>(cur);
    flip_[ctl] = !flip_[ctl];
    return v;
  }
  if (reg == 8) {  // status: terminal-count bits, cleared by the read
    uint8_t s = 0;
    for (int i = 0; i < 4; ++i) {
      // Bit i stands for the controller's channel i, so a finished channel 5 reads as 0x02 once,
      // then 0.
      if (ch_[first + i].terminal) s |= static_cast<uint8_t>(1u << i);
      ch_[first + i].terminal = false;
    }
    return s;
  }
  if (reg == 13) return temp_[ctl];
  return 0xFF;
}

uint8_t Dma8237::In(uint16_t port) {
  if (port < 0x10) return ReadRegister(0, port);
  // The second controller's registers sit two ports apart, on even addresses; odd ones read 0xFF
  // and ignore writes.
  if (port >= 0xC0) return (port & 1) ? 0xFF : ReadRegister(1, (port - 0xC0) >> 1);
  for (int n = 0; n < 8; ++n)
    if (kPagePort[n] == port) return ch_[n].page;
  return 0xFF;
}

void Dma8237::Out(uint16_t port, uint8_t value) {
  Change();
  // The destructor calls Changed after the register write, whichever branch ran, pairing it with
  // the Change above.
  struct After {
    Dma8237& d;
    ~After() { d.Changed(); }
  } after{*this};
  if (port < 0x10) {
    WriteRegister(0, port, value);
  } else if (port >= 0xC0) {
    if (!(port & 1)) WriteRegister(1, (port - 0xC0) >> 1, value);
  } else {
    for (int n = 0; n < 8; ++n)
      if (kPagePort[n] == port) ch_[n].page = value;
  }
}

}  // namespace quavel::platform
