#include "host/audio_wav.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace quavel::host {

namespace {

constexpr size_t kHeaderBytes = 44;
// Pieces smaller than this are gathered and written together; larger ones go straight out.
constexpr size_t kDirectBytes = 16 * 1024;
constexpr size_t kGatherBytes = 256 * 1024;
// The largest data chunk a RIFF size field can describe.
constexpr uint64_t kMaxData = 0xFFFFFFFFull - (kHeaderBytes - 8) - 1;

void Le16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Le32(uint8_t* p, uint32_t v) {
  Le16(p, v & 0xFFFF);
  Le16(p + 2, v >> 16);
}

// The RIFF header of a PCM file whose data chunk holds `data` bytes (an odd chunk is
// followed by one pad byte, which the RIFF size counts).
void Header(uint8_t* h, int rate, int channels, int bits, uint64_t data) {
  uint32_t block = static_cast<uint32_t>(channels * bits / 8);
  uint32_t size = static_cast<uint32_t>(data);
  std::memcpy(h, "RIFF", 4);
  Le32(h + 4, static_cast<uint32_t>(kHeaderBytes - 8) + size + (size & 1));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Le32(h + 16, 16);
  Le16(h + 20, 1);  // PCM
  Le16(h + 22, static_cast<uint32_t>(channels));
  Le32(h + 24, static_cast<uint32_t>(rate));
  Le32(h + 28, static_cast<uint32_t>(rate) * block);
  Le16(h + 32, block);
  Le16(h + 34, static_cast<uint32_t>(bits));
  std::memcpy(h + 36, "data", 4);
  Le32(h + 40, size);
}

}  // namespace

bool WavOut::Fail(const std::string& what) {
  if (error_.empty()) error_ = path_ + ": " + what;
  return false;
}

bool WavOut::Open(const platform::PcmFormat& f) {
  format_ = f;
  channels_ = f.channels;
  rate_ = asked_ > 0 ? asked_ : static_cast<int>(std::lround(f.RateHz()));
  bool exact = asked_ <= 0;
  bits_ = exact && f.bits == 8 ? 8 : 16;
  std::string why;
  if (!exact && !Resampler::Available(&why)) return Fail(why);
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) return Fail(std::strerror(errno));
  // The header's sizes are filled in at the end.
  uint8_t h[kHeaderBytes];
  Header(h, rate_, channels_, bits_, 0);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) return Fail("write failed");
  if (!exact) resampler_ = std::make_unique<Resampler>(channels_, rate_);
  return true;
}

bool WavOut::Put(const void* data, size_t bytes) {
  if (data_bytes_ + pending_.size() + bytes > kMaxData) return Fail("too long for a WAV file");
  if (bytes >= kDirectBytes) {
    if (!Flush()) return false;
    if (std::fwrite(data, 1, bytes, file_) != bytes) return Fail("write failed");
    data_bytes_ += bytes;
    return true;
  }
  const uint8_t* p = static_cast<const uint8_t*>(data);
  pending_.insert(pending_.end(), p, p + bytes);
  return pending_.size() < kGatherBytes || Flush();
}

bool WavOut::PutFloats(const std::vector<float>& samples) {
  // Full scale is 32767, as the usual float-to-PCM conversion has it; what the resampler's
  // ringing puts beyond full scale is clipped (a wrap would turn it into a loud click).
  std::vector<uint8_t> out(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    long v = std::lrintf(samples[i] * 32767.0f);
    v = std::min<long>(32767, std::max<long>(-32768, v));
    Le16(out.data() + 2 * i, static_cast<uint16_t>(v));
  }
  frames_ += samples.size() / static_cast<size_t>(channels_);
  return Put(out.data(), out.size());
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
  size_t n = pending_.size();
  if (n && std::fwrite(pending_.data(), 1, n, file_) != n) return Fail("write failed");
  data_bytes_ += n;
  pending_.clear();
  return true;
}

bool WavOut::Close() {
  if (!file_) return error_.empty();
  bool ok = Flush();
  if (ok && resampler_) {
    std::vector<float> out;
    resampler_->Process(nullptr, 0, format_.RateHz(), out, true);
    ok = PutFloats(out) && Flush();
  }
  if (ok && (data_bytes_ & 1)) {
    const uint8_t pad = 0;
    ok = std::fwrite(&pad, 1, 1, file_) == 1 || Fail("write failed");
  }
  if (ok) {
    uint8_t h[kHeaderBytes];
    Header(h, rate_, channels_, bits_, data_bytes_);
    ok = (std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h) ||
         Fail("write failed");
  }
  if (std::fclose(file_) != 0 && ok) ok = Fail("write failed");
  file_ = nullptr;
  closed_ = true;
  return ok;
}

}  // namespace quavel::host
