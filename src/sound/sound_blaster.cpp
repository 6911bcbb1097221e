// The Sound Blaster driver: detection and DSP reset, speaker and Pro mixer, the card's start
// and halt, and its interrupt handlers.
#include "sound/output.h"

namespace quavel::sound {

using platform::FarPtr;

bool SoundOutput::SbDetect(uint16_t* base) {
  m_.Cli();
  for (uint16_t b = 0x210; b <= 0x280; b += 0x10) {
    m_.Out(static_cast<uint16_t>(b + 0x6), 1);
    // The reset pulse must last a few microseconds: an empty loop of 800 (code costs no
    // virtual time here) and four reads of the reset port.
    for (int i = 0; i < 4; ++i) m_.In(static_cast<uint16_t>(b + 0x6));
    m_.Out(static_cast<uint16_t>(b + 0x6), 0);
    for (int i = 0; i < 550; ++i) {
      if (m_.In(static_cast<uint16_t>(b + 0xA)) == 0xAA) {
        *base = b;
        m_.Sti();
        return true;
      }
    }
  }
  *base = kNoCardPort;
  m_.Sti();
  return false;
}

bool SoundOutput::WaitDsp(uint32_t limit) {
  for (uint32_t i = 0; i < limit; ++i)
    if (!(ReadDspStatus() & 0x80)) return true;
  return false;
}

bool SoundOutput::SendDsp(uint8_t value) {
  // Bounded: a card that stops answering must not hang the program. The byte is dropped.
  if (!WaitDsp(kDspWaitLimit)) return false;
  m_.Out(static_cast<uint16_t>(sb_base_ + 0xC), value);
  return true;
}

void SoundOutput::SetOutputMode() {
  uint16_t base = sb_base_;
  m_.Out(static_cast<uint16_t>(base + 0x4), 0x0E);
  WaitDsp(kDspWaitLimit);
  // Register 0Eh: bit 1 stereo, bit 5 output filter off.
  m_.Out(static_cast<uint16_t>(base + 0x5), device_ == kSbProStereo ? 0x22 : 0x20);
}

void SoundOutput::StartCard() {
  uint16_t dev = device_;
  uint32_t ds_base = static_cast<uint32_t>(p_.ds()) << 4;
  // Place the frame buffer where the channel's 16-bit address cannot carry into the page.
  uint16_t off;
  uint8_t page;
  uint16_t address;
  if (dev == kSb16Stereo) {
    off = static_cast<uint16_t>(area_ + kBlockA);
    uint32_t p = (ds_base + off) & 0xFFFFF;
    page = static_cast<uint8_t>((p >> 16) & 0xFE);
    address = static_cast<uint16_t>(p >> 1);  // the 16-bit channel counts words
  } else {
    uint32_t a = (ds_base + area_ + kBlockA) & 0xFFFF;
    uint32_t b = (ds_base + area_ + kBlockB) & 0xFFFF;
    bool crosses = a + 3001 > 0xFFFF || b + 3001 > 0xFFFF;
    off = static_cast<uint16_t>(area_ + (crosses ? kBlockA2 : kBlockA));
    uint32_t p = (ds_base + off) & 0xFFFFF;
    page = static_cast<uint8_t>(p >> 16);
    address = static_cast<uint16_t>(p);
  }
  frame_off_ = off;
  dma_page_ = page;
  dma_addr_ = address;

  // 1. The card's rate.
  if (dev == kSb16Stereo) {
    SendDsp(0x42);  // 44100 Hz, high byte first
    SendDsp(0xAC);
    SendDsp(0x44);
  } else {
    SendDsp(0x40);
    SendDsp(time_constant_);
  }
  // 2. The card's interrupt handler on vector 0Dh.
  saved_card_ = p_.GetVector(kCardVector).Packed();
  p_.SetVector(kCardVector, dev == kSb16Stereo   ? irq16_
                            : dev == kSbLowSpeed ? irq8_low_
                                                 : irq8_high_);
  // 3. Only the timer, the keyboard and the card reach the processor.
  m_.Out(0x21, static_cast<uint8_t>(0xFF & ~(0x01 | 0x02 | (1u << kCardIrq))));
  m_.Out(0xA1, 0xFF);
  // 4. The DMA channel over the frame: auto-initialise, one or two transfers.
  const DmaChannel d = dma_record();
  m_.Out(d.mask_port, d.mask);
  m_.Out(d.flip_flop_port, 0);
  m_.Out(d.mode_port, d.mode);
  m_.Out(d.address_port, static_cast<uint8_t>(address & 0xFF));
  m_.Out(d.address_port, static_cast<uint8_t>(address >> 8));
  m_.Out(d.page_port, page);
  m_.Out(d.count_port, (dev == kSbProStereo || dev == kSb16Stereo) ? 1 : 0);
  m_.Out(d.count_port, 0);
  m_.Out(d.mask_port, d.unmask);
  // 5. The DSP transfer: blocks of 65536 transfers.
  if (dev == kSb16Stereo) {
    SendDsp(0xB6);  // 16-bit output, auto-initialise, FIFO on
    SendDsp(0x30);  // signed, stereo
    SendDsp(0xFF);
    SendDsp(0xFF);
  } else if (dev == kSbLowSpeed) {
    SendDsp(0x14);
    SendDsp(0xFF);
    SendDsp(0xFF);
  } else {
    SendDsp(0x48);
    SendDsp(0xFF);
    SendDsp(0xFF);
    SendDsp(0x91);
  }
}

void SoundOutput::HaltCard() {
  const DmaChannel d = dma_record();
  if (device_ == kSb16Stereo) {
    SendDsp(0xD9);  // exit auto-initialise
    SendDsp(0xD5);  // pause 16-bit DMA
    m_.Out(d.mask_port, d.mask);
    SendDsp(0xD9);
    SendDsp(0xD5);
    SendDsp(0x42);  // 22050 Hz
    SendDsp(0x56);
    SendDsp(0x22);
    return;
  }
  m_.Out(d.mask_port, d.mask);
  uint16_t unused;
  SbDetect(&unused);  // the DSP reset
  SpeakerOff();
}

void SoundOutput::RemoveCardHandler() {
  m_.Cli();
  p_.SetVector(kCardVector, FarPtr::FromPacked(saved_card_));
  m_.Sti();
}

void SoundOutput::Sb16IrqHandler() {
  m_.In(static_cast<uint16_t>(sb_base_ + 0xF));  // acknowledge the 16-bit interrupt
  SendDsp(0x47);                                 // continue auto-initialise
  m_.Out(0x20, 0x20);
  m_.Sti();
  m_.Cli();
}

void SoundOutput::Sb8IrqHandler(bool high_speed) {
  uint16_t base = sb_base_;
  m_.In(static_cast<uint16_t>(base + 0xE));  // acknowledge the 8-bit interrupt
  m_.Out(0x20, 0x20);
  m_.Sti();
  if (!WaitDsp(kRestartWaitLimit)) {
    // The restart is dropped; each miss shows as the next character in the text screen's
    // first cell.
    auto& mem = m_.mem();
    mem.Write8(0xB800, 1, 1);
    mem.Write8(0xB800, 0, static_cast<uint8_t>(mem.Read8(0xB800, 0) + 1));
    m_.Cli();
    return;
  }
  m_.Out(static_cast<uint16_t>(base + 0xC), high_speed ? 0x48 : 0x14);
  SendDsp(0xFF);
  SendDsp(0xFF);
  if (high_speed) SendDsp(0x91);
  m_.Cli();
}

}  // namespace quavel::sound
