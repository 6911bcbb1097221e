#pragma once
// The pace of a live show. The machine runs in virtual time and hands its sound to a device
// that plays it at the device's own pace, by the device's own clock; what the listener hears
// at any moment is the sound the device has consumed. The machine is paced from that
// consumption, as emulators with good sound pace theirs: it runs while it is less than
// `lead` ahead of what has been consumed and waits otherwise, so the device's queue never
// runs dry and the machine never drifts ahead, whatever the device's clock says against the
// wall's. Without a sound device the wall clock stands in for the consumption. Pictures go by
// the same clock, after the device's own buffer: a frame is shown when the sound made with
// it comes out of the speakers.
//
// It holds no clock and calls no library: the window's SDL queue and the web page's worklet
// ring both tell it their fill level.
#include "platform/types.h"

namespace quavel::host {

class LivePace {
 public:
  // lead: how far the machine may run ahead of the consumed sound (what the queue holds);
  // output_latency: the device's own buffer, played after the queue.
  LivePace(platform::Time lead, platform::Time output_latency)
      : lead_(lead), output_latency_(output_latency) {}

  // A sound device: the sound up to virtual time `handed_until` has been handed to it and
  // `queued` of it is still waiting in its queue.
  void FromQueue(platform::Time handed_until, platform::Time queued);
  // No sound device: `wall` of wall-clock time since any fixed start, the machine at `now`.
  // A machine that fell behind (the host was busy) takes the clock up where it stands
  // instead of racing through the show to catch up.
  void FromWallClock(platform::Time wall, platform::Time now);

  // The virtual time up to which the listener has been given the show.
  platform::Time consumed() const { return consumed_; }
  // The moment of the show that is on the speakers now: frames up to it are due.
  platform::Time heard() const { return consumed_ - output_latency_; }
  // How far the machine at `now` is ahead of the consumed sound.
  platform::Time Latency(platform::Time now) const { return now - consumed_; }
  // How much more must be consumed before the machine at `now` may run on (0: it may).
  platform::Time Wait(platform::Time now) const {
    platform::Time over = Latency(now) - lead_;
    return over > 0 ? over : 0;
  }
  platform::Time lead() const { return lead_; }

 private:
  void Advance(platform::Time consumed);
  platform::Time lead_, output_latency_;
  platform::Time consumed_ = 0;
  bool started_ = false;
  platform::Time wall_offset_ = 0;  // wall-clock mode: consumed = wall - offset
};

}  // namespace quavel::host
