#pragma once
// The Sound Blaster driver: the card family of the sound output (Pro mono and stereo, the
// low-speed mode, the 16-bit card). It finds the card, resets and programs its DSP and mixer,
// places the frame buffer that the card replays by auto-initialised DMA, programs the DMA
// channel, hooks the card's interrupt and starts and halts the transfer. The sample handlers
// (sound/output.h) store each frame into its frame buffer; the card's own interrupt handlers
// restart the 8-bit transfers and acknowledge the 16-bit one.
//
// It reaches the card only through its ports and the DMA controller's, and the vector table
// through DOS, like the rest of the program.
#include <cstdint>

#include "platform/pc.h"
#include "platform/record.h"
#include "sys/program.h"

namespace quavel::sound {

// The ports and values that program the card's DMA channel.
struct DmaChannel {
  uint16_t address_port;
  uint16_t count_port;
  uint8_t mode;
  uint8_t unmask;
  uint8_t mask;
  uint16_t page_port;
  uint16_t mode_port;
  uint16_t flip_flop_port;
  uint16_t mask_port;
};

// Where the driver keeps the chosen channel's DmaChannel in its data segment (16 bytes).
struct DmaChannelRecord {
  using AddressPort = platform::MemberField<&DmaChannel::address_port, 0>;
  using CountPort = platform::MemberField<&DmaChannel::count_port, platform::After<AddressPort>>;
  using Mode = platform::MemberField<&DmaChannel::mode, platform::After<CountPort>>;
  using Unmask = platform::MemberField<&DmaChannel::unmask, platform::After<Mode>>;
  using Mask = platform::MemberField<&DmaChannel::mask, platform::After<Unmask>>;
  // A free byte keeps the port numbers word-aligned.
  using PagePort = platform::MemberField<&DmaChannel::page_port, platform::After<Mask, 1>>;
  using ModePort = platform::MemberField<&DmaChannel::mode_port, platform::After<PagePort>>;
  using FlipFlopPort =
      platform::MemberField<&DmaChannel::flip_flop_port, platform::After<ModePort>>;
  using MaskPort = platform::MemberField<&DmaChannel::mask_port, platform::After<FlipFlopPort>>;
  using Layout =
      platform::RecordLayout<DmaChannel, platform::After<MaskPort>, AddressPort, CountPort, Mode,
                             Unmask, Mask, PagePort, ModePort, FlipFlopPort, MaskPort>;
  static constexpr uint16_t kBytes = Layout::kBytes;
};
static_assert(DmaChannelRecord::PagePort::kOffset == 8 && DmaChannelRecord::kBytes == 16,
              "the port words lie word-aligned, in 16 bytes");

class SoundBlaster {
 public:
  // SoundBufferArea: four blocks of 3000 bytes at these offsets (12008 bytes).
  static constexpr uint16_t kBlockA = 0, kBlockB = 3008, kBlockA2 = 6008, kBlockB2 = 9008;
  static constexpr uint16_t kBlockBytes = 3000;
  static constexpr uint16_t kAreaBytes = 12008;
  static constexpr uint8_t kCardIrq = 5;
  static constexpr uint8_t kCardVector = 0x0D;
  // Write-status reads before a DSP byte is given up (a card that answers needs a few).
  static constexpr uint32_t kDspWaitLimit = 65536;
  // Reads of the write status in the 8-bit card handlers' first wait.
  static constexpr uint32_t kRestartWaitLimit = 254;
  // The base port after a detection that found nothing: past the last candidate.
  static constexpr uint16_t kNoCardPort = 0x290;

  // What the device selection finds and sets. The program keeps these three between the
  // device number and the timer's variables, so the sound output reserves them there and
  // hands them to the driver.
  struct Settings {
    explicit Settings(sys::Program& p) : base_port(p, 0x220), found(p), time_constant(p) {}
    sys::Var<uint16_t> base_port;
    sys::Var<uint8_t> found;
    sys::Var<uint8_t> time_constant;
  };

  // Reserves the rest of the driver's data (the saved vector, the frame buffer's place, the
  // DMA channel record and the SoundBufferArea) and registers the card's interrupt handlers.
  SoundBlaster(sys::Program& p, Settings& settings);
  SoundBlaster(const SoundBlaster&) = delete;
  SoundBlaster& operator=(const SoundBlaster&) = delete;

  // --- Selection.
  // The DMA channel for a device: 16-bit channel 5 for the 16-bit card, 8-bit channel 1
  // otherwise.
  void SelectChannel(bool sixteen_bit);
  // Detection and DSP reset over 0x210..0x280, remembered in the settings.
  bool FindCard();
  void set_time_constant(uint8_t tc) { settings_.time_constant = tc; }

  // --- Playback, for a card device (rates.h).
  // The four blocks of the area at the 8-bit silence, the 16-bit card's first frame at its
  // zero word.
  void ClearArea(uint16_t device);
  void SpeakerOn();
  void SpeakerOff();
  void SetOutputMode(uint16_t device);  // the Pro mixer: filter off, stereo or mono
  void Start(uint16_t device);
  // The transfer halted, the interrupt masks fixed and the card's vector given back.
  void Stop(uint16_t device);

  // --- The DSP, as the driver talks to it.
  // Detection and DSP reset over 0x210..0x280: the base port, or nothing.
  bool Detect(uint16_t* base);
  bool SendDsp(uint8_t value);  // false when the write status never read clear

  // --- State in the data segment.
  uint16_t base_port() const { return settings_.base_port; }
  bool found() const { return settings_.found != 0; }
  uint8_t time_constant() const { return settings_.time_constant; }
  // Offset in the data segment of the DmaFrameBuffer, and of the SoundBufferArea.
  uint16_t frame_offset() const { return frame_off_; }
  uint16_t area_offset() const { return area_; }
  uint8_t dma_page() const { return dma_page_; }
  uint16_t dma_address() const { return dma_addr_; }
  DmaChannel dma_record() const;

 private:
  // The steps of Start.
  void PlaceFrameBuffer(uint16_t device);
  void SetCardRate(uint16_t device);
  void HookCardInterrupt(uint16_t device);
  void ProgramDmaChannel(uint16_t device);
  void StartDspTransfer(uint16_t device);
  // The steps of Stop.
  void HaltCard(uint16_t device);
  void RemoveCardHandler();
  // The card's interrupt handlers.
  void Sb16IrqHandler();
  void Sb8IrqHandler(bool high_speed);
  uint8_t ReadDspStatus();
  bool WaitDsp(uint32_t limit);
  platform::RecordView DmaRecord() const;

  sys::Program& p_;
  platform::Pc& m_;
  Settings& settings_;

  // Data segment.
  sys::Var<uint32_t> saved_card_;  // vector 0Dh found at start
  sys::Var<uint16_t> frame_off_;   // the DmaFrameBuffer
  sys::Var<uint8_t> dma_page_;
  sys::Var<uint16_t> dma_addr_;
  uint16_t dma_;   // the DmaChannelRecord
  uint16_t area_;  // SoundBufferArea

  // Code addresses.
  platform::FarPtr irq16_, irq8_high_, irq8_low_;
};

}  // namespace quavel::sound
