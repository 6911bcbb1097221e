#pragma once
// The PC's two 8237A DMA controllers: the byte channels 0..3 and the word channels 4..7.
#include <array>
#include <cstdint>

#include "platform/bus.h"
#include "platform/io.h"

namespace quavel::platform {

// Two 8237A controllers: channels 0..3 move bytes (ports 0x00..0x0F), channels 4..7 move
// 16-bit words (ports 0xC0..0xDE, every register at an even port); each channel has a page
// register in 0x81..0x8F. A channel of the second controller counts words: its address
// register holds bits 1..16 of the physical address and its page bits 17..23 (bit 0 of the
// page is not used), so a transfer never leaves its 128 KB page.
class Dma8237 : public PortDevice {
 public:
  struct Channel {
    uint16_t base_address = 0, base_count = 0;
    uint16_t address = 0, count = 0;
    uint8_t mode = 0;
    uint8_t page = 0;
    bool masked = true;
    bool terminal = false;  // reached terminal count since the status was read
  };
  // Whatever the DMA does to a channel first lets the device on it catch up.
  class Client {
   public:
    virtual ~Client() = default;
    virtual void BeforeDmaChange() = 0;
    // The write has been made: the device may look at the new programming.
    virtual void AfterDmaChange() = 0;
  };

  explicit Dma8237(Bus& bus);
  void SetClient(Client* c) { client_ = c; }

  const Channel& channel(int n) const { return ch_[n]; }
  bool flip_flop(int controller) const { return flip_[controller]; }
  // True when a device's request on the channel would be granted as a read transfer
  // (memory to device).
  bool Ready(int n) const { return !ch_[n].masked && ((ch_[n].mode >> 2) & 3) == 2; }
  // One transfer on a ready channel: the physical address of its byte (channels 0..3) or
  // the first byte of its word (4..7); then the address steps and the count runs down, with
  // auto-initialisation or the mask at terminal count.
  uint32_t Transfer(int n) {
    Channel& c = ch_[n];
    uint32_t phys = n < 4 ? (static_cast<uint32_t>(c.page) << 16) | c.address
                          : (static_cast<uint32_t>(c.page & 0xFE) << 16) |
                                (static_cast<uint32_t>(c.address) << 1);
    c.address = static_cast<uint16_t>((c.mode & 0x20) ? c.address - 1 : c.address + 1);
    const bool last = c.count == 0;
    c.count = static_cast<uint16_t>(c.count - 1);  // 0 goes round to FFFFh: terminal count
    if (last) {
      c.terminal = true;
      if (c.mode & 0x10) {
        c.address = c.base_address;
        c.count = c.base_count;
      } else {
        c.masked = true;
      }
    }
    return phys & 0xFFFFF;  // this machine decodes 20 address lines
  }

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

 private:
  void Change() {
    if (client_) client_->BeforeDmaChange();
  }
  void Changed() {
    if (client_) client_->AfterDmaChange();
  }
  void WriteRegister(int ctl, int reg, uint8_t v);
  uint8_t ReadRegister(int ctl, int reg);
  std::array<Channel, 8> ch_{};
  bool flip_[2] = {false, false};
  uint8_t temp_[2] = {0, 0};
  Client* client_ = nullptr;
};

}  // namespace quavel::platform
