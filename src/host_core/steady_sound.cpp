#include "host_core/steady_sound.h"

namespace quavel::host {

using platform::Time;

namespace {
// 8-bit frames are unsigned around 0x80, 16-bit ones signed little-endian words.
float Sample(const uint8_t* p, uint8_t bits) {
  if (bits == 16) return static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8)) / 32768.0f;
  return static_cast<float>(static_cast<int>(p[0]) - 128) / 128.0f;
}
}  // namespace

void SteadySound::Add(const std::vector<platform::PcmChunk>& chunks) {
  for (const auto& c : chunks) {
    size_t n = c.frames();
    double hz = c.format.RateHz();
    if (n == 0 || hz <= 0) continue;
    device_rate_ = hz;
    Time period = static_cast<Time>(1e12 / hz);
    uint32_t bytes = c.format.FrameBytes(), half = bytes / c.format.channels;
    for (size_t r = 0; r < c.spans.size(); ++r) {
      size_t end = r + 1 < c.spans.size() ? c.spans[r + 1].first : n;
      for (size_t i = c.spans[r].first; i < end; ++i) {
        Time at = c.spans[r].clock.Edge(i - c.spans[r].first);
        // Frames go forward in time; one at or before the last is another device's late
        // echo and is left out rather than played backwards.
        if (!frames_.empty() && at <= frames_.back().at) continue;
        const uint8_t* p = c.data.data() + i * bytes;
        float left = Sample(p, c.format.bits);
        float right = c.format.channels == 2 ? Sample(p + half, c.format.bits) : left;
        frames_.push_back({at, period, left, right});
      }
    }
  }
}

size_t SteadySound::RenderTo(Time t, std::vector<float>& out) {
  size_t made = 0;
  while (next_.now() < t) {
    Time now = next_.now();
    // The frame sounding now is the last one at or before it.
    while (frames_.size() >= 2 && frames_[1].at <= now) frames_.pop_front();
    float left = 0, right = 0;
    if (!frames_.empty() && frames_[0].at <= now) {
      const DeviceFrame& a = frames_[0];
      if (frames_.size() >= 2 && frames_[1].at - a.at <= 2 * a.period) {
        const DeviceFrame& b = frames_[1];
        float x =
            static_cast<float>(static_cast<double>(now - a.at) / static_cast<double>(b.at - a.at));
        left = a.left + (b.left - a.left) * x;
        right = a.right + (b.right - a.right) * x;
      } else if (now - a.at < a.period) {
        left = a.left;
        right = a.right;
      }
    }
    out.push_back(left);
    out.push_back(right);
    next_.Next();
    ++rendered_;
    ++made;
  }
  return made;
}

}  // namespace quavel::host
