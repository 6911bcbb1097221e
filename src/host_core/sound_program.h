#pragma once
// The program's sound path without its show, for the tools that play or measure a module on a
// machine of their own (quavel-play, the song-length measure, the benchmarks): the program as
// DOS loaded it, its memory beyond the stack handed back to DOS as start-up does, its files,
// its player and its sound output. `Select` then chooses a device and rate level through the
// program's own selection, as the setup screen does, so that every tool plays at the rate and
// with the timing values the show would have.
#include <cstdint>

#include "platform/machine.h"
#include "player/player.h"
#include "sound/output.h"
#include "sys/files.h"
#include "sys/program.h"

namespace quavel::host {

// What the device selection gives the player for a device (a row of sound::kDevices) and rate
// level (0..sys::kRateLevels - 1).
struct MixTiming {
  uint16_t mix_rate = 0;
  uint16_t base_samples_per_tick = 0;
  uint16_t rate_constant = 0;
  bool stereo = false;  // devices 1, 4 and 6 mix two pair sums
};

class SoundProgram {
 public:
  SoundProgram(platform::Machine& m, const platform::EntryRegs& entry,
               player::MixerForm form = player::MixerForm::kFastest);
  SoundProgram(const SoundProgram&) = delete;
  SoundProgram& operator=(const SoundProgram&) = delete;

  // SelectOutput with the rate table's entry for the level (the device and level must be a
  // valid choice, sound::IsValidChoice): the mixing rate the device's divisor gives, the
  // player's timing values and volume table, the card's detection. True when the card was
  // found.
  bool Select(int device, int rate_level);
  // The timing values the last Select gave the player.
  MixTiming timing() const;

  sys::Program program;
  sys::Files files;
  player::Player player;
  sound::SoundOutput output;

 private:
  bool stereo_ = false;
};

}  // namespace quavel::host
