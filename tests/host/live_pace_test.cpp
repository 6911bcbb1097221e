// The live show's pace: from a device's queue, the listener's time is what was handed over
// less what still waits, the machine waits while it is more than its lead ahead, and a
// report that steps back never moves the listener's time back; from the wall clock, a
// machine that fell behind is taken up where it stands instead of racing.
#include <gtest/gtest.h>

#include "host/live_pace.h"

namespace quavel::host {
namespace {

constexpr platform::Time kMs = platform::kPicosPerSecond / 1000;

TEST(LivePace, FromTheQueue) {
  LivePace pace(60 * kMs, 21 * kMs);
  struct Step {
    platform::Time handed, queued, now;
    platform::Time consumed, wait;
  } steps[] = {
      {100 * kMs, 60 * kMs, 100 * kMs, 40 * kMs, 0},         // at the lead: it may run
      {130 * kMs, 60 * kMs, 130 * kMs, 70 * kMs, 0},         // the device took 30 ms
      {150 * kMs, 70 * kMs, 160 * kMs, 80 * kMs, 20 * kMs},  // 80 ms ahead: wait for 20
      {150 * kMs, 75 * kMs, 160 * kMs, 80 * kMs, 20 * kMs},  // a report a little back
      {150 * kMs, 0, 160 * kMs, 150 * kMs, 0},               // the queue ran dry
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.handed / kMs);
    pace.FromQueue(s.handed, s.queued);
    EXPECT_EQ(pace.consumed(), s.consumed);
    EXPECT_EQ(pace.heard(), s.consumed - 21 * kMs) << "after the device's own buffer";
    EXPECT_EQ(pace.Wait(s.now), s.wait);
    EXPECT_EQ(pace.Latency(s.now), s.now - s.consumed);
  }
}

TEST(LivePace, FromTheWallClock) {
  LivePace pace(60 * kMs, 0);
  pace.FromWallClock(1000 * kMs, 0);  // the clock starts where the machine stands
  EXPECT_EQ(pace.consumed(), 0);
  pace.FromWallClock(1010 * kMs, 70 * kMs);
  EXPECT_EQ(pace.consumed(), 10 * kMs);
  EXPECT_EQ(pace.Wait(70 * kMs), 0);
  EXPECT_EQ(pace.Wait(75 * kMs), 5 * kMs);
  // The host stalled for half a second with the machine at 80 ms: the show goes on from
  // there at the wall's pace, not half a second fast.
  pace.FromWallClock(1510 * kMs, 80 * kMs);
  EXPECT_EQ(pace.consumed(), 80 * kMs);
  pace.FromWallClock(1520 * kMs, 100 * kMs);
  EXPECT_EQ(pace.consumed(), 90 * kMs);
  EXPECT_EQ(pace.heard(), 90 * kMs);
}

}  // namespace
}  // namespace quavel::host
