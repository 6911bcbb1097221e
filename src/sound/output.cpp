// Device selection and the timer-driven sample handlers.
#include "sound/output.h"

#include <algorithm>
#include <array>
#include <utility>

#include "sound/lpt_dac.h"

namespace quavel::sound {

using platform::FarPtr;
using platform::Regs;

namespace {

constexpr uint16_t kRates[kRateLevels][4] = {
    {10000, 10000, 10000, 5000},  {15000, 13000, 15000, 8000},  {20000, 16000, 20000, 12000},
    {25000, 18000, 25000, 15000}, {30000, 20000, 30000, 17000}, {35000, 23000, 35000, 19000},
    {40000, 27000, 40000, 21000}, {44500, 32000, 44500, 23000},
};

// The 16-bit card's sample: word B * 128 - 32768, low byte first.
inline void PutWord(uint8_t* f, uint16_t sum) {
  uint16_t w = static_cast<uint16_t>((sum << 7) ^ 0x8000);
  f[0] = static_cast<uint8_t>(w);
  f[1] = static_cast<uint8_t>(w >> 8);
}

// The output step: a device's frame (FrameBytes(D) bytes) from one mixed sample. The mono
// devices take the sum of the four voices, the stereo ones voices 2 + 3 first and 1 + 4
// second: the card's left and right halves, the DACs at 0x278 and 0x378 (which the machine
// wires to the same sides, platform/parallel_port.h).
template <uint16_t D>
inline void OutputStep(uint8_t* f, uint16_t mono) {
  static_assert(!IsStereoDevice(D));
  f[0] = static_cast<uint8_t>(mono >> 2);
}
template <uint16_t D>
inline void OutputStep(uint8_t* f, player::StereoSums s) {
  static_assert(IsStereoDevice(D));
  if constexpr (Is16BitDevice(D)) {
    PutWord(f, s.b);
    PutWord(f + 2, s.a);
  } else {
    f[0] = static_cast<uint8_t>(s.b >> 1);
    f[1] = static_cast<uint8_t>(s.a >> 1);
  }
}

}  // namespace

SoundOutput::SoundOutput(sys::Program& p, player::Player& player)
    : p_(p),
      m_(p.pc()),
      player_(player),
      rate_table_(p),
      column_offset_(p),
      device_(p),
      card_settings_(p),
      bound_(p),
      saved_timer_(p),
      handlers_(RegisterSampleHandlers(std::make_index_sequence<kDeviceCount>())),
      card_(p, card_settings_) {
  for (int row = 0; row < kRateLevels; ++row)
    for (int col = 0; col < 4; ++col) rate_table_.set(row * 4 + col, kRates[row][col]);
  for (int d = 0; d < kDeviceCount; ++d) column_offset_.set(d, kDevices[d].rate_column);
}

template <uint16_t D>
FarPtr SoundOutput::RegisterVariant() {
  return p_.RegisterHandler(
      std::string("SampleHandler ") + kDeviceNames[D], [this](Regs&) { SampleHandler<D>(); },
      [this](platform::TimerBatch& batch) { return BatchSampleHandler<D>(batch); });
}

// One handler per row of the device table, in the table's order.
template <size_t... D>
std::array<FarPtr, kDeviceCount> SoundOutput::RegisterSampleHandlers(std::index_sequence<D...>) {
  return {RegisterVariant<static_cast<uint16_t>(D)>()...};
}

uint16_t SoundOutput::RequestedRate(uint16_t device, uint8_t level) {
  if (device >= kDeviceCount || level >= kRateLevels) return 0;
  return rate_table_.get(level * 4u + column_offset_.get(device) / 2u);
}

bool SoundOutput::SelectOutput(uint16_t device, uint16_t rate) {
  // 1. The device.
  device_ = device;
  // 2. The DMA channel: the 16-bit card's stereo mode takes channel 5.
  card_.SelectChannel(Is16BitDevice(device));
  // 3. The mixing rate that the device's divisor really gives.
  uint16_t mix = ComputeMixRate(device, rate);
  player_.mix_rate = mix;
  // 4. The player's timing values: ticks at 50 per second at the default tempo.
  uint16_t per_tick = static_cast<uint16_t>(mix / 50);
  player_.base_samples_per_tick = per_tick;
  player_.samples_per_tick = per_tick;
  player_.tick_countdown = per_tick;
  player_.rate_constant = ComputeRateConstant(mix);
  // 5. The VolumeTable.
  player_.BuildVolumeTable();
  // 6. The handler variant: output step, mixing form and entry behaviour together.
  if (device < kDeviceCount) bound_ = handlers_[device].Packed();
  // 7. Card detection, for every device.
  return card_.FindCard();
}

// --- The timer.

void SoundOutput::SetTimerRate(uint16_t rate) {
  uint16_t divisor = TimerDivisor(rate);
  m_.Out(0x43, 0x36);  // channel 0, low byte then high byte, mode 3, binary
  m_.Out(0x40, static_cast<uint8_t>(divisor & 0xFF));
  m_.Out(0x40, static_cast<uint8_t>(divisor >> 8));
}

void SoundOutput::HookTimer() {
  saved_timer_ = p_.GetVector(0x08).Packed();
  p_.SetVector(0x08, FarPtr::FromPacked(bound_));
}

void SoundOutput::UnhookTimer() {
  p_.SetVector(0x08, FarPtr::FromPacked(saved_timer_));
}

// --- The sample handlers.

template <uint16_t D>
void SoundOutput::SampleHandler() {
  auto& m = m_;
  if constexpr (IsCardDevice(D)) {
    // The card devices let everything in at once: end-of-interrupt, then interrupts on.
    m.Out(0x20, 0x20);
    m.Sti();
  }
  uint8_t f[FrameBytes(D)];
  if constexpr (IsStereoDevice(D)) {
    OutputStep<D>(f, player_.MixStereo());
  } else {
    OutputStep<D>(f, player_.MixMono());
  }
  if constexpr (IsDacDevice(D)) {
    static constexpr auto kPorts = DacPorts<D>();
    for (int i = 0; i < FrameBytes(D); ++i) m.Out(kPorts[i], f[i]);
  } else {
    // The frame buffer the card replays by DMA: the card sees the store as it happens.
    p_.mem().CopyIn(p_.ds(), card_.frame_offset(), f, FrameBytes(D));
  }
  uint16_t left = static_cast<uint16_t>(player_.tick_countdown - 1);
  player_.tick_countdown = left;
  if (left == 0) player_.PlayerTick();
  if constexpr (IsCardDevice(D)) {
    m.Cli();
  } else {
    m.Out(0x20, 0x20);
  }
}

template <uint16_t D>
uint64_t SoundOutput::BatchSampleHandler(platform::TimerBatch& batch) {
  // The machine gives a batch only while no interrupt is in service or waiting, so the
  // end-of-interrupt and the interrupt flag of the single handlers change nothing here.
  uint8_t* f = frames_.data();
  // With checkpoints asked for, a piece ends at each tick (where the player's state beyond
  // the voices changes) and the machine is told; it may end the run there.
  const bool checkpoints = batch.checkpoints();
  uint64_t limit = batch.size();
  uint64_t done = 0;
  while (done < limit) {
    uint64_t piece = std::min<uint64_t>(limit - done, kBatchChunk);
    if (checkpoints) {
      // TickCountdown 0 wraps: the tick comes after 65536 more samples.
      uint32_t countdown = player_.tick_countdown.get();
      piece = std::min<uint64_t>(piece, countdown ? countdown : 0x10000);
    }
    uint32_t n = static_cast<uint32_t>(piece);
    if constexpr (IsStereoDevice(D)) {
      player_.MixBlockStereo(stereo_.data(), n);
      for (uint32_t i = 0; i < n; ++i) OutputStep<D>(f + FrameBytes(D) * i, stereo_[i]);
    } else {
      player_.MixBlockMono(mono_.data(), n);
      for (uint32_t i = 0; i < n; ++i) OutputStep<D>(f + i, mono_[i]);
    }
    if constexpr (IsDacDevice(D)) {
      static constexpr auto kPorts = DacPorts<D>();
      batch.Out(kPorts.data(), FrameBytes(D), f, done, n);
    } else {
      batch.Store(p_.ds(), card_.frame_offset(), FrameBytes(D), f, done, n);
    }
    done += n;
    if (checkpoints) limit = done + batch.Checkpoint(done);
  }
  return done;
}

}  // namespace quavel::sound
