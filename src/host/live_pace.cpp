#include "host/live_pace.h"

namespace quavel::host {

using platform::Time;

void LivePace::Advance(Time consumed) {
  // The device's report moves in steps (a buffer at a time, the resampler's hold), and a
  // step back would show a frame twice; the listener's time only goes forward.
  if (!started_ || consumed > consumed_) consumed_ = consumed;
  started_ = true;
}

void LivePace::FromQueue(Time handed_until, Time queued) {
  Advance(handed_until - queued);
}

void LivePace::FromWallClock(Time wall, Time now) {
  if (!started_ || wall - wall_offset_ > now) wall_offset_ = wall - now;
  Advance(wall - wall_offset_);
}

}  // namespace quavel::host
