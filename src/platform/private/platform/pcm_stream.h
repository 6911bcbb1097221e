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

// Where frames fall in time: frame j of a span at
// origin + floor((k + step * j) * den * 10^12 / num), the edges of a clock of num / den Hz
// (den = 0: a single moment). Devices on a steady clock thus keep no time per frame.
struct FrameClock {
  Time origin = 0;
  uint64_t k = 0;
  uint32_t step = 1;
  uint64_t num = 1, den = 0;
  static FrameClock At(Time t) { return {t, 0, 1, 1, 0}; }
  Time Edge(uint64_t j) const {
    if (den == 0) return origin;
    Int128 n = static_cast<Int128>(k + static_cast<uint64_t>(step) * j) * den * kPicosPerSecond;
    return origin + static_cast<Time>(n / num);
  }
  bool SameClock(const FrameClock& o) const {
    return origin == o.origin && step == o.step && num == o.num && den == o.den && den != 0;
  }
  bool operator==(const FrameClock&) const = default;
};

// The frames of a chunk from `first` on (to the next span's first) that fall on one clock: a
// device on a steady clock adds frames to its last span instead of a time for each.
struct ClockSpan {
  size_t first;  // index of the span's first frame in its chunk
  FrameClock clock;
  // The clock's edge number of frame i of the chunk (i at or after first).
  uint64_t EdgeOf(size_t i) const { return clock.k + clock.step * (i - first); }
  bool operator==(const ClockSpan&) const = default;
};

// Frames of one format in a row.
struct PcmChunk {
  PcmFormat format;
  std::vector<uint8_t> data;  // frames, channels interleaved
  std::vector<ClockSpan> spans;
  size_t frames() const { return format.FrameBytes() ? data.size() / format.FrameBytes() : 0; }
  Time time(size_t i) const {
    size_t lo = 0, hi = spans.size();
    while (hi - lo > 1) {
      size_t mid = (lo + hi) / 2;
      (spans[mid].first <= i ? lo : hi) = mid;
    }
    return spans[lo].clock.Edge(i - spans[lo].first);
  }
  std::vector<Time> times() const {
    std::vector<Time> t(frames());
    for (size_t i = 0; i < t.size(); ++i) t[i] = time(i);
    return t;
  }
};

class PcmStream {
 public:
  // One frame (format.FrameBytes() bytes) at the clock's edge; a new chunk begins when the
  // format changes.
  void Append(const PcmFormat& f, const uint8_t* frame, const FrameClock& c) {
    AppendFrames(f, frame, 1, c);
  }
  // n frames in a row at the clock's edges k, k + step, ...
  void AppendFrames(const PcmFormat& f, const uint8_t* frames, size_t n, const FrameClock& c) {
    if (n == 0) return;
    PcmChunk& ch = Chunk(f);
    size_t have = ch.frames();
    bool extends = false;
    if (!ch.spans.empty()) {
      const ClockSpan& r = ch.spans.back();
      extends = r.clock.SameClock(c) && r.EdgeOf(have) == c.k;
    }
    if (!extends) ch.spans.push_back({have, c});
    ch.data.insert(ch.data.end(), frames, frames + n * f.FrameBytes());
    total_ += n;
    held_ += n;
    if (held_ > capacity_) Trim();
  }
  // The last frame appended if it fell at edge c.k of clock c, for a device that folds
  // writes at one moment into one frame. On the clock of the last span that is a comparison
  // of edge numbers; otherwise of times.
  uint8_t* LastFrameAt(const FrameClock& c) {
    if (chunks_.empty()) return nullptr;
    PcmChunk& ch = chunks_.back();
    size_t n = ch.frames();
    if (n == 0) return nullptr;
    const ClockSpan& r = ch.spans.back();
    bool at =
        r.clock.SameClock(c) ? r.EdgeOf(n - 1) == c.k : r.clock.Edge(n - 1 - r.first) == c.Edge(0);
    return at ? ch.data.data() + (n - 1) * ch.format.FrameBytes() : nullptr;
  }
  // Everything appended since the last Take, oldest first.
  std::vector<PcmChunk> Take() {
    std::vector<PcmChunk> out;
    out.swap(chunks_);
    held_ = 0;
    // A stream drained at a steady pace gets about as much again by the next Take.
    if (!out.empty()) hint_ = std::min<size_t>(out.back().data.size() * 2, size_t{1} << 20);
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
      chunks_.back().data.reserve(hint_);
    }
    return chunks_.back();
  }
  void Trim() {
    // Drop the oldest half of what is held.
    size_t drop = held_ / 2;
    while (drop > 0 && !chunks_.empty()) {
      PcmChunk& c = chunks_.front();
      size_t n = std::min(drop, c.frames());
      if (n == c.frames()) {
        chunks_.erase(chunks_.begin());
      } else {
        c.data.erase(c.data.begin(),
                     c.data.begin() + static_cast<ptrdiff_t>(n * c.format.FrameBytes()));
        std::vector<ClockSpan> spans;
        for (size_t i = 0; i < c.spans.size(); ++i) {
          size_t end = i + 1 < c.spans.size() ? c.spans[i + 1].first : SIZE_MAX;
          if (end <= n) continue;
          ClockSpan r = c.spans[i];
          if (r.first < n) {
            r.clock.k = r.EdgeOf(n);
            r.first = n;
          }
          r.first -= n;
          spans.push_back(r);
        }
        c.spans.swap(spans);
      }
      drop -= n;
      held_ -= n;
      dropped_ += n;
    }
  }

  std::vector<PcmChunk> chunks_;
  size_t held_ = 0;
  size_t hint_ = 0;
  size_t capacity_ = size_t{1} << 22;
  uint64_t total_ = 0;
  uint64_t dropped_ = 0;
};

}  // namespace quavel::platform
