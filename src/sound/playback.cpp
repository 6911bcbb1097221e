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
  bool card = IsCardDevice(dev) && card_found_ != 0;
  if (card && dev != kSb16Stereo) {
    SpeakerOn();
    if (dev != kSbLowSpeed) SetOutputMode();
  }
  player_.StartSong(module);
  auto& mem = m_.mem();
  uint16_t ds = p_.ds();
  mem.Fill(ds, static_cast<uint16_t>(area_ + kBlockA), 0x80, kBlockBytes);
  if (dev == kSb16Stereo) mem.Fill(ds, static_cast<uint16_t>(area_ + kBlockA), 0x00, 4);
  mem.Fill(ds, static_cast<uint16_t>(area_ + kBlockB), 0x80, kBlockBytes);
  mem.Fill(ds, static_cast<uint16_t>(area_ + kBlockA2), 0x80, kBlockBytes);
  mem.Fill(ds, static_cast<uint16_t>(area_ + kBlockB2), 0x80, kBlockBytes);
  uint16_t mix = player_.mix_rate;
  if (IsCardDevice(dev)) {
    time_constant_ = ComputeTimeConstant(dev, mix);
    if (card) StartCard();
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
  if (card_found_ != 0) {
    HaltCard();
    // Fixed masks: only IRQ 7 masked on the master, nothing on the slave.
    m_.Out(0x21, 0x80);
    m_.Out(0xA1, 0x00);
    RemoveCardHandler();
  }
  SetTimerRate(0);  // divisor 0 counts 65536: the BIOS's 18.2 Hz
  UnhookTimer();
  m_.Sti();
  return true;
}

}  // namespace quavel::sound
