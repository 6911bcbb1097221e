// The XMS driver: detection through interrupt 2Fh, blocks and moves.
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/xms.h"

namespace quavel::platform {
namespace {

// Calls the XMS driver as a DOS program would: function number in AH, a far call to the entry
// point, then AX as 1 or 0, with the error code in BL on failure. CallMove lays a Move out in
// emulated memory and passes its address in DS:SI. Handle 0 makes an offset a packed
// segment:offset pointer; a block's handle makes it a byte offset into that block.
struct Move {
  uint32_t length;
  uint16_t src_handle;
  uint32_t src_offset;
  uint16_t dst_handle;
  uint32_t dst_offset;
};

Regs CallMove(Machine& m, const Move& mv) {
  auto& mem = m.mem();
  const uint16_t seg = 0x6000;
  // The record is 16 bytes without gaps, fields at 0, 4, 6, 10 and 12. It is written field by
  // field because the C++ struct may have padding after the 16-bit handles.
  mem.Write32(seg, 0, mv.length);
  mem.Write16(seg, 4, mv.src_handle);
  mem.Write32(seg, 6, mv.src_offset);
  mem.Write16(seg, 10, mv.dst_handle);
  mem.Write32(seg, 12, mv.dst_offset);
  Regs r;
  r.ax = 0x0B00;
  r.ds = seg;
  r.si = 0;
  m.CallFar(m.xms().entry(), r);
  return r;
}

TEST(Xms, DetectionAllocationAndMoves) {
  Machine m;
  Regs r;
  r.ax = 0x4300;
  m.Int(0x2F, r);
  EXPECT_EQ(r.al(), 0x80);
  r.ax = 0x4310;
  m.Int(0x2F, r);
  EXPECT_EQ((FarPtr{r.bx, r.es}), m.xms().entry());

  Regs a;
  a.ax = 0x0900;
  a.dx = 64;
  m.CallFar(m.xms().entry(), a);
  ASSERT_EQ(a.ax, 1);
  uint16_t h = a.dx;
  for (uint16_t i = 0; i < 8; ++i) m.mem().Write8(0x2000, i, static_cast<uint8_t>(i + 1));
  EXPECT_EQ(CallMove(m, {8, 0, FarPtr{0, 0x2000}.Packed(), h, 1000}).ax, 1);
  EXPECT_EQ(CallMove(m, {8, h, 1000, 0, FarPtr{0x10, 0x3000}.Packed()}).ax, 1);
  // The copy back starts at offset 10h, so the eighth byte, value 8, lands at 17h.
  EXPECT_EQ(m.mem().Read8(0x3000, 0x17), 8);

  struct Bad {
    Move mv;
    uint8_t error;
  } bad[] = {
      {{7, 0, 0, h, 0}, Xms::kInvalidLength},
      {{8, 99, 0, 0, 0}, Xms::kInvalidSourceHandle},
      {{8, 0, 0, 99, 0}, Xms::kInvalidDestHandle},
      {{8, 0, 0, h, 64 * 1024 - 6}, Xms::kInvalidLength},
  };
  // Length 7 fails for being odd, and 99 is no allocated handle. The last move ends at 65530 + 8 =
  // 65538, two bytes past the 64 KB block.
  for (const auto& b : bad) {
    Regs ans = CallMove(m, b.mv);
    EXPECT_EQ(ans.ax, 0);
    EXPECT_EQ(ans.bl(), b.error);
  }
}

TEST(Xms, AllocationFailsWhenTheFreeMemoryIsShort) {
  MachineConfig cfg;
  cfg.xms_free_kb = 100;
  Machine m(cfg);
  Regs a;
  a.ax = 0x0900;
  a.dx = 101;
  m.CallFar(m.xms().entry(), a);
  EXPECT_EQ(a.ax, 0);
  EXPECT_EQ(a.bl(), Xms::kOutOfMemory);
  a.ax = 0x0900;
  a.dx = 100;
  // Taking all 100 KB works only if the refused request for 101 reserved nothing.
  m.CallFar(m.xms().entry(), a);
  EXPECT_EQ(a.ax, 1);
  Regs fr;
  fr.ax = 0x0A00;
  fr.dx = a.dx;
  m.CallFar(m.xms().entry(), fr);
  EXPECT_EQ(fr.ax, 1);
  EXPECT_EQ(m.xms().free_kb(), 100u);
}

TEST(Xms, HandlesGoRoundWithoutZeroOrOneStillTaken) {
  // Found by the animation's fuzz target after 65536 loads: the handle count wrapped to 0,
  // which a move record takes for conventional memory, and the next chunk moved "into the
  // store" went over the interrupt vector table.
  Machine m;
  auto call = [&](uint16_t ax, uint16_t dx) {
    Regs r;
    r.ax = ax;
    r.dx = dx;
    m.CallFar(m.xms().entry(), r);
    return r;
  };
  Regs kept = call(0x0900, 1);
  ASSERT_EQ(kept.ax, 1);
  // 65546 rounds outrun a 16-bit handle, so a plain counter would come round to 0 and to the kept
  // handle. Freeing each block keeps memory from running out first.
  for (uint32_t i = 0; i < 0x10000 + 10; ++i) {
    Regs a = call(0x0900, 1);
    ASSERT_EQ(a.ax, 1);
    ASSERT_NE(a.dx, 0) << "after " << i << " blocks";
    ASSERT_NE(a.dx, kept.dx) << "a handle still taken, after " << i << " blocks";
    ASSERT_EQ(call(0x0A00, a.dx).ax, 1);
  }
  const FarPtr vector21 = m.Vector(0x21);
  Regs last = call(0x0900, 1);
  for (uint16_t i = 0; i < 8; ++i) m.mem().Write8(0x2000, i, 0xEE);
  EXPECT_EQ(CallMove(m, {8, 0, FarPtr{0, 0x2000}.Packed(), last.dx, 0}).ax, 1);
  EXPECT_EQ(m.Vector(0x21), vector21) << "the move went to the store, not to 0000:0000";
}

TEST(Xms, MachineWithoutDriverDoesNotAnswer) {
  MachineConfig cfg;
  cfg.xms_present = false;
  Machine m(cfg);
  Regs r;
  // AL goes in as 0, so it stays 0 unless a driver answers with 80h.
  r.ax = 0x4300;
  m.Int(0x2F, r);
  EXPECT_EQ(r.al(), 0x00);
}

}  // namespace
}  // namespace quavel::platform
