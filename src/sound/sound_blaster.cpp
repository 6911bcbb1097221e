// The Sound Blaster driver: detection and DSP reset, speaker and Pro mixer, the card's start
// and halt, and its interrupt handlers.
#include "sound/dsp.h"
#include "sound/output.h"

namespace quavel::sound {

using platform::FarPtr;

namespace {
// The interrupt controllers' mask registers and the first one's end-of-interrupt command.
constexpr uint16_t kPic1Mask = 0x21, kPic2Mask = 0xA1, kPic1Command = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;
// The length parameter of every transfer: 65536 transfers a block, written as the count
// less one, low byte first.
constexpr uint8_t kBlockLengthLow = 0xFF, kBlockLengthHigh = 0xFF;
// The 16-bit card's rate, 44100 Hz, high byte first.
constexpr uint8_t kRate44100High = 0xAC, kRate44100Low = 0x44;
// The rate the 16-bit card is left at when playback stops: 22050 Hz.
constexpr uint8_t kRate22050High = 0x56, kRate22050Low = 0x22;
}  // namespace

bool SoundOutput::SbDetect(uint16_t* base) {
  m_.Cli();
  for (uint16_t b = 0x210; b <= 0x280; b += 0x10) {
    m_.Out(static_cast<uint16_t>(b + dsp::kReset), 1);
    // The reset pulse must last a few microseconds: an empty loop of 800 (code costs no
    // virtual time here) and four reads of the reset port.
    for (int i = 0; i < 4; ++i) m_.In(static_cast<uint16_t>(b + dsp::kReset));
    m_.Out(static_cast<uint16_t>(b + dsp::kReset), 0);
    for (int i = 0; i < 550; ++i) {
      if (m_.In(static_cast<uint16_t>(b + dsp::kReadData)) == dsp::kReady) {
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
    if (!(ReadDspStatus() & dsp::kWriteBusy)) return true;
  return false;
}

uint8_t SoundOutput::ReadDspStatus() {
  return m_.In(static_cast<uint16_t>(sb_base_ + dsp::kWrite));
}

bool SoundOutput::SendDsp(uint8_t value) {
  // Bounded: a card that stops answering must not hang the program. The byte is dropped.
  if (!WaitDsp(kDspWaitLimit)) return false;
  m_.Out(static_cast<uint16_t>(sb_base_ + dsp::kWrite), value);
  return true;
}

void SoundOutput::SpeakerOn() {
  SendDsp(dsp::kSpeakerOn);
}

void SoundOutput::SpeakerOff() {
  SendDsp(dsp::kSpeakerOff);
}

void SoundOutput::SetOutputMode() {
  uint16_t base = sb_base_;
  m_.Out(static_cast<uint16_t>(base + dsp::kMixerAddress), dsp::kMixerOutput);
  WaitDsp(kDspWaitLimit);
  uint8_t stereo = device_ == kSbProStereo ? dsp::kOutputStereo : 0;
  m_.Out(static_cast<uint16_t>(base + dsp::kMixerData),
         static_cast<uint8_t>(dsp::kOutputFilterOff | stereo));
}

void SoundOutput::StartCard() {
  PlaceFrameBuffer();
  SetCardRate();
  HookCardInterrupt();
  ProgramDmaChannel();
  StartDspTransfer();
}

// Places the frame buffer where the channel's 16-bit address cannot carry into the page.
void SoundOutput::PlaceFrameBuffer() {
  uint32_t ds_base = static_cast<uint32_t>(p_.ds()) << 4;
  uint16_t off;
  uint8_t page;
  uint16_t address;
  if (device_ == kSb16Stereo) {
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
}

// The card's conversion rate: 44100 Hz on the 16-bit card, the time constant on the others.
void SoundOutput::SetCardRate() {
  if (device_ == kSb16Stereo) {
    SendDsp(dsp::kSetRate);
    SendDsp(kRate44100High);
    SendDsp(kRate44100Low);
  } else {
    SendDsp(dsp::kSetTimeConstant);
    SendDsp(time_constant_);
  }
}

// The card's interrupt handler on vector 0Dh, and only the timer, the keyboard and the card
// let through to the processor.
void SoundOutput::HookCardInterrupt() {
  uint16_t dev = device_;
  saved_card_ = p_.GetVector(kCardVector).Packed();
  p_.SetVector(kCardVector, dev == kSb16Stereo   ? irq16_
                            : dev == kSbLowSpeed ? irq8_low_
                                                 : irq8_high_);
  m_.Out(kPic1Mask, static_cast<uint8_t>(0xFF & ~(0x01 | 0x02 | (1u << kCardIrq))));
  m_.Out(kPic2Mask, 0xFF);
}

// The DMA channel over the frame, auto-initialised: two transfers for a stereo frame (two
// bytes on the 8-bit channel, two words on the 16-bit one), one for a mono byte; the count
// register holds one less.
void SoundOutput::ProgramDmaChannel() {
  uint16_t dev = device_;
  uint16_t address = dma_addr_;
  const DmaChannel d = dma_record();
  m_.Out(d.mask_port, d.mask);
  m_.Out(d.flip_flop_port, 0);
  m_.Out(d.mode_port, d.mode);
  m_.Out(d.address_port, static_cast<uint8_t>(address & 0xFF));
  m_.Out(d.address_port, static_cast<uint8_t>(address >> 8));
  m_.Out(d.page_port, dma_page_);
  m_.Out(d.count_port, (dev == kSbProStereo || dev == kSb16Stereo) ? 1 : 0);
  m_.Out(d.count_port, 0);
  m_.Out(d.mask_port, d.unmask);
}

// The DSP's transfer, in blocks of 65536 transfers: 16-bit signed stereo auto-initialised
// on the 16-bit card; on the others one 8-bit block, which the card's handler starts again
// at the end of each (Sb8IrqHandler).
void SoundOutput::StartDspTransfer() {
  uint16_t dev = device_;
  if (dev == kSb16Stereo) {
    SendDsp(dsp::kAutoInit16);
    SendDsp(dsp::kMode16SignedStereo);
    SendDsp(kBlockLengthLow);
    SendDsp(kBlockLengthHigh);
  } else if (dev == kSbLowSpeed) {
    SendDsp(dsp::kSingleCycle8);
    SendDsp(kBlockLengthLow);
    SendDsp(kBlockLengthHigh);
  } else {
    SendDsp(dsp::kSetBlockSize);
    SendDsp(kBlockLengthLow);
    SendDsp(kBlockLengthHigh);
    SendDsp(dsp::kHighSpeed8);
  }
}

void SoundOutput::HaltCard() {
  const DmaChannel d = dma_record();
  if (device_ == kSb16Stereo) {
    SendDsp(dsp::kExitAutoInit16);
    SendDsp(dsp::kPause16);
    m_.Out(d.mask_port, d.mask);
    SendDsp(dsp::kExitAutoInit16);
    SendDsp(dsp::kPause16);
    SendDsp(dsp::kSetRate);
    SendDsp(kRate22050High);
    SendDsp(kRate22050Low);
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
  m_.In(static_cast<uint16_t>(sb_base_ + dsp::kAck16));
  SendDsp(dsp::kContinueAutoInit16);
  m_.Out(kPic1Command, kEndOfInterrupt);
  m_.Sti();
  m_.Cli();
}

void SoundOutput::Sb8IrqHandler(bool high_speed) {
  uint16_t base = sb_base_;
  m_.In(static_cast<uint16_t>(base + dsp::kReadStatus));  // acknowledges the 8-bit interrupt
  m_.Out(kPic1Command, kEndOfInterrupt);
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
  m_.Out(static_cast<uint16_t>(base + dsp::kWrite),
         high_speed ? dsp::kSetBlockSize : dsp::kSingleCycle8);
  SendDsp(kBlockLengthLow);
  SendDsp(kBlockLengthHigh);
  if (high_speed) SendDsp(dsp::kHighSpeed8);
  m_.Cli();
}

}  // namespace quavel::sound
