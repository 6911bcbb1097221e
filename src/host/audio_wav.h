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

class WavOut {
 public:
  // rate 0: the device's own rate (rounded to whole hertz for the header).
  WavOut(std::string path, int rate = 0) : path_(std::move(path)), asked_(rate) {}
  ~WavOut() { Close(); }
  WavOut(const WavOut&) = delete;
  WavOut& operator=(const WavOut&) = delete;

  // Chunks of the device's output; the first fixes the file's format. False on a write error.
  bool Write(const std::vector<platform::PcmChunk>& chunks);
  bool Close();
  const std::string& error() const { return error_; }
  uint64_t frames() const { return frames_; }

 private:
  bool Open(const platform::PcmFormat& f);
  bool Put(const void* data, size_t bytes);
  bool PutFloats(const std::vector<float>& samples);
  bool Flush();
  bool Fail(const std::string& what);
  std::string path_;
  int asked_;
  SNDFILE* file_ = nullptr;
  platform::PcmFormat format_;
  std::unique_ptr<Resampler> resampler_;
  std::string error_;
  uint64_t frames_ = 0;
  bool closed_ = false;
  std::vector<uint8_t> pending_;  // small pieces gathered for one write
};

}  // namespace quavel::host
