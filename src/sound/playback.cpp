// Playback start and stop.
#include "sound/output.h"

namespace quavel::sound {

bool SoundOutput::StartPlayback(uint16_t module) {
  if (player_.playback_active.get() == 1) return false;
  uint16_t dev = device_;
  // A device number that bound no handler has nothing to hook the timer to.
  if (dev >= kDeviceCount) return false;
  player_.playback_active = 1;
  // With no card found, the timer and the player still run; the frames go nowhere.
  bool card = IsCardDevice(dev) && card_.found();
  if (card && !Is16BitDevice(dev)) {
    card_.SpeakerOn();
    if (kDevices[dev].clock == Clock::kHighSpeed) card_.SetOutputMode(dev);
  }
  player_.StartSong(module);
  // The card's frame area starts at silence whatever the device (the DACs leave it so).
  card_.ClearArea(dev);
  uint16_t mix = player_.mix_rate;
  if (IsCardDevice(dev)) {
    card_.set_time_constant(ComputeTimeConstant(dev, mix));
    if (card) card_.Start(dev);
  }
  HookTimer();
  SetTimerRate(mix);
  // A show that fails while the music plays gives the timer, the vectors and the card back.
  p_.OnFailure("playback", [this] { StopPlayback(); });
  return true;
}

bool SoundOutput::StopPlayback() {
  if (player_.playback_active.get() == 0) return false;
  player_.playback_active = 0;
  p_.DropFailureHandler("playback");
  uint16_t dev = device_;
  if (IsDacDevice(dev)) {
    SetTimerRate(0);
    UnhookTimer();
    return true;
  }
  m_.Cli();
  if (card_.found()) card_.Stop(dev);
  SetTimerRate(0);  // divisor 0 counts 65536: the BIOS's 18.2 Hz
  UnhookTimer();
  m_.Sti();
  return true;
}

}  // namespace quavel::sound
