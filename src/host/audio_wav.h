#pragma once
// A WAV file of a device's output: at the device's own rate, sample for sample as the device
// played it (unsigned 8-bit or signed 16-bit), or resampled to a rate asked for (16-bit).
#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/audio_pcm.h"

namespace quavel::host {

// The path that writes the WAV to standard output, as a stream (the header's sizes as
// streaming writers leave them; put right at the end when standard output is a file).
inline constexpr const char* kStandardOutput = "-";

// The rates a WAV may be resampled to: from the telephone's 4 kHz to eight times 48 kHz.
// Anything outside is a typing error, and a rate of 1 Hz or of billions gives the resampler
// nothing to do or gigabytes to fill.
inline constexpr int kMinWavRate = 4000, kMaxWavRate = 384000;

class WavOut {
 public:
  // rate 0: the device's own rate (rounded to whole hertz for the header); another rate is
  // refused at the first write unless it is within kMinWavRate..kMaxWavRate. `background`:
  // the chunks handed over by value are written by a thread of the file's own while the
  // caller makes the next ones (a write error then shows at a later Write or at Close).
  WavOut(std::string path, int rate = 0, bool background = false);
  ~WavOut();
  WavOut(const WavOut&) = delete;
  WavOut& operator=(const WavOut&) = delete;

  // Chunks of the device's output; the first fixes the file's format. False on a write error.
  bool Write(const std::vector<platform::PcmChunk>& chunks);
  bool Write(std::vector<platform::PcmChunk>&& chunks);
  bool Close();
  const std::string& error() const { return error_; }
  uint64_t frames() const { return frames_; }

 private:
  bool WriteNow(const std::vector<platform::PcmChunk>& chunks);
  bool Open(const platform::PcmFormat& f);
  bool Put(const void* data, size_t bytes);
  bool PutFloats(const std::vector<float>& samples);
  bool Flush();
  bool Fail(const std::string& what);
  SNDFILE* OpenStream(SF_INFO& info);
  bool FinishStream();
  int stream_bits_ = 16, stream_rate_ = 0;
  sf_count_t stream_bytes_ = 0;  // samples written to standard output
  static SF_VIRTUAL_IO kStreamIo;
  std::string path_;
  int asked_;
  SNDFILE* file_ = nullptr;
  platform::PcmFormat format_;
  std::unique_ptr<Resampler> resampler_;
  std::string error_;
  uint64_t frames_ = 0;
  bool closed_ = false;
  std::vector<uint8_t> pending_;  // small pieces gathered for one write
  struct Background;
  std::unique_ptr<Background> background_;
};

}  // namespace quavel::host
