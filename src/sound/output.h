#pragma once
// Sound output: device selection with the timing values it gives the player, the output step
// and sample handler of each device, the timer and the start and stop of playback. The two
// device families: the parallel-port DACs are nothing but latches that the output step writes
// (sound/lpt_dac.h); the cards have a driver of their own (sound/sound_blaster.h).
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
#include <utility>

#include "platform/pc.h"
#include "platform/record.h"
#include "player/player.h"
#include "sound/rates.h"
#include "sound/sound_blaster.h"
#include "sys/program.h"

namespace quavel::sound {

class SoundOutput {
 public:
  SoundOutput(sys::Program& p, player::Player& player);
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // --- Selection.
  // The RateTable entry for a device's column at a rate level (0 for no such device or level).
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

  // --- The card driver, and what selection keeps in the data segment.
  SoundBlaster& card() { return card_; }
  uint16_t device() const { return device_; }
  platform::FarPtr bound_entry() const { return platform::FarPtr::FromPacked(bound_); }
  platform::FarPtr handler_address(uint16_t device) const { return handlers_[device]; }
  bool playback_active() const { return player_.playback_active.get() != 0; }

 private:
  template <uint16_t D>
  void SampleHandler();
  template <uint16_t D>
  uint64_t BatchSampleHandler(platform::TimerBatch& batch);
  template <uint16_t D>
  platform::FarPtr RegisterVariant();
  template <size_t... D>
  std::array<platform::FarPtr, kDeviceCount> RegisterSampleHandlers(std::index_sequence<D...>);

  sys::Program& p_;
  platform::Pc& m_;
  player::Player& player_;

  // Data segment.
  sys::VarArray<uint16_t, kRateLevels * 4> rate_table_;  // RateTable: a row of 4 columns a level
  sys::VarArray<uint8_t, kDeviceCount> column_offset_;   // each device's column's byte offset
  sys::Var<uint16_t> device_;
  SoundBlaster::Settings card_settings_;
  sys::Var<uint32_t> bound_;        // the bound SampleHandler's far address
  sys::Var<uint32_t> saved_timer_;  // vector 08h found at start

  // Code addresses: one sample handler per device, registered before the card's handlers.
  std::array<platform::FarPtr, kDeviceCount> handlers_;
  SoundBlaster card_;

  // Scratch of the batch forms: what the single handlers keep in registers.
  static constexpr uint32_t kBatchChunk = 2048;
  std::array<uint16_t, kBatchChunk> mono_{};
  std::array<player::StereoSums, kBatchChunk> stereo_{};
  std::array<uint8_t, kBatchChunk * 4> frames_{};
};

}  // namespace quavel::sound
