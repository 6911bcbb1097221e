// The CPU flag, the vector table, the interrupt controllers, the timer and virtual time.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"

namespace quavel::platform {
namespace {

TEST(Memory, SegmentOffsetAndWrap) {
  Memory mem;
  // Two names for one physical byte.
  mem.Write8(0x1234, 0x0005, 0xAB);
  EXPECT_EQ(mem.Read8(0x1000, 0x2345), 0xAB);
  // A word at offset FFFFh has its high byte at offset 0 of the same segment.
  mem.Write16(0x2000, 0xFFFF, 0xBEEF);
  EXPECT_EQ(mem.Read8(0x2000, 0xFFFF), 0xEF);
  EXPECT_EQ(mem.Read8(0x2000, 0x0000), 0xBE);
  // Addresses above 1 MiB wrap to the bottom: FFFF:0010 is 0000:0000.
  mem.Write8(0xFFFF, 0x0010, 0x5A);
  EXPECT_EQ(mem.Read8(0, 0), 0x5A);
  // Copies wrap within the segment too.
  const uint8_t bytes[] = {1, 2, 3};
  mem.CopyIn(0x3000, 0xFFFE, bytes, 3);
  EXPECT_EQ(mem.Read8(0x3000, 0x0000), 3);
}

// A handler that records which vector ran, registered on a few IRQ vectors.
struct Recorder {
  Machine& m;
  std::vector<int> ran;
  void Hook(uint8_t vector, bool send_eoi) {
    m.SetVector(vector, m.RegisterHandler(0x5000, "test", [this, vector, send_eoi](Regs&) {
      ran.push_back(vector);
      if (send_eoi) m.Out(0x20, 0x20);
    }));
  }
};

TEST(Interrupts, PendingRequestsWaitForTheFlagAndGoByPriority) {
  MachineConfig cfg;
  cfg.pic_master_mask = 0x00;
  Machine m(cfg);
  Recorder rec{m, {}};
  rec.Hook(0x08, true);
  rec.Hook(0x09, true);
  m.Cli();
  m.RaiseIrq(1);
  m.RaiseIrq(0);
  m.Sync();
  EXPECT_TRUE(rec.ran.empty()) << "nothing may run with the interrupt flag clear";
  m.Sti();
  EXPECT_EQ(rec.ran, (std::vector<int>{0x08, 0x09})) << "IRQ 0 has the higher priority";
}

TEST(Interrupts, InServiceLineBlocksUntilEndOfInterrupt) {
  MachineConfig cfg;
  cfg.pic_master_mask = 0x00;
  Machine m(cfg);
  Recorder rec{m, {}};
  rec.Hook(0x08, false);  // a handler that never acknowledges
  rec.Hook(0x09, true);
  m.RaiseIrq(0);
  m.Sync();
  m.RaiseIrq(1);
  m.RaiseIrq(0);
  m.Sync();
  EXPECT_EQ(rec.ran, (std::vector<int>{0x08})) << "IRQ 0 in service blocks IRQ 0 and IRQ 1";
  m.Out(0x20, 0x20);
  EXPECT_EQ(rec.ran, (std::vector<int>{0x08, 0x08}));
}

TEST(Interrupts, MaskedLineWaitsInTheRequestRegister) {
  MachineConfig cfg;
  cfg.pic_master_mask = 0x02;
  Machine m(cfg);
  Recorder rec{m, {}};
  rec.Hook(0x09, true);
  m.RaiseIrq(1);
  m.Sync();
  EXPECT_TRUE(rec.ran.empty());
  EXPECT_EQ(m.In(0x21), 0x02);
  m.Out(0x21, 0x00);
  EXPECT_EQ(rec.ran, (std::vector<int>{0x09}));
}

TEST(Interrupts, VectorWithoutHandlerActsAsIret) {
  Machine m;
  m.SetVector(0x60, {0x1234, 0x5678});
  Regs r;
  r.ax = 0x1111;
  m.Int(0x60, r);
  EXPECT_EQ(r.ax, 0x1111);
  EXPECT_TRUE(m.InterruptsEnabled());
}

TEST(Timer, PowerOnRateCountsTheTimeOfDay) {
  Machine m;
  m.AdvanceTo(10 * kPicosPerSecond);
  // 1193182 / 65536 = 18.2065 ticks a second.
  EXPECT_EQ(m.bios().ticks(), 182u);
}

struct RateCase {
  uint16_t divisor;
  uint64_t per_second;
};
class TimerRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(TimerRate, InterruptsAtTheProgrammedRate) {
  Machine m;
  uint64_t count = 0;
  m.SetVector(0x08, m.RegisterHandler(0x5000, "count", [&](Regs&) {
    ++count;
    m.Out(0x20, 0x20);
  }));
  m.Out(0x43, 0x36);
  m.Out(0x40, GetParam().divisor & 0xFF);
  m.Out(0x40, GetParam().divisor >> 8);
  m.AdvanceTo(m.Now() + kPicosPerSecond);
  EXPECT_EQ(count, GetParam().per_second);
}

INSTANTIATE_TEST_SUITE_P(Divisors, TimerRate,
                         ::testing::Values(RateCase{26, 45891}, RateCase{119, 10026},
                                           RateCase{238, 5013}, RateCase{0, 18}));

TEST(Timer, BulkRunGivesTheSameCountAsSingleInterrupts) {
  auto run = [](bool bulk_allowed) {
    Machine m;
    m.SetBulkTimer(bulk_allowed);
    uint64_t singles = 0, bulked = 0;
    m.SetVector(0x08, m.RegisterHandler(
                          0x5000, "count",
                          [&](Regs&) {
                            ++singles;
                            m.Out(0x20, 0x20);
                          },
                          [&](uint64_t n) {
                            bulked += n;
                            return n;
                          }));
    m.Out(0x43, 0x36);
    m.Out(0x40, 26);
    m.Out(0x40, 0);
    // A key in the middle splits the run; its IRQ must still come in order.
    m.keyboard().SendByte(0x1C, kPicosPerSecond / 3);
    m.AdvanceTo(kPicosPerSecond);
    return std::pair{singles, bulked};
  };
  auto [s1, b1] = run(false);
  auto [s2, b2] = run(true);
  EXPECT_EQ(b1, 0u);
  EXPECT_GT(b2, 0u);
  EXPECT_EQ(s1, s2 + b2);
}

TEST(Time, NeverMovesInsideAHandler) {
  Machine m;
  Time inside = -1;
  m.SetVector(0x60, m.RegisterHandler(0x5000, "waits", [&](Regs&) {
    Time before = m.Now();
    m.Idle();
    m.AdvanceTo(before + kPicosPerSecond);
    inside = m.Now() - before;
  }));
  Regs r;
  m.Int(0x60, r);
  EXPECT_EQ(inside, 0);
}

TEST(Time, QuitRequestUnwindsAtTheNextSyncPoint) {
  Machine m;
  m.RequestQuit();
  EXPECT_THROW(m.In(0x61), HostQuit);
  EXPECT_NO_THROW(m.In(0x61));
}

TEST(Trace, RecordsPortsInterruptsAndCallsInOrder) {
  testing::MachineFixture f;
  Machine& m = f.m();
  m.trace().Enable();
  m.Out(0x43, 0x36);
  m.OutW(0x3D4, 0x0C0D);
  m.In(0x61);
  Regs r;
  r.ax = 0x3508;
  m.Int(0x21, r);
  EXPECT_EQ(m.trace().Lines(),
            (std::vector<std::string>{"out 43 36", "outw 3d4 0c0d", "in 61 0c", "int 21 ax=3508"}));
  EXPECT_EQ(m.trace().Lines(true).size(), 3u);
}

}  // namespace
}  // namespace quavel::platform
