#include "web/frame_poster.h"

#include "web/bridge.h"

namespace quavel::web {

void FramePoster::Post(const platform::Frame& f, bool always, double seconds) {
  if (f.width <= 0 || f.height <= 0) return;
  // Version 0 is a frame scanned outside the retraces, which is always new.
  if (!always && f.pixels_version != 0 && f.pixels_version == last_version_) return;
  last_version_ = f.pixels_version;
  rgba_.resize(f.pixels.size() * 4);
  uint8_t* d = rgba_.data();
  for (uint32_t p : f.pixels) {
    *d++ = static_cast<uint8_t>(p >> 16);
    *d++ = static_cast<uint8_t>(p >> 8);
    *d++ = static_cast<uint8_t>(p);
    *d++ = 0xFF;
  }
  PostFrame(rgba_.data(), f.width, f.height, f.retrace, seconds);
  ++posted_;
}

}  // namespace quavel::web
