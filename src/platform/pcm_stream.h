#pragma once
// What a sound device puts out: PCM frames at the device's own rate, each stamped with the
// virtual time at which the hardware produced it. The host drains the stream and turns it
// into sound (a resampler and the audio device, or a file).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace quavel::platform {

struct PcmFormat {
  uint32_t rate_num = 0;  // frames per second, as rate_num / rate_den
  uint32_t rate_den = 1;
  uint8_t channels = 1;  // 1 or 2; in a stereo frame channel 0 is the left
  uint8_t bits = 8;      // 8: unsigned bytes, silence 0x80; 16: signed little-endian words
  bool operator==(const PcmFormat&) const = default;
  double RateHz() const { return rate_den ? static_cast<double>(rate_num) / rate_den : 0.0; }
  uint32_t FrameBytes() const { return channels * (bits / 8u); }
};

// The edges origin + ClockEdge(n, num, den) of a clock for n = first, first + 1, ..., one
// after the other without a division per edge (the exact floor sequence, by a remainder).
class ClockSeq {
 public:
  ClockSeq() = default;
  ClockSeq(Time origin, uint64_t first, uint64_t num, uint64_t den) : num_(num) {
    Int128 n = static_cast<Int128>(first) * den * kPicosPerSecond;
    t_ = origin + static_cast<Time>(n / num);
    rem_ = static_cast<uint64_t>(n % num);
    uint64_t step = den * static_cast<uint64_t>(kPicosPerSecond);
    q_ = step / num;
    r_ = step % num;
  }
  Time now() const { return t_; }
  void Next() {
    t_ += static_cast<Time>(q_);
    rem_ += r_;
    if (rem_ >= num_) {
      rem_ -= num_;
      ++t_;
    }
  }

 private:
  Time t_ = 0;
  uint64_t rem_ = 0, q_ = 0, r_ = 0, num_ = 1;
};

// Frames of one format in a row.
struct PcmChunk {
  PcmFormat format;
  std::vector<uint8_t> data;  // frames, channels interleaved
  std::vector<Time> times;    // one per frame
  size_t frames() const { return times.size(); }
};

class PcmStream {
 public:
  // Appends one frame (format.FrameBytes() bytes); a new chunk begins when the format changes.
  void Append(const PcmFormat& f, const uint8_t* frame, Time t) {
    PcmChunk& c = Chunk(f);
    c.data.insert(c.data.end(), frame, frame + f.FrameBytes());
    c.times.push_back(t);
    ++total_;
    if (++held_ > capacity_) Trim();
  }
  // n frames in a row, the k-th at the clock's k-th edge (the clock is moved past them).
  void AppendRun(const PcmFormat& f, const uint8_t* frames, size_t n, ClockSeq& clock) {
    if (n == 0) return;
    PcmChunk& c = Chunk(f);
    c.data.insert(c.data.end(), frames, frames + n * f.FrameBytes());
    size_t at = c.times.size();
    c.times.resize(at + n);
    Time* t = c.times.data() + at;
    for (size_t i = 0; i < n; ++i) {
      t[i] = clock.now();
      clock.Next();
    }
    total_ += n;
    held_ += n;
    if (held_ > capacity_) Trim();
  }
  // The last frame appended, for a device that folds writes at one moment into one frame.
  uint8_t* LastFrame(Time t) {
    if (chunks_.empty() || chunks_.back().times.empty() || chunks_.back().times.back() != t)
      return nullptr;
    PcmChunk& c = chunks_.back();
    return c.data.data() + c.data.size() - c.format.FrameBytes();
  }
  // Everything appended since the last Take, oldest first.
  std::vector<PcmChunk> Take() {
    std::vector<PcmChunk> out;
    out.swap(chunks_);
    held_ = 0;
    return out;
  }
  uint64_t total_frames() const { return total_; }
  uint64_t dropped_frames() const { return dropped_; }
  // A stream that nobody drains keeps only its newest frames (about this many).
  void set_capacity(size_t frames) { capacity_ = frames; }

 private:
  PcmChunk& Chunk(const PcmFormat& f) {
    if (chunks_.empty() || !(chunks_.back().format == f)) {
      chunks_.emplace_back();
      chunks_.back().format = f;
    }
    return chunks_.back();
  }
  void Trim() {
    // Drop the oldest half of what is held.
    size_t drop = held_ / 2;
    while (drop > 0 && !chunks_.empty()) {
      PcmChunk& c = chunks_.front();
      size_t n = std::min(drop, c.frames());
      c.data.erase(c.data.begin(),
                   c.data.begin() + static_cast<ptrdiff_t>(n * c.format.FrameBytes()));
      c.times.erase(c.times.begin(), c.times.begin() + static_cast<ptrdiff_t>(n));
      if (c.times.empty()) chunks_.erase(chunks_.begin());
      drop -= n;
      held_ -= n;
      dropped_ += n;
    }
  }

  std::vector<PcmChunk> chunks_;
  size_t held_ = 0;
  size_t capacity_ = size_t{1} << 22;
  uint64_t total_ = 0;
  uint64_t dropped_ = 0;
};

}  // namespace quavel::platform
