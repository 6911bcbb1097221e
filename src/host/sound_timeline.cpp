/*
 * Tracks how far in virtual time the sound has got, and makes up silence for stretches the devices
 * left empty. Fill pads the gap before each chunk and moves until_ to that chunk's end;
 * SilenceUntil pads from there to a given time in the format Fill last saw.
 */
#include "host/sound_timeline.h"

#include <cmath>

namespace quavel::host {

using platform::PcmChunk;
using platform::Time;

PcmChunk SoundTimeline::Silence(const platform::PcmFormat& f, size_t frames) const {
  PcmChunk quiet;
  quiet.format = f;
  // Signed 16-bit samples rest at 0, unsigned 8-bit ones at the midpoint 0x80.
  uint8_t silence = f.bits == 16 ? 0x00 : 0x80;
  quiet.data.assign(frames * f.FrameBytes(), silence);
  quiet.spans.push_back({0, platform::FrameClock::At(until_)});
  return quiet;
}

std::vector<PcmChunk> SoundTimeline::Fill(std::vector<PcmChunk> chunks) {
  std::vector<PcmChunk> out;
  for (auto& c : chunks) {
    size_t n = c.frames();
    double rate = c.format.RateHz();
    if (n == 0 || rate <= 0) continue;
    Time first = c.time(0);
    double gap = static_cast<double>(first - until_) / 1e12;
    size_t missing = gap > 0 ? static_cast<size_t>(std::lround(gap * rate)) : 0;
    // A one-frame gap can be mere rounding of times. At 48000 Hz, a 1 ms gap gives 48 frames.
    if (missing > 1) out.push_back(Silence(c.format, missing));
    until_ = c.time(n - 1) + static_cast<Time>(1e12 / rate);
    last_ = c.format;
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<PcmChunk> SoundTimeline::SilenceUntil(Time t, Time min) {
  if (t - until_ < min || t <= until_) return {};
  double rate = last_.RateHz();
  auto frames = static_cast<size_t>(static_cast<double>(t - until_) / 1e12 * rate);
  if (frames == 0) return {};
  std::vector<PcmChunk> out;
  out.push_back(Silence(last_, frames));
  // Whole frames only, so that the silence's length and the time it stands for agree.
  until_ += static_cast<Time>(static_cast<double>(frames) * 1e12 / rate);
  return out;
}

}  // namespace quavel::host
