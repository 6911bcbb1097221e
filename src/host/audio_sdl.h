#pragma once
// The speakers: an SDL audio device at 48 kHz, stereo float, fed through libsamplerate from
// a device's output at its own rate. A mono device plays on both speakers.
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "host/audio_pcm.h"

namespace quavel::host {

class SdlAudio {
 public:
  static constexpr int kRate = 48000;
  SdlAudio() = default;
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Opens the default output device; false with error() set when there is none.
  bool Open();
  void Push(const std::vector<platform::PcmChunk>& chunks);
  // Seconds of sound queued and not yet heard.
  double Queued() const;
  // Plays out what is queued (at most `max_seconds`), then closes.
  void Drain(double max_seconds);
  void Close();
  const std::string& error() const { return error_; }

 private:
  SDL_AudioDeviceID dev_ = 0;
  bool sdl_started_ = false;
  std::unique_ptr<Resampler> resampler_;
  int in_channels_ = 0;
  std::string error_;
};

}  // namespace quavel::host
