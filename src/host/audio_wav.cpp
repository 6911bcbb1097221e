#include "host/audio_wav.h"

#include <cmath>

namespace quavel::host {

namespace {

// Pieces smaller than this are gathered and written together; larger ones go straight out.
constexpr size_t kDirectBytes = 16 * 1024;
constexpr size_t kGatherBytes = 256 * 1024;

}  // namespace

bool WavOut::Fail(const std::string& what) {
  if (error_.empty()) error_ = path_ + ": " + what;
  return false;
}

bool WavOut::Open(const platform::PcmFormat& f) {
  format_ = f;
  bool exact = asked_ <= 0;
  std::string why;
  if (!exact && !Resampler::Available(&why)) return Fail(why);
  SF_INFO info{};
  info.samplerate = exact ? static_cast<int>(std::lround(f.RateHz())) : asked_;
  info.channels = f.channels;
  info.format = SF_FORMAT_WAV | (exact && f.bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
  file_ = sf_open(path_.c_str(), SFM_WRITE, &info);
  if (!file_) return Fail(sf_strerror(nullptr));
  if (!exact) {
    // What the resampler's ringing puts past full scale is clipped; converted without this,
    // it would wrap to the other side as a loud click.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    resampler_ = std::make_unique<Resampler>(f.channels, asked_);
  }
  return true;
}

bool WavOut::Put(const void* data, size_t bytes) {
  if (bytes >= kDirectBytes) {
    if (!Flush()) return false;
    auto n = static_cast<sf_count_t>(bytes);
    return sf_write_raw(file_, data, n) == n || Fail(sf_strerror(file_));
  }
  const uint8_t* p = static_cast<const uint8_t*>(data);
  pending_.insert(pending_.end(), p, p + bytes);
  return pending_.size() < kGatherBytes || Flush();
}

bool WavOut::PutFloats(const std::vector<float>& samples) {
  auto n = static_cast<sf_count_t>(samples.size() / static_cast<size_t>(format_.channels));
  if (n == 0) return true;
  if (sf_writef_float(file_, samples.data(), n) != n) return Fail(sf_strerror(file_));
  frames_ += static_cast<uint64_t>(n);
  return true;
}

bool WavOut::Write(const std::vector<platform::PcmChunk>& chunks) {
  for (const auto& c : chunks) {
    if (c.frames() == 0) continue;
    if (!file_ && !closed_ && !Open(c.format)) return false;
    if (!file_) return false;
    if (c.format.channels != format_.channels || c.format.bits != format_.bits) {
      continue;  // a device that changed its mode mid-file: not this file's
    }
    if (!resampler_) {
      frames_ += c.frames();
      if (!Put(c.data.data(), c.data.size())) return false;
    } else {
      std::vector<float> in = ToFloat(c), out;
      resampler_->Process(in.data(), c.frames(), c.format.RateHz(), out);
      if (!PutFloats(out)) return false;
    }
  }
  return true;
}

bool WavOut::Flush() {
  auto n = static_cast<sf_count_t>(pending_.size());
  if (n && sf_write_raw(file_, pending_.data(), n) != n) return Fail(sf_strerror(file_));
  pending_.clear();
  return true;
}

bool WavOut::Close() {
  if (!file_) return error_.empty();
  bool ok = Flush();
  if (ok && resampler_) {
    std::vector<float> out;
    resampler_->Process(nullptr, 0, format_.RateHz(), out, true);
    ok = PutFloats(out);
  }
  // sf_close writes the header's sizes and the pad byte of an odd data chunk.
  if (sf_close(file_) != 0 && ok) ok = Fail("write failed");
  file_ = nullptr;
  closed_ = true;
  return ok;
}

}  // namespace quavel::host
