#pragma once
// The host's side of a sound device's PCM stream (taken from the machine by Speakers):
// samples as floats, and a streaming resampler.
#include <samplerate.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pcm_stream.h"

namespace quavel::host {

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
  // Frames of `channels` interleaved floats at in_rate; appends the output to `out`. False
  // when the library refused (error() says why): the ratio out of its range, for instance.
  bool Process(const float* in, size_t frames, double in_rate, std::vector<float>& out,
               bool end = false);
  // Why the resampler cannot work or last failed; empty when it works.
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  SRC_STATE* st_ = nullptr;
  int channels_;
  double out_rate_;
};

}  // namespace quavel::host
