// The parallel-port DAC latches: each holds its value until the next write; the pair's
// stream has one frame per moment of writing, stamped with that moment, 0x278 left.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/parallel_port.h"
#include "platform/pit.h"

namespace quavel::platform {
namespace {

TEST(ParallelPorts, LatchesHoldAndFramesFollowTheWrites) {
  Machine m;
  auto& lpt = m.parallel_ports();
  m.Out(0x378, 0x11);
  EXPECT_EQ(m.In(0x378), 0x11);
  EXPECT_EQ(lpt.latch(0x278), 0x00);
  m.AdvanceTo(1'000'000);
  m.Out(0x278, 0x22);  // two writes at one moment make one frame
  m.Out(0x378, 0x33);
  m.AdvanceTo(2'000'000);
  m.Out(0x278, 0x44);
  EXPECT_EQ(m.In(0x378), 0x33) << "held";
  m.Out(0x37A, 0x0C);  // the control port is not the DAC
  m.Out(0x378, 0x55);  // a second write at one moment replaces the first's frame
  auto left = lpt.TakeOutput(0x378), right = lpt.TakeOutput(0x278);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(left[0].format.channels, 1);
  EXPECT_EQ(left[0].data, (std::vector<uint8_t>{0x11, 0x33, 0x55}));
  EXPECT_EQ(left[0].times(), (std::vector<Time>{0, 1'000'000, 2'000'000}));
  EXPECT_EQ(right[0].data, (std::vector<uint8_t>{0x22, 0x44}));
  EXPECT_EQ(right[0].times(), (std::vector<Time>{1'000'000, 2'000'000}));
  EXPECT_TRUE(lpt.TakeOutput(0x378).empty());
}

TEST(ParallelPorts, RunOfWritesIsStampedWithTheTimersInterrupts) {
  // What a bulk handler hands over equals the single writes at the interrupts' times.
  Machine m;
  m.Out(0x43, 0x36);
  m.Out(0x40, 26);
  m.Out(0x40, 0);
  BatchTimes run{m.pit().origin(), m.pit().delivered() + 1, m.pit().divisor()};
  const uint16_t ports[2] = {0x278, 0x378};
  const uint8_t values[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(m.parallel_ports().OutBatch(ports, 2, values, 3, run));
  auto chunks = m.parallel_ports().TakeStereo();
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6})) << "0x278 left";
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(chunks[0].time(i), m.pit().InterruptTime(i + 1));
  EXPECT_EQ(chunks[0].format.rate_den, 26u);
  EXPECT_EQ(m.parallel_ports().latch(0x378), 6);
  const uint16_t other[1] = {0x3F8};
  EXPECT_FALSE(m.parallel_ports().OutBatch(other, 1, values, 1, run));
}

}  // namespace
}  // namespace quavel::platform
