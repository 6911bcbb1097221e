#pragma once
// The host's side of a sound device's PCM stream: taking a machine's output for one of the
// seven output devices in the device's own layout (the DACs' latch pair gives one channel
// for a single DAC, both for the pair), samples as floats, and a streaming resampler.
#include <samplerate.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pcm_stream.h"

namespace quavel::host {

// What the device has put out since the last call: the card's stream for the card devices,
// the latch written by a single DAC (one channel) or both latches (0x278 left) for the pair.
std::vector<platform::PcmChunk> TakeDeviceOutput(platform::Machine& m, int device);

// Interleaved samples of a chunk as floats in -1..1.
std::vector<float> ToFloat(const platform::PcmChunk& c);

// libsamplerate over a stream whose rate may change from chunk to chunk. The library is
// loaded the first time a resampler is wanted: a render at the device's own rate never
// loads it.
class Resampler {
 public:
  static constexpr const char* kLibrary = "libsamplerate.so.0";
  // Loads the library once per process; false with the reason when it cannot be used.
  static bool Available(std::string* error = nullptr);
  Resampler(int channels, double out_rate, int quality = SRC_SINC_MEDIUM_QUALITY);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;
  // Frames of `channels` interleaved floats at in_rate; appends the output to `out`.
  void Process(const float* in, size_t frames, double in_rate, std::vector<float>& out,
               bool end = false);

 private:
  SRC_STATE* st_ = nullptr;
  int channels_;
  double out_rate_;
};

}  // namespace quavel::host
