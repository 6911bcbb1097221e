// The extended-memory store: detection, the move record and the transfer buffer.
#include <gtest/gtest.h>

#include "platform/xms.h"
#include "support/machine_fixture.h"
#include "sys/files.h"
#include "sys/program.h"
#include "sys/xms_store.h"

namespace quavel::sys {
namespace {

struct Fixture {
  // Only the machine needs the configuration; the other members follow from their initializers in
  // declaration order. The program exists when the body shrinks it, which leaves DOS memory for
  // the transfer buffer.
  explicit Fixture(platform::MachineConfig cfg = {}) : f(cfg) { p.ShrinkMemory(); }
  testing::MachineFixture f;
  Program p{f.m().pc(), f.entry()};
  Files files{p};
  XmsStore xms{p, files};
};

TEST(XmsStore, OddLengthMovesCarryOneByteMore) {
  Fixture x;
  ASSERT_TRUE(x.xms.DetectXms());
  x.xms.AllocTransferBuffer();
  uint16_t tb = x.xms.transfer_buffer();
  auto h = x.xms.XmsAlloc(4);
  ASSERT_TRUE(h);
  for (uint16_t i = 0; i < 8; ++i) x.f.m().mem().Write8(tb, i, static_cast<uint8_t>(0xA0 + i));
  // XMS moves only even lengths, so 5 becomes 6: bytes A0 to A5 land at offsets 10 to 15, and 16
  // stays untouched. The move record starts with that length.
  x.xms.MoveIntoStore(*h, 10, 5);
  const auto* block = x.f.m().xms().Block(*h);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ((*block)[14], 0xA4);
  EXPECT_EQ((*block)[15], 0xA5) << "the byte after the odd chunk travels too";
  EXPECT_EQ((*block)[16], 0x00);
  EXPECT_EQ(x.f.m().mem().Read32(x.p.ds(), x.xms.move_record()), 6u);

  // Cleared so that old bytes cannot pass for moved ones: a move of 3 must bring back 4 and leave
  // the fifth at 0.
  x.f.m().mem().Fill(tb, 0, 0, 16);
  x.xms.MoveOutOfStore(*h, 10, 3);
  EXPECT_EQ(x.f.m().mem().Read8(tb, 3), 0xA3);
  EXPECT_EQ(x.f.m().mem().Read8(tb, 4), 0x00);
  x.xms.XmsFree(*h);
  EXPECT_EQ(x.f.m().xms().blocks(), 0u);
}

TEST(XmsStore, DetectionWithoutDriverAsksNothingElse) {
  platform::MachineConfig cfg;
  cfg.xms_present = false;
  Fixture x(cfg);
  x.f.m().trace().Enable();
  EXPECT_FALSE(x.xms.DetectXms());
  // Only the installation check is made; the driver's entry point is not asked for.
  EXPECT_EQ(testing::TraceLines(x.f.m(), "int"), (std::vector<std::string>{"int 2f ax=4300"}));
}

TEST(XmsStore, TransferBufferIsA64KilobyteBlock) {
  Fixture x;
  x.xms.AllocTransferBuffer();
  uint16_t tb = x.xms.transfer_buffer();
  EXPECT_EQ(x.f.m().mem().Read16(static_cast<uint16_t>(tb - 1), 3), 4097);
  x.xms.FreeTransferBuffer();
  // The word at offset 1 of the DOS control block is the owner, and 0 marks the block free.
  EXPECT_EQ(x.f.m().mem().Read16(static_cast<uint16_t>(tb - 1), 1), 0) << "freed";
}

}  // namespace
}  // namespace quavel::sys
