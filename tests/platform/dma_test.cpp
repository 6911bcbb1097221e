// The 8237 DMA controllers: the byte-pointer flip-flop, the mode, page, address and count
// registers, masks, auto-initialisation and the word transfers of the second controller.
#include <gtest/gtest.h>

#include "platform/dma.h"
#include "platform/machine.h"

namespace quavel::platform {
namespace {

struct ChannelPorts {
  int channel;
  uint16_t address, count, page, mode, flip, mask;
};
constexpr ChannelPorts kCh1{1, 0x02, 0x03, 0x83, 0x0B, 0x0C, 0x0A};
constexpr ChannelPorts kCh5{5, 0xC4, 0xC6, 0x8B, 0xD6, 0xD8, 0xD4};

void Program(Machine& m, const ChannelPorts& c, uint8_t mode, uint16_t address, uint8_t page,
             uint16_t count) {
  m.Out(c.mask, 0x05);
  m.Out(c.flip, 0);
  m.Out(c.mode, mode);
  m.Out(c.address, address & 0xFF);
  m.Out(c.address, address >> 8);
  m.Out(c.page, page);
  m.Out(c.count, count & 0xFF);
  m.Out(c.count, count >> 8);
  m.Out(c.mask, 0x01);
}

TEST(Dma, ByteChannelWalksItsFrameAndAutoInitialises) {
  Machine m;
  Dma8237& dma = m.dma();
  EXPECT_FALSE(dma.Ready(1)) << "channels are masked at power-on";
  Program(m, kCh1, 0x59, 0xFFFE, 0x03, 2);  // three transfers from 3FFFE
  ASSERT_TRUE(dma.Ready(1));
  EXPECT_EQ(dma.channel(1).mode, 0x59);
  // The address wraps within the 64 KB page; after the third transfer the channel reloads.
  std::vector<uint32_t> got;
  for (int i = 0; i < 7; ++i) got.push_back(dma.Transfer(1));
  EXPECT_EQ(got,
            (std::vector<uint32_t>{0x3FFFE, 0x3FFFF, 0x30000, 0x3FFFE, 0x3FFFF, 0x30000, 0x3FFFE}));
  EXPECT_TRUE(dma.Ready(1));
  EXPECT_EQ(m.In(0x08) & 0x02, 0x02) << "terminal count shows in the status";
  EXPECT_EQ(m.In(0x08) & 0x02, 0x00) << "and the read clears it";
}

TEST(Dma, SingleCycleChannelMasksItselfAtTerminalCount) {
  Machine m;
  Program(m, kCh1, 0x49, 0x1000, 0x00, 1);  // no auto-initialise
  m.dma().Transfer(1);
  EXPECT_TRUE(m.dma().Ready(1));
  m.dma().Transfer(1);
  EXPECT_FALSE(m.dma().Ready(1));
}

TEST(Dma, WordChannelCountsWordsAndKeepsToIts128KPage) {
  Machine m;
  // Physical 0x3FFFC: page 0x02 (bit 0 unused), word address 0xFFFE.
  Program(m, kCh5, 0x59, 0xFFFE, 0x03, 2);
  ASSERT_TRUE(m.dma().Ready(5));
  std::vector<uint32_t> got;
  for (int i = 0; i < 4; ++i) got.push_back(m.dma().Transfer(5));
  // 0x23FFFC, 0x23FFFE, then the word address wraps to 0 within the 128 KB page 0x20000.
  EXPECT_EQ(got, (std::vector<uint32_t>{0x3FFFC, 0x3FFFE, 0x20000, 0x3FFFC}));
}

TEST(Dma, FlipFlopOrdersTheBytesAndReadsBack) {
  Machine m;
  m.Out(0x0C, 0);
  m.Out(0x02, 0x34);
  m.Out(0x02, 0x12);
  EXPECT_EQ(m.dma().channel(1).address, 0x1234);
  m.Out(0x02, 0x78);  // no clear in between: the flip-flop points at the low byte again
  EXPECT_EQ(m.dma().channel(1).address, 0x1278);
  m.Out(0x0C, 0);
  EXPECT_EQ(m.In(0x02), 0x78);
  EXPECT_EQ(m.In(0x02), 0x12);
  // Masks: the single-channel register sets and clears one bit; mode and page by channel.
  m.Out(0x0A, 0x01);
  EXPECT_FALSE(m.dma().channel(1).masked);
  m.Out(0x0A, 0x05);
  EXPECT_TRUE(m.dma().channel(1).masked);
  m.Out(0xD4, 0x01);
  EXPECT_FALSE(m.dma().channel(5).masked);
  EXPECT_TRUE(m.dma().channel(1).masked);
  m.Out(0x8B, 0x0A);
  EXPECT_EQ(m.dma().channel(5).page, 0x0A);
  EXPECT_EQ(m.dma().channel(1).page, 0x00);
}

TEST(Dma, VerifyOrWriteModeIsNotAReadForTheCard) {
  Machine m;
  Program(m, kCh1, 0x55, 0x1000, 0, 0);  // write transfer (device to memory)
  EXPECT_FALSE(m.dma().Ready(1));
}

}  // namespace
}  // namespace quavel::platform
