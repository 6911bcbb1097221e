#pragma once
// The speakers: an SDL audio device at 48 kHz, stereo float, fed through libsamplerate from
// a device's output at its own rate. A mono device plays on both speakers.
//
// SDL2 is loaded when a device is opened, not when the program starts: quavel-play renders
// files without it, and only its speaker mode (and the window program, which links SDL2 for
// its window anyway) pays for loading it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio_pcm.h"

namespace quavel::host {

struct SdlAudioApi;

class SdlAudio {
 public:
  static constexpr int kRate = 48000;
  // Frames in the device's own buffer, which plays out after the queue.
  static constexpr int kBufferFrames = 1024;
  // The shared library that holds SDL2.
  static constexpr const char* kLibrary = "libSDL2-2.0.so.0";

  explicit SdlAudio(std::string library = kLibrary);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Loads SDL2 and opens the default output device; false with error() set when SDL2 cannot
  // be loaded or there is no device. The libraries' own notes on the way are kept off the
  // standard error unless `verbose`.
  bool Open(bool verbose = false);
  void Push(const std::vector<platform::PcmChunk>& chunks);
  // Holds the device (it plays silence, the queue waits) or lets it go on.
  void Pause(bool paused);
  // Seconds of sound queued and not yet taken by the device.
  double Queued() const;
  // Seconds of sound in the device's own buffer, which plays out after the queue.
  double BufferSeconds() const { return static_cast<double>(buffer_frames_) / kRate; }
  // Plays out what is queued (at most `max_seconds`), then closes.
  void Drain(double max_seconds);
  void Close();
  const std::string& error() const { return error_; }

 private:
  // Interleaved samples at kRate, mono ones put on both speakers.
  void Queue(std::vector<float> out, int channels);
  std::string library_;
  std::unique_ptr<SdlAudioApi> api_;
  uint32_t dev_ = 0;
  bool sdl_started_ = false;
  std::unique_ptr<Resampler> resampler_;
  int in_channels_ = 0;
  double in_rate_ = 0;
  int buffer_frames_ = kBufferFrames;
  bool verbose_ = false;
  bool playing_ = false;
  bool paused_ = false;
  std::string error_;
};

}  // namespace quavel::host
