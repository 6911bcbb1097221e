#include "host/audio_wav.h"

#include <cmath>

namespace quavel::host {

bool WavOut::Open(const platform::PcmFormat& f) {
  format_ = f;
  channels_ = f.channels;
  rate_ = asked_ > 0 ? asked_ : static_cast<int>(std::lround(f.RateHz()));
  SF_INFO info{};
  info.samplerate = rate_;
  info.channels = channels_;
  bool exact = asked_ <= 0;
  info.format = SF_FORMAT_WAV | (exact && f.bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
  file_ = sf_open(path_.c_str(), SFM_WRITE, &info);
  if (!file_) {
    error_ = path_ + ": " + sf_strerror(nullptr);
    return false;
  }
  if (!exact) resampler_ = std::make_unique<Resampler>(channels_, rate_);
  return true;
}

bool WavOut::Write(const std::vector<platform::PcmChunk>& chunks) {
  for (const auto& c : chunks) {
    if (c.frames() == 0) continue;
    if (!file_ && !closed_ && !Open(c.format)) return false;
    if (!file_) return false;
    if (c.format.channels != format_.channels || c.format.bits != format_.bits) {
      skipped_ += c.frames();  // a device that changed its mode mid-file: not this file's
      continue;
    }
    if (!resampler_) {
      pending_.insert(pending_.end(), c.data.begin(), c.data.end());
      frames_ += c.frames();
      if (pending_.size() >= (1u << 20) && !Flush()) return false;
    } else {
      std::vector<float> in = ToFloat(c), out;
      resampler_->Process(in.data(), c.frames(), c.format.RateHz(), out);
      sf_writef_float(file_, out.data(), static_cast<sf_count_t>(out.size() / channels_));
      frames_ += out.size() / channels_;
    }
  }
  return true;
}

bool WavOut::Flush() {
  sf_count_t n = static_cast<sf_count_t>(pending_.size());
  if (n && sf_write_raw(file_, pending_.data(), n) != n) {
    error_ = path_ + ": write failed";
    return false;
  }
  pending_.clear();
  return true;
}

bool WavOut::Close() {
  if (!file_) return error_.empty();
  Flush();
  if (resampler_) {
    std::vector<float> out;
    resampler_->Process(nullptr, 0, format_.RateHz(), out, true);
    sf_writef_float(file_, out.data(), static_cast<sf_count_t>(out.size() / channels_));
    frames_ += out.size() / channels_;
  }
  bool ok = sf_close(file_) == 0;
  file_ = nullptr;
  closed_ = true;
  return ok;
}

}  // namespace quavel::host
