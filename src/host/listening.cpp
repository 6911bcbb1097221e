#include "host/listening.h"

#include <algorithm>
#include <cmath>

#include "platform/record.h"

namespace quavel::host {

namespace {

// A sample of the chunk as a signed 16-bit value: 8-bit samples are unsigned with their
// silence at 0x80 and take the upper byte.
double SampleAt(const platform::PcmChunk& c, size_t i) {
  if (c.format.bits == 8) return (static_cast<int>(c.data[i]) - 128) * 256.0;
  return platform::LoadLittle<int16_t>(c.data.data() + 2 * i);
}

int16_t Clip(double v) {
  return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

}  // namespace

ListeningMix::ListeningMix(int separation, double gain_db)
    : side_(std::clamp(separation, 0, 100) / 100.0),
      gain_(std::pow(10.0, gain_db / 20.0)),
      active_(separation != 100 || gain_db != 0) {}

platform::PcmChunk ListeningMix::Mix(const platform::PcmChunk& c) const {
  platform::PcmChunk out;
  out.format = c.format;
  out.format.bits = 16;
  out.spans = c.spans;
  const size_t frames = c.frames(), channels = c.format.channels;
  out.data.resize(frames * channels * 2);
  for (size_t f = 0; f < frames; ++f) {
    if (channels == 2) {
      // The middle stays, the difference of each side from it shrinks: at 0 both sides
      // carry the middle, the same value on both.
      const double l = SampleAt(c, 2 * f), r = SampleAt(c, 2 * f + 1);
      const double mid = (l + r) / 2, side = (l - r) / 2 * side_;
      platform::StoreLittle<int16_t>(out.data.data() + 4 * f, Clip((mid + side) * gain_));
      platform::StoreLittle<int16_t>(out.data.data() + 4 * f + 2, Clip((mid - side) * gain_));
    } else {
      platform::StoreLittle<int16_t>(out.data.data() + 2 * f, Clip(SampleAt(c, f) * gain_));
    }
  }
  return out;
}

std::vector<platform::PcmChunk> ListeningMix::Apply(std::vector<platform::PcmChunk> chunks) const {
  if (!active_) return chunks;
  for (auto& c : chunks)
    if (c.frames() > 0) c = Mix(c);
  return chunks;
}

}  // namespace quavel::host
