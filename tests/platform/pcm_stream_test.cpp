// A device's PCM stream: frames keep the times of their clock's edges, also when a stream that
// nobody drains drops its oldest frames.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pcm_stream.h"

namespace quavel::platform {
namespace {

TEST(PcmStream, TrimmedStreamKeepsTheNewestFramesAtTheirTimes) {
  const PcmFormat timer{kPitClockHz, 26, 1, 8}, other{kPitClockHz, 52, 1, 8};
  struct Piece {
    PcmFormat format;
    FrameClock clock;
    size_t frames;
  };
  // A chunk of its own format, a span, the same span going on, then a stall: a span on a new
  // origin. Trims cut the first chunk away whole and the spans in their middles.
  const Piece pieces[] = {
      {other, {0, 3, 1, kPitClockHz, 52}, 4},     {timer, {1000, 5, 1, kPitClockHz, 26}, 5},
      {timer, {1000, 10, 1, kPitClockHz, 26}, 3}, {timer, {5'000'000, 0, 2, kPitClockHz, 26}, 6},
      {timer, FrameClock::At(9'000'000), 1},
  };
  PcmStream s;
  s.set_capacity(7);
  std::vector<uint8_t> all_bytes;
  std::vector<Time> all_times;
  for (const Piece& p : pieces) {
    std::vector<uint8_t> bytes;
    for (size_t j = 0; j < p.frames; ++j) {
      bytes.push_back(static_cast<uint8_t>(all_bytes.size() + 1));
      all_bytes.push_back(bytes.back());
      all_times.push_back(p.clock.Edge(j));
    }
    s.AppendFrames(p.format, bytes.data(), p.frames, p.clock);
  }
  ASSERT_GT(s.dropped_frames(), 0u);
  EXPECT_EQ(s.total_frames(), all_bytes.size());
  std::vector<uint8_t> held_bytes;
  std::vector<Time> held_times;
  for (const PcmChunk& c : s.Take()) {
    held_bytes.insert(held_bytes.end(), c.data.begin(), c.data.end());
    for (Time t : c.times()) held_times.push_back(t);
  }
  const size_t dropped = s.dropped_frames();
  ASSERT_EQ(held_bytes.size() + dropped, all_bytes.size());
  EXPECT_EQ(held_bytes, std::vector<uint8_t>(all_bytes.begin() + dropped, all_bytes.end()));
  EXPECT_EQ(held_times, std::vector<Time>(all_times.begin() + dropped, all_times.end()));
}

}  // namespace
}  // namespace quavel::platform
