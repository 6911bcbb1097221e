// The player's records in emulated memory: every field of a voice and of the sequencer at
// its offset in the 8086's byte order, a whole record stored and loaded back unchanged, and
// views of plain RAM that refuse a record running past its segment or into video memory.
#include <gtest/gtest.h>

#include <bit>
#include <stdexcept>

#include "platform/memory.h"
#include "platform/record.h"
#include "player/records.h"

namespace quavel::testing {
namespace {

using platform::Memory;
using platform::RamRecordView;
using platform::RecordView;

constexpr uint16_t kSeg = 0x2000;

// Every byte of the record's span at 0x100 numbered, so a field that reads the wrong bytes
// or the wrong order shows.
void Number(Memory& mem, uint16_t bytes) {
  for (uint16_t i = 0; i < bytes; ++i)
    mem.Write8(kSeg, static_cast<uint16_t>(0x100 + i), static_cast<uint8_t>(i + 1));
}

TEST(Records, VoiceFieldsLieWhereThe8086CodeReadsThem) {
  Memory mem;
  Number(mem, player::VoiceRecord::kBytes);
  // Both views read the same bytes.
  const RamRecordView ram(mem, kSeg, 0x100, player::VoiceRecord::kBytes);
  const RecordView through(mem, kSeg, 0x100);
  for (const auto& v :
       {player::VoiceRecord::Layout::Read(ram), player::VoiceRecord::Layout::Read(through)}) {
    EXPECT_EQ(v.porta_target, 0x0201);
    EXPECT_EQ(v.period, 0x0403);
    EXPECT_EQ(v.volume_row, 7);
    EXPECT_EQ(v.fraction, 8);
    EXPECT_EQ(v.offset, 0x0A09) << "the fraction and the offset form one 24-bit position";
    EXPECT_EQ(v.end, 0x1211);
    EXPECT_EQ(v.arp_counter, 23);
    EXPECT_EQ(v.arp_period[0], 0x1A19) << "a byte of padding before the arpeggio's periods";
    EXPECT_EQ(v.arp_period[2], 0x1E1D);
    EXPECT_EQ(v.sample_offset, 0x201F);
    EXPECT_EQ(v.porta_speed, 41);
  }
  EXPECT_EQ(ram.Get<player::VoiceRecord::Step>(), 0x0E0D);
}

// Read, changed and written back, through either view, a record keeps its padding as it was
// and holds the changed fields low byte first.
template <class View>
void ChangeAndCheck(Memory& mem, const View& rec) {
  player::Voice v = player::VoiceRecord::Layout::Read(rec);
  v.period = 0x1234;
  v.offset = 0xFFFE;
  v.arp_period[1] = 0xBEEF;
  v.porta_speed = 9;
  player::VoiceRecord::Layout::Write(rec, v);
  EXPECT_EQ(player::VoiceRecord::Layout::Read(rec), v);
  EXPECT_EQ(mem.Read8(kSeg, 0x100 + 2), 0x34) << "low byte first";
  EXPECT_EQ(mem.Read8(kSeg, 0x100 + 3), 0x12);
  EXPECT_EQ(mem.Read16(kSeg, 0x100 + 26), 0xBEEF);
  EXPECT_EQ(mem.Read8(kSeg, 0x100 + 23), 0xEE) << "padding";
  for (uint16_t i = 41; i < 48; ++i) EXPECT_EQ(mem.Read8(kSeg, 0x100 + i), 0xEE) << i;
  EXPECT_EQ(mem.Read8(kSeg, 0x100 + 48), 0xEE) << "the next record";
}

TEST(Records, WholeRecordsGoBackWithTheirPaddingAsItWas) {
  {
    Memory mem;
    mem.Fill(kSeg, 0x100, 0xEE, 0x200);
    ChangeAndCheck(mem, RamRecordView(mem, kSeg, 0x100, player::VoiceRecord::kBytes));
  }
  {
    Memory mem;
    mem.Fill(kSeg, 0x100, 0xEE, 0x200);
    ChangeAndCheck(mem, RecordView(mem, kSeg, 0x100));
  }
  // On a little-endian host the voice and the sequencer move as one copy each.
  if constexpr (std::endian::native == std::endian::little) {
    EXPECT_TRUE(player::VoiceRecord::Layout::Mirrors());
    EXPECT_TRUE(player::SequencerRecord::Layout::Mirrors());
  }

  Memory mem;
  player::Sequencer s{};
  s.module = 0x4321;
  s.loop_count = -1;
  s.sync_value = 0x42;
  const RamRecordView seq(mem, kSeg, 0x200, player::SequencerRecord::kBytes);
  player::SequencerRecord::Layout::Write(seq, s);
  EXPECT_EQ(player::SequencerRecord::Layout::Read(seq), s);
  EXPECT_EQ(mem.Read8(kSeg, 0x200 + 10), 0xFF) << "the signed loop count as the 8086 stores it";
}

TEST(Records, PlainRamViewsStayInsideTheirSegmentAndOutOfVideoMemory) {
  Memory mem;
  EXPECT_NO_THROW(RamRecordView(mem, kSeg, 0xFFD0, 48));
  EXPECT_THROW(RamRecordView(mem, kSeg, 0xFFF0, 48), std::out_of_range) << "past the segment";
  EXPECT_THROW(RamRecordView(mem, 0x9FFF, 0, 48), std::out_of_range) << "into A000h";
  EXPECT_THROW(RamRecordView(mem, 0xB800, 0, 4), std::out_of_range);
  EXPECT_NO_THROW(RamRecordView(mem, 0xC000, 0, 48));
}

}  // namespace
}  // namespace quavel::testing
