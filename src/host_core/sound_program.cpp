/*
 * Builds the program's sound objects on one machine, passes a device choice to the output and
 * reads the resulting timing back from the player.
 */
#include "host_core/sound_program.h"

#include "sound/rates.h"

namespace quavel::host {

SoundProgram::SoundProgram(platform::Machine& m, const platform::EntryRegs& entry,
                           player::MixerForm form)
    : program(m.pc(), entry),
      files(program),
      player(program, files, form),
      output(program, player) {
  program.ShrinkMemory();
}

bool SoundProgram::Select(int device, int rate_level) {
  auto d = static_cast<uint16_t>(device);
  // Set before the selection and kept whatever it returns, so timing() describes this device even
  // when its card was not found.
  stereo_ = sound::IsStereoDevice(d);
  return output.SelectOutput(d, output.RequestedRate(d, static_cast<uint8_t>(rate_level)));
}

MixTiming SoundProgram::timing() const {
  MixTiming t;
  t.mix_rate = player.mix_rate;
  t.base_samples_per_tick = player.base_samples_per_tick;
  t.rate_constant = player.rate_constant;
  t.stereo = stereo_;
  return t;
}

}  // namespace quavel::host
