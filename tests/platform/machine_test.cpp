// The CPU flag, the vector table, the interrupt controllers, the timer and virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/bios.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/pit.h"
#include "platform/video.h"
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

TEST(Memory, CountEqualScansAsRepeScasb) {
  Memory mem;
  // Cleared memory: the whole count, across the segment's wrap and round it again.
  EXPECT_EQ(mem.CountEqual(0x3000, 0xFFF0, 0, 0x20000), 0x20000u);
  // Stops at the first other byte, whether it lies in a word scanned whole or not, and
  // after the offset has wrapped to 0.
  mem.Write8(0x3000, 0x0011, 7);
  EXPECT_EQ(mem.CountEqual(0x3000, 0x0000, 0, 100), 0x11u);
  EXPECT_EQ(mem.CountEqual(0x3000, 0x0003, 0, 100), 0x0Eu);
  EXPECT_EQ(mem.CountEqual(0x3000, 0xFFFA, 0, 100), 6u + 0x11u);
  EXPECT_EQ(mem.CountEqual(0x3000, 0x0011, 0, 100), 0u);
  EXPECT_EQ(mem.CountEqual(0x3000, 0x0011, 7, 100), 1u);
  EXPECT_EQ(mem.CountEqual(0x3000, 0x0000, 0, 5), 5u) << "never more than asked";
  EXPECT_EQ(mem.CountEqual(0x3000, 0x0000, 0, 0), 0u);
  // A long run, compared a kilobyte at a time: the odd byte at the first, the last and a
  // middle byte of the third kilobyte.
  for (uint16_t at : {0x2000, 0x23FF, 0x2123}) {
    mem.Write8(0x5000, at, 9);
    EXPECT_EQ(mem.CountEqual(0x5000, 0x2000 - 0x800, 0, 0x8000), 0x800u + (at - 0x2000u)) << at;
    mem.Write8(0x5000, at, 0);
  }
  // Other values, and a run that ends just short of the 1 MiB wrap.
  mem.Fill(0x4000, 0, 0xAA, 40);
  EXPECT_EQ(mem.CountEqual(0x4000, 0, 0xAA, 1000), 40u);
  mem.Write8(0xFFFF, 0x000F, 1);
  EXPECT_EQ(mem.CountEqual(0xFFFF, 0x0000, 0, 100), 15u);
}

TEST(Memory, MoveGoesUpwardsByteByByteAsRepMovsb) {
  Memory mem;
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  mem.CopyIn(0x3000, 0, bytes, 6);
  // Down by one over itself: every byte moves.
  mem.Move(0x3000, 0, 0x3000, 1, 5);
  EXPECT_EQ(mem.Read8(0x3000, 0), 2);
  EXPECT_EQ(mem.Read8(0x3000, 4), 6);
  // Up by two over itself: what was written is read again, so the first two repeat.
  mem.Move(0x3000, 2, 0x3000, 0, 4);
  for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(mem.Read8(0x3000, i), i % 2 == 0 ? 2 : 3) << i;
  // Each offset wraps in its own segment.
  mem.CopyIn(0x4000, 0xFFFE, bytes, 4);
  mem.Move(0x5000, 0xFFFF, 0x4000, 0xFFFE, 4);
  EXPECT_EQ(mem.Read8(0x5000, 0xFFFF), 1);
  EXPECT_EQ(mem.Read8(0x5000, 0), 2);
  EXPECT_EQ(mem.Read8(0x5000, 2), 4);
}

TEST(Memory, MoveIntoTheVideoWindowWritesAsTheCardTakesEachByte) {
  MachineConfig cfg;
  cfg.scan_out = false;
  Machine m(cfg);
  auto& mem = m.mem();
  const uint8_t bytes[] = {9, 8, 7, 6, 5};
  mem.CopyIn(0x3000, 0, bytes, 5);
  // Chain 4: the low address bits pick the plane.
  m.vga().SetMode(0x13);
  mem.Move(0xA000, 2, 0x3000, 0, 5);
  EXPECT_EQ(m.vga().plane(2, 0), 9);
  EXPECT_EQ(m.vga().plane(3, 0), 8);
  EXPECT_EQ(m.vga().plane(0, 4), 7);
  EXPECT_EQ(m.vga().plane(2, 4), 5);
  // Unchained with a map mask of plane 1: every byte to the same address of plane 1.
  m.vga().SetMode(0x12);
  m.OutW(0x3C4, 0x0202);
  mem.Move(0xA000, 10, 0x3000, 0, 3);
  EXPECT_EQ(m.vga().plane(1, 10), 9);
  EXPECT_EQ(m.vga().plane(1, 12), 7);
  EXPECT_EQ(m.vga().plane(0, 10), 0);
}

TEST(Memory, CountEqualReadsTheVideoWindowAsTheCardAnswers) {
  MachineConfig cfg;
  cfg.scan_out = false;
  Machine m(cfg);
  m.vga().SetMode(0x13);
  auto& mem = m.mem();
  mem.Write8(0xA000, 300, 5);
  EXPECT_EQ(mem.CountEqual(0xA000, 0, 0, 1000), 300u);
  // A block that runs from plain RAM into the window is read as each part answers.
  EXPECT_EQ(mem.CountEqual(0x9FF0, 0x0000, 0, 0x1000), 0x100u + 300u);
}

MachineConfig MasterMask(uint8_t mask) {
  MachineConfig cfg;
  cfg.pic_master_mask = mask;
  return cfg;
}

void StartTimer(Machine& m, uint16_t divisor) {
  m.Out(0x43, 0x36);
  m.Out(0x40, static_cast<uint8_t>(divisor));
  m.Out(0x40, static_cast<uint8_t>(divisor >> 8));
}

// A machine without a picture, as quavel-play runs it: retraces are passive.
MachineConfig Quiet() {
  MachineConfig cfg;
  cfg.scan_out = false;
  return cfg;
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
  Machine m(MasterMask(0x00));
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
  Machine m(MasterMask(0x00));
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
  Machine m(MasterMask(0x02));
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
  StartTimer(m, GetParam().divisor);
  m.AdvanceTo(m.Now() + kPicosPerSecond);
  EXPECT_EQ(count, GetParam().per_second);
}

INSTANTIATE_TEST_SUITE_P(Divisors, TimerRate,
                         ::testing::Values(RateCase{26, 45891}, RateCase{119, 10026},
                                           RateCase{238, 5013}, RateCase{0, 18}));

TEST(Timer, BulkRunGivesTheSameCountAsSingleInterrupts) {
  auto run = [](bool bulk_allowed) {
    Machine m;
    m.SetTimerBatches(bulk_allowed);
    uint64_t singles = 0, bulked = 0;
    m.SetVector(0x08, m.RegisterHandler(
                          0x5000, "count",
                          [&](Regs&) {
                            ++singles;
                            m.Out(0x20, 0x20);
                          },
                          [&](platform::TimerBatch& b) {
                            uint64_t n = b.size();
                            bulked += n;
                            return n;
                          }));
    StartTimer(m, 26);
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

// A timer handler with a bulk form, standing in for the sample handler: every `tick`
// interrupts it ticks, and the first tick at or after interrupt `clear_at` clears a byte at
// 0060:0000. The bulk form ends its pieces at ticks and checks in with the machine there.
struct Ticker {
  Machine& m;
  uint64_t tick, clear_at;
  uint64_t count = 0, bulk_calls = 0;
  bool last_checkpoints = false;  // what the latest batch said of checkpoints
  Ticker(Machine& machine, uint64_t t, uint64_t c) : m(machine), tick(t), clear_at(c) {
    m.mem().Write8(0x60, 0, 1);
    m.SetVector(0x08, m.RegisterHandler(
                          0x5000, "ticker",
                          [this](Regs&) {
                            Advance(1);
                            m.Out(0x20, 0x20);
                          },
                          [this](platform::TimerBatch& b) {
                            ++bulk_calls;
                            last_checkpoints = b.checkpoints();
                            uint64_t limit = b.size(), done = 0;
                            while (done < limit) {
                              uint64_t piece = std::min(limit - done, tick - count % tick);
                              Advance(piece);
                              done += piece;
                              if (b.checkpoints()) limit = done + b.Checkpoint(done);
                            }
                            return done;
                          }));
  }
  void Advance(uint64_t n) {
    count += n;
    if (count % tick == 0 && count >= clear_at) m.mem().Write8(0x60, 0, 0);
  }
  bool Cleared() const { return m.mem().Read8(0x60, 0) == 0; }
};

TEST(StopRule, EndsWhereFixedStepsWouldHaveEnded) {
  const Time step = kPicosPerSecond / 100;
  struct Case {
    uint16_t divisor;
    uint64_t tick, clear_at;
    Time key_at;  // a key splits the runs (0: none)
    bool cleared_before;
  };
  const Case cases[] = {
      {26, 917, 917 * 40, 0, false},   // a tick every 20 ms
      {26, 459, 459 * 17, 0, false},   // ticks just past each boundary
      {26, 458, 458 * 300, 0, false},  // ticks just before each boundary
      {26, 1, 45891 * 2 + 5, 0, false},
      {26, 5000, 5000 * 9, 0, false},  // longer than the handler's pieces could be
      {26, 917, 917 * 60, kPicosPerSecond / 3, false},
      {119, 200, 200 * 33, 0, false},
      {26, 917, 1, 0, true},  // the rule already holds when it is set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.divisor << " " << c.tick << " " << c.clear_at);
    // The fixed steps: AdvanceTo in 10 ms steps, the byte tested after each.
    auto fixed = [&] {
      Machine m(Quiet());
      Ticker t(m, c.tick, c.clear_at);
      if (c.cleared_before) m.mem().Write8(0x60, 0, 0);
      StartTimer(m, c.divisor);
      if (c.key_at) m.keyboard().SendByte(0x1C, c.key_at);
      while (m.Now() < 5 * kPicosPerSecond) {
        m.AdvanceTo(m.Now() + step);
        if (t.Cleared()) break;
      }
      return std::pair{m.Now(), t.count};
    };
    auto [want_at, want_count] = fixed();
    ASSERT_LT(want_at, 5 * kPicosPerSecond);
    for (bool bulk : {true, false}) {
      SCOPED_TRACE(bulk);
      Machine m(Quiet());
      m.SetTimerBatches(bulk);
      Ticker t(m, c.tick, c.clear_at);
      if (c.cleared_before) m.mem().Write8(0x60, 0, 0);
      StartTimer(m, c.divisor);
      if (c.key_at) m.keyboard().SendByte(0x1C, c.key_at);
      m.SetStopRule(m.Now(), step, [&t] { return t.Cleared(); });
      m.AdvanceTo(10 * kPicosPerSecond);
      EXPECT_TRUE(m.stopped());
      EXPECT_EQ(m.Now(), want_at);
      EXPECT_EQ(t.count, want_count);
      if (bulk && !c.key_at) {
        EXPECT_LT(t.bulk_calls, 40u) << "runs go past the boundaries";
      }
      // A further call goes on to the next boundary where the rule holds: the next step.
      m.AdvanceTo(10 * kPicosPerSecond);
      EXPECT_TRUE(m.stopped());
      EXPECT_EQ(m.Now(), want_at + step);
    }
  }
}

TEST(StopRule, NeverHoldingLetsTimeRunToTheEnd) {
  Machine m(Quiet());
  Ticker t(m, 917, ~0ull);
  StartTimer(m, 26);
  m.SetStopRule(m.Now(), kPicosPerSecond / 100, [&t] { return t.Cleared(); });
  m.AdvanceTo(3 * kPicosPerSecond);
  EXPECT_FALSE(m.stopped());
  EXPECT_EQ(m.Now(), 3 * kPicosPerSecond);
  EXPECT_EQ(t.count, m.pit().delivered());
  EXPECT_LT(t.bulk_calls, 10u);
  m.ClearStopRule();
  m.AdvanceTo(4 * kPicosPerSecond);
  EXPECT_FALSE(t.last_checkpoints);
}

// With scan-out off and nobody watching, a bulk run goes past retraces, which are counted
// after it at their own times: the count and the next retrace are as the single path has them.
TEST(Retrace, PassiveRetracesDoNotCutBulkRuns) {
  auto run = [](uint8_t mode, bool bulk, bool listen) {
    Machine m(Quiet());
    m.SetTimerBatches(bulk);
    Regs r;
    r.ax = mode;
    m.Int(0x10, r);
    std::vector<Time> seen;
    if (listen) m.AddRetraceListener([&](uint64_t) { seen.push_back(m.Now()); });
    Ticker t(m, 917, ~0ull);
    StartTimer(m, 26);
    m.AdvanceTo(kPicosPerSecond + kPicosPerSecond / 7);
    m.AdvanceTo(3 * kPicosPerSecond);
    struct R {
      uint64_t retraces, count, calls;
      Time next;
      std::vector<Time> seen;
    };
    return R{m.retrace_count(), t.count, t.bulk_calls, m.vga().NextEventTime(), seen};
  };
  for (uint8_t mode : {0x03, 0x12, 0x13}) {
    SCOPED_TRACE(int{mode});
    auto single = run(mode, false, true);
    EXPECT_NEAR(static_cast<double>(single.retraces), mode == 0x12 ? 180.0 : 210.0, 1.0);
    for (bool listen : {false, true}) {
      SCOPED_TRACE(listen);
      auto r = run(mode, true, listen);
      EXPECT_EQ(r.retraces, single.retraces);
      EXPECT_EQ(r.count, single.count);
      EXPECT_EQ(r.next, single.next);
      if (listen) {
        EXPECT_EQ(r.seen, single.seen) << "a listener sees each retrace at its time";
        EXPECT_GE(r.calls, single.retraces);
      } else {
        EXPECT_EQ(r.calls, 2u) << "one run for each AdvanceTo";
      }
    }
  }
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
