#pragma once
// Sound output: device selection with the timing values it gives the player, the output step
// and sample handler of each device, the timer, the Sound Blaster driver and the start and
// stop of playback.
//
// Selection binds everything that differs between devices: one sample handler per device is
// registered at its own far address, each a straight-line instance with its mixing form,
// output step and entry/exit behaviour fixed at compile time, and selection stores the chosen
// one's address as the bound entry that the timer vector gets. The per-sample path tests
// nothing.
//
// Each handler also has a batch form that the machine may hand a row of due timer interrupts
// to (platform/timer_batch.h): it mixes the batch in blocks (the player's block mixer, ticks
// included) and delivers one frame per interrupt through the batch's timed writes, so every
// frame and every device write comes out as the single interrupts would make them.
#include <array>
#include <cstdint>

#include "platform/pc.h"
#include "platform/record.h"
#include "player/player.h"
#include "sound/rates.h"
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

// Where the program keeps the chosen channel's DmaChannel in its data segment (16 bytes).
struct DmaChannelRecord {
  using AddressPort = platform::Field<uint16_t, 0>;
  using CountPort = platform::Field<uint16_t, 2>;
  using Mode = platform::Field<uint8_t, 4>;
  using Unmask = platform::Field<uint8_t, 5>;
  using Mask = platform::Field<uint8_t, 6>;
  using PagePort = platform::Field<uint16_t, 8>;
  using ModePort = platform::Field<uint16_t, 10>;
  using FlipFlopPort = platform::Field<uint16_t, 12>;
  using MaskPort = platform::Field<uint16_t, 14>;
  static constexpr uint16_t kBytes = 16;
};

class SoundOutput {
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
  // SbBasePort after a detection that found nothing: past the last candidate.
  static constexpr uint16_t kNoCardPort = 0x290;

  SoundOutput(sys::Program& p, player::Player& player);
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // --- Selection.
  // The RateTable entry for a device's column at a rate level (0 for a device above 6).
  uint16_t RequestedRate(uint16_t device, uint8_t level);
  // The seven steps; gives the detection's result.
  bool SelectOutput(uint16_t device, uint16_t rate);

  // --- Playback. Both refuse (false) when playback is already in that state.
  bool StartPlayback(uint16_t module);
  bool StopPlayback();

  // --- Timer (IRQ 0).
  void SetTimerRate(uint16_t rate);
  void HookTimer();
  void UnhookTimer();

  // --- Sound Blaster driver.
  // Detection and DSP reset over 0x210..0x280: the base port, or nothing.
  bool SbDetect(uint16_t* base);
  bool SendDsp(uint8_t value);  // false when the write status never read clear
  void SpeakerOn();
  void SpeakerOff();
  void SetOutputMode();
  void StartCard();
  void HaltCard();
  void RemoveCardHandler();

  // --- State in the data segment.
  uint16_t device() const { return device_; }
  uint16_t sb_base_port() const { return sb_base_; }
  bool card_found() const { return card_found_ != 0; }
  uint8_t time_constant() const { return time_constant_; }
  // Offset in the data segment of the DmaFrameBuffer, and of the SoundBufferArea.
  uint16_t frame_offset() const { return frame_off_; }
  uint16_t area_offset() const { return area_; }
  uint8_t dma_page() const { return dma_page_; }
  uint16_t dma_address() const { return dma_addr_; }
  DmaChannel dma_record();
  platform::FarPtr bound_entry() const { return platform::FarPtr::FromPacked(bound_); }
  platform::FarPtr handler_address(uint16_t device) const { return handlers_[device]; }
  bool playback_active() const { return player_.playback_active.get() != 0; }

 private:
  template <uint16_t D>
  void SampleHandler();
  template <uint16_t D>
  uint64_t BatchSampleHandler(platform::TimerBatch& batch);
  template <uint16_t D>
  void RegisterVariant();
  // The steps of StartCard.
  void PlaceFrameBuffer();
  void SetCardRate();
  void HookCardInterrupt();
  void ProgramDmaChannel();
  void StartDspTransfer();
  void Sb16IrqHandler();
  void Sb8IrqHandler(bool high_speed);
  uint8_t ReadDspStatus();
  bool WaitDsp(uint32_t limit);

  sys::Program& p_;
  platform::Pc& m_;
  player::Player& player_;

  // Data segment.
  sys::VarArray<uint16_t, 32> rate_table_;   // RateTable: 8 rows of 4 columns
  sys::VarArray<uint8_t, 7> column_offset_;  // byte offset of each device's column in a row
  sys::Var<uint16_t> device_;
  sys::Var<uint16_t> sb_base_;
  sys::Var<uint8_t> card_found_;
  sys::Var<uint8_t> time_constant_;
  sys::Var<uint32_t> bound_;        // the bound SampleHandler's far address
  sys::Var<uint32_t> saved_timer_;  // vector 08h found at start
  sys::Var<uint32_t> saved_card_;   // vector 0Dh found at start
  sys::Var<uint16_t> frame_off_;    // the DmaFrameBuffer
  sys::Var<uint8_t> dma_page_;
  sys::Var<uint16_t> dma_addr_;
  void StoreDmaRecord(const DmaChannel& c);
  uint16_t dma_;   // the DmaChannelRecord
  uint16_t area_;  // SoundBufferArea

  // Code addresses.
  std::array<platform::FarPtr, kDeviceCount> handlers_{};
  platform::FarPtr irq16_, irq8_high_, irq8_low_;

  // Scratch of the batch forms: what the single handlers keep in registers.
  static constexpr uint32_t kBatchChunk = 2048;
  std::array<uint16_t, kBatchChunk> mono_{};
  std::array<player::StereoSums, kBatchChunk> stereo_{};
  std::array<uint8_t, kBatchChunk * 4> frames_{};
};

}  // namespace quavel::sound
