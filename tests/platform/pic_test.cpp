// The interrupt controller's end of interrupt that names its line (OCW2 with the specific bit):
// on each of the master's lines it ends exactly that line's service and no other, so the next
// line in priority runs; the in-service register read back through OCW3 says the same. Line 2
// is the slave's cascade and takes no request of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/machine.h"

namespace quavel::platform {
namespace {

TEST(Pic, SpecificEndOfInterruptEndsTheLineItNames) {
  MachineConfig cfg;
  cfg.pic_master_mask = 0x00;
  Machine m(cfg);
  std::vector<int> ran;
  for (uint8_t line = 0; line < 8; ++line) {
    const uint8_t vector = static_cast<uint8_t>(0x08 + line);
    // A handler that leaves its line in service: only a specific end of interrupt ends it.
    m.SetVector(vector,
                m.RegisterHandler(0x5000, "test", [&ran, line](Regs&) { ran.push_back(line); }));
  }
  m.Cli();
  const std::vector<int> lines = {0, 1, 3, 4, 5, 6, 7};
  for (int line : lines) m.RaiseIrq(line);
  m.Sti();
  ASSERT_EQ(ran, std::vector<int>{0}) << "line 0 in service holds every other line back";
  for (size_t i = 0; i < lines.size(); ++i) {
    m.Out(0x20, 0x0B);  // OCW3: read the in-service register
    EXPECT_EQ(m.In(0x20), 1 << lines[i]) << "before the end of line " << lines[i];
    m.Out(0x20, static_cast<uint8_t>(0x60 | lines[i]));  // specific end of interrupt
    std::vector<int> want(lines.begin(),
                          lines.begin() + static_cast<long>(std::min(i + 2, lines.size())));
    EXPECT_EQ(ran, want) << "after the end of line " << lines[i];
  }
  m.Out(0x20, 0x0B);
  EXPECT_EQ(m.In(0x20), 0);
}

}  // namespace
}  // namespace quavel::platform
