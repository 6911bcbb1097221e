#pragma once
// The module player: a loaded MOD module, four voices mixed through the VolumeTable, the row
// sequencer on its tick clock, the tick effects and the control interface the show uses.
//
// This header is the contract between the player and the sound output: the sound layer's
// selection sets the timing values below, and its sample handler calls MixMono or
// MixStereo once per output sample, counts TickCountdown down and calls PlayerTick when it
// reaches 0 (or calls the block forms, which must give exactly the same samples).
#include <cstdint>
#include <optional>

#include "sys/files.h"
#include "sys/program.h"

namespace quavel::player {

// The two sums of the stereo mixing form: voices 1 + 4 and voices 2 + 3, each 0..510.
struct StereoSums {
  uint16_t a;
  uint16_t b;
};

class Player {
 public:
  Player(sys::Program& p, sys::Files& files);

  // --- Module loading. The module is named by the segment of its header block.
  // `name` is a zero-terminated file name in the data segment.
  std::optional<uint16_t> LoadModule(uint16_t name, bool cut_at_loop_end);
  // Refused (false) while playback_active is set.
  bool FreeModule(uint16_t module);

  // --- Voices and mixer.
  void BuildVolumeTable();
  uint16_t MixMono();      // 0..1020, silence 512
  StereoSums MixStereo();  // each 0..510, silence 256
  // n output samples, each exactly as MixMono/MixStereo followed by the tick count
  // (TickCountdown decremented, PlayerTick when it reaches 0) would give them.
  void MixBlockMono(uint16_t* out, uint32_t n);
  void MixBlockStereo(StereoSums* out, uint32_t n);

  // --- Sequencer.
  void PlayerTick();

  // --- Player control.
  void StartSong(uint16_t module);
  bool IsSongRunning();      // a read of SongRunning: a synchronisation point
  uint16_t TakeSyncValue();  // takes and clears SyncValue in one step

  // Timing values, set by the device selection and used by the player.
  sys::Var<uint16_t> mix_rate;
  sys::Var<uint16_t> base_samples_per_tick;
  sys::Var<uint16_t> samples_per_tick;
  sys::Var<uint16_t> tick_countdown;
  sys::Var<uint16_t> rate_constant;
  // PlaybackActive: set and cleared by the sound layer's start and stop.
  sys::Var<uint8_t> playback_active;
};

}  // namespace quavel::player
