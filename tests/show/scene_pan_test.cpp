// The wide pan: the view positions as the card is given them, frame after frame.
#include <gtest/gtest.h>

#include <vector>

#include "scene_rig.h"

namespace quavel::show {
namespace {

using testing::ShowRig;

// The view's pixel column at each display start setting: the start address (CRTC 0Ch and
// 0Dh, four pixels a byte) and the attribute controller's pixel panning (half pixels).
std::vector<int> ViewPositions(platform::Machine& m) {
  std::vector<int> xs;
  int hi = -1, lo = -1;
  bool pan_next = false;
  for (const auto& e : m.trace().entries()) {
    using K = platform::TraceEntry::Kind;
    if (e.kind == K::kOutW && e.port_or_vector == 0x3D4) {
      if ((e.value & 0xFF) == 0x0C) hi = e.value >> 8;
      if ((e.value & 0xFF) == 0x0D) lo = e.value >> 8;
    } else if (e.kind == K::kOut && e.port_or_vector == 0x3C0) {
      if (pan_next) {
        xs.push_back(((hi << 8) | lo) * 4 + e.value / 2);
        pan_next = false;
      } else {
        pan_next = e.value == 0x33;
      }
    }
  }
  return xs;
}

TEST(WidePan, ViewMovesByTheStepTablesAndRestsAt399) {
  ShowRig rig("", 60);
  std::vector<int> xs;
  uint64_t start = 0, end = 0;
  uint16_t final_x = 0;
  int code = rig.Run([&](Quavel& q) {
    q.gfx.SetUnchainedWideMode();
    uint16_t a = q.files.LoadFile(q.program.String("quavel.026"));
    uint16_t b = q.files.LoadFile(q.program.String("quavel.027"));
    rig.m().trace().Enable();
    start = rig.m().retrace_count();
    q.script.song_menu.pan.Run(a, b);
    end = rig.m().retrace_count();
    rig.m().trace().Enable(false);
    final_x = q.script.song_menu.pan.x;
  });
  EXPECT_EQ(code, 0);
  xs = ViewPositions(rig.m());
  ASSERT_EQ(xs.size(), 637u) << "24 passes of A and B, then 13 frames of A";
  EXPECT_EQ(xs[0], 0);
  EXPECT_EQ(xs[1], 0) << "the step after frame 0 of bank A is 0";
  EXPECT_EQ(xs[2], 1);
  EXPECT_EQ(xs[26], 16) << "one pass of A and B moves the view 16 pixels";
  EXPECT_EQ(xs.back(), 399) << "the step to 400 is never shown";
  EXPECT_EQ(final_x, 400);
  // The steps of one pass, repeated: A's table after each of its frames, then B's zeros.
  const int steps[26] = {0, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2, 1, 1,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (size_t i = 1; i < xs.size(); ++i)
    ASSERT_EQ(xs[i] - xs[i - 1], steps[(i - 1) % 26]) << "frame " << i;
  EXPECT_EQ(end - start, 637u * 2) << "two retraces a frame";
}

}  // namespace
}  // namespace quavel::show
