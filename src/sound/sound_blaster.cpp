// The Sound Blaster driver: detection and DSP reset, speaker and Pro mixer, the card's start
// and halt, and its interrupt handlers.
#include "sound/sound_blaster.h"

#include "sound/dsp.h"
#include "sound/rates.h"

namespace quavel::sound {

using platform::FarPtr;
using platform::Regs;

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

// The DMA channel records: 8-bit channel 1 and 16-bit channel 5 (channel 1 of the second
// controller, so the value bytes are the same).
constexpr DmaChannel kChannel1{0x02, 0x03, 0x59, 0x01, 0x05, 0x83, 0x0B, 0x0C, 0x0A};
constexpr DmaChannel kChannel5{0xC4, 0xC6, 0x59, 0x01, 0x05, 0x8B, 0xD6, 0xD8, 0xD4};
}  // namespace

SoundBlaster::SoundBlaster(sys::Program& p, Settings& settings)
    : p_(p),
      m_(p.pc()),
      settings_(settings),
      saved_card_(p),
      frame_off_(p),
      dma_page_(p),
      dma_addr_(p),
      dma_(p.Reserve(DmaChannelRecord::kBytes)),
      area_(p.Reserve(kAreaBytes, 2)) {
  SelectChannel(false);
  frame_off_ = area_;
  irq16_ = p.RegisterHandler("SbIrqHandler 16-bit", [this](Regs&) { Sb16IrqHandler(); });
  irq8_high_ = p.RegisterHandler("SbIrqHandler high-speed", [this](Regs&) { Sb8IrqHandler(true); });
  irq8_low_ = p.RegisterHandler("SbIrqHandler low-speed", [this](Regs&) { Sb8IrqHandler(false); });
}

platform::RecordView SoundBlaster::DmaRecord() const {
  return platform::RecordView(p_.mem(), p_.ds(), dma_);
}

void SoundBlaster::SelectChannel(bool sixteen_bit) {
  DmaChannelRecord::Layout::Write(DmaRecord(), sixteen_bit ? kChannel5 : kChannel1);
}

DmaChannel SoundBlaster::dma_record() const {
  return DmaChannelRecord::Layout::Read(DmaRecord());
}

bool SoundBlaster::FindCard() {
  uint16_t base = kNoCardPort;
  bool found = Detect(&base);
  settings_.base_port = base;
  settings_.found = found ? 1 : 0;
  return found;
}

void SoundBlaster::ClearArea(uint16_t device) {
  auto& mem = m_.mem();
  uint16_t ds = p_.ds();
  mem.Fill(ds, static_cast<uint16_t>(area_ + kBlockA), 0x80, kBlockBytes);
  if (Is16BitDevice(device)) mem.Fill(ds, static_cast<uint16_t>(area_ + kBlockA), 0x00, 4);
  mem.Fill(ds, static_cast<uint16_t>(area_ + kBlockB), 0x80, kBlockBytes);
  mem.Fill(ds, static_cast<uint16_t>(area_ + kBlockA2), 0x80, kBlockBytes);
  mem.Fill(ds, static_cast<uint16_t>(area_ + kBlockB2), 0x80, kBlockBytes);
}

void SoundBlaster::Stop(uint16_t device) {
  HaltCard(device);
  // Fixed masks: only IRQ 7 masked on the master, nothing on the slave.
  m_.Out(kPic1Mask, 0x80);
  m_.Out(kPic2Mask, 0x00);
  RemoveCardHandler();
}

bool SoundBlaster::Detect(uint16_t* base) {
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

bool SoundBlaster::WaitDsp(uint32_t limit) {
  for (uint32_t i = 0; i < limit; ++i)
    if (!(ReadDspStatus() & dsp::kWriteBusy)) return true;
  return false;
}

uint8_t SoundBlaster::ReadDspStatus() {
  return m_.In(static_cast<uint16_t>(settings_.base_port + dsp::kWrite));
}

bool SoundBlaster::SendDsp(uint8_t value) {
  // Bounded: a card that stops answering must not hang the program. The byte is dropped.
  if (!WaitDsp(kDspWaitLimit)) return false;
  m_.Out(static_cast<uint16_t>(settings_.base_port + dsp::kWrite), value);
  return true;
}

void SoundBlaster::SpeakerOn() {
  SendDsp(dsp::kSpeakerOn);
}

void SoundBlaster::SpeakerOff() {
  SendDsp(dsp::kSpeakerOff);
}

void SoundBlaster::SetOutputMode(uint16_t device) {
  uint16_t base = settings_.base_port;
  m_.Out(static_cast<uint16_t>(base + dsp::kMixerAddress), dsp::kMixerOutput);
  WaitDsp(kDspWaitLimit);
  uint8_t stereo = IsStereoDevice(device) ? dsp::kOutputStereo : 0;
  m_.Out(static_cast<uint16_t>(base + dsp::kMixerData),
         static_cast<uint8_t>(dsp::kOutputFilterOff | stereo));
}

void SoundBlaster::Start(uint16_t device) {
  PlaceFrameBuffer(device);
  SetCardRate(device);
  HookCardInterrupt(device);
  ProgramDmaChannel(device);
  StartDspTransfer(device);
}

// Places the frame buffer where the channel's 16-bit address cannot carry into the page.
void SoundBlaster::PlaceFrameBuffer(uint16_t device) {
  uint32_t ds_base = static_cast<uint32_t>(p_.ds()) << 4;
  uint16_t off;
  uint8_t page;
  uint16_t address;
  if (Is16BitDevice(device)) {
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
void SoundBlaster::SetCardRate(uint16_t device) {
  if (Is16BitDevice(device)) {
    SendDsp(dsp::kSetRate);
    SendDsp(kRate44100High);
    SendDsp(kRate44100Low);
  } else {
    SendDsp(dsp::kSetTimeConstant);
    SendDsp(settings_.time_constant);
  }
}

// The card's interrupt handler on vector 0Dh, and only the timer, the keyboard and the card
// let through to the processor.
void SoundBlaster::HookCardInterrupt(uint16_t device) {
  uint16_t dev = device;
  saved_card_ = p_.GetVector(kCardVector).Packed();
  p_.SetVector(kCardVector, Is16BitDevice(dev)                        ? irq16_
                            : kDevices[dev].clock == Clock::kLowSpeed ? irq8_low_
                                                                      : irq8_high_);
  m_.Out(kPic1Mask, static_cast<uint8_t>(0xFF & ~(0x01 | 0x02 | (1u << kCardIrq))));
  m_.Out(kPic2Mask, 0xFF);
}

// The DMA channel over the frame, auto-initialised: two transfers for a stereo frame (two
// bytes on the 8-bit channel, two words on the 16-bit one), one for a mono byte; the count
// register holds one less.
void SoundBlaster::ProgramDmaChannel(uint16_t device) {
  uint16_t dev = device;
  uint16_t address = dma_addr_;
  const DmaChannel d = dma_record();
  m_.Out(d.mask_port, d.mask);
  m_.Out(d.flip_flop_port, 0);
  m_.Out(d.mode_port, d.mode);
  m_.Out(d.address_port, static_cast<uint8_t>(address & 0xFF));
  m_.Out(d.address_port, static_cast<uint8_t>(address >> 8));
  m_.Out(d.page_port, dma_page_);
  m_.Out(d.count_port, IsStereoDevice(dev) ? 1 : 0);
  m_.Out(d.count_port, 0);
  m_.Out(d.mask_port, d.unmask);
}

// The DSP's transfer, in blocks of 65536 transfers: 16-bit signed stereo auto-initialised
// on the 16-bit card; on the others one 8-bit block, which the card's handler starts again
// at the end of each (Sb8IrqHandler).
void SoundBlaster::StartDspTransfer(uint16_t device) {
  uint16_t dev = device;
  if (Is16BitDevice(dev)) {
    SendDsp(dsp::kAutoInit16);
    SendDsp(dsp::kMode16SignedStereo);
    SendDsp(kBlockLengthLow);
    SendDsp(kBlockLengthHigh);
  } else if (kDevices[dev].clock == Clock::kLowSpeed) {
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

void SoundBlaster::HaltCard(uint16_t device) {
  const DmaChannel d = dma_record();
  if (Is16BitDevice(device)) {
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
  Detect(&unused);  // the DSP reset
  SpeakerOff();
}

void SoundBlaster::RemoveCardHandler() {
  m_.Cli();
  p_.SetVector(kCardVector, FarPtr::FromPacked(saved_card_));
  m_.Sti();
}

void SoundBlaster::Sb16IrqHandler() {
  m_.In(static_cast<uint16_t>(settings_.base_port + dsp::kAck16));
  SendDsp(dsp::kContinueAutoInit16);
  m_.Out(kPic1Command, kEndOfInterrupt);
  m_.Sti();
  m_.Cli();
}

void SoundBlaster::Sb8IrqHandler(bool high_speed) {
  uint16_t base = settings_.base_port;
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
