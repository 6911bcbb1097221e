#pragma once
// The devices' sound as an audio device takes it: one steady stream of stereo frames at the
// audio device's rate, in which output frame n sounds at virtual time n / rate, from power-on.
// Each device frame is placed at the virtual time it was made, so the pitch is the emulated
// clock's whatever the device's rate, and wherever no device played (between scenes, before the
// first song) the stream is silence: a listener's position in it is a position in virtual time,
// which is what a host that paces the machine by the audio it has heard needs.
//
// Between two device frames the value is interpolated in time; a device that stops is silent
// one frame period after its last frame. Device frames arrive only up to the machine's present,
// so a host renders a little behind it (kLag), where every frame that will ever fall there has
// arrived.
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/pcm_stream.h"
#include "platform/types.h"

namespace quavel::host {

class SteadySound {
 public:
  // Longer than a frame period at the slowest device rate (5000 Hz).
  static constexpr platform::Time kLag = platform::kPicosPerSecond / 1000;

  explicit SteadySound(uint32_t rate) : rate_(rate), next_(0, 0, rate, 1) {}

  // What the devices put out since the last call.
  void Add(const std::vector<platform::PcmChunk>& chunks);
  // Appends to out (left, right, left, ...; -1..1) every output frame that sounds before t.
  // Gives the number of frames appended.
  size_t RenderTo(platform::Time t, std::vector<float>& out);
  // The virtual time at which output frame n sounds.
  platform::Time TimeOf(uint64_t n) const { return platform::ClockEdge(n, rate_); }
  uint64_t rendered() const { return rendered_; }
  uint32_t rate() const { return rate_; }
  // The rate of the device frames seen last (0 before any).
  double device_rate() const { return device_rate_; }

 private:
  struct DeviceFrame {
    platform::Time at;
    platform::Time period;
    float left, right;
  };
  uint32_t rate_;
  platform::ClockSeq next_;  // the time of output frame rendered_
  uint64_t rendered_ = 0;
  double device_rate_ = 0;
  std::deque<DeviceFrame> frames_;
};

}  // namespace quavel::host
