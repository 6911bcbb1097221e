// The module loader: layouts, pattern count, sample points in bytes, cell conversion, the
// blocks it takes and gives back, and the files it must survive.
#include <gtest/gtest.h>

#include "player_rig.h"

namespace quavel::testing {
namespace {

using player::PatternCell;
using player::SampleEntry;

PatternCell CellAt(PlayerRig& rig, uint16_t module, int pattern, int row, int voice) {
  auto& mem = rig.m().mem();
  uint16_t seg =
      mem.Read16(module, static_cast<uint16_t>(player::ModuleHeader::kPatternSegs + 2 * pattern));
  PatternCell c;
  uint16_t off = static_cast<uint16_t>(16 * row + 4 * (voice - 1));
  c.period_effect = mem.Read16(seg, off);
  c.parameter = mem.Read8(seg, static_cast<uint16_t>(off + 2));
  c.sample = mem.Read8(seg, static_cast<uint16_t>(off + 3));
  return c;
}

TEST(Loader, TagChoosesLayoutAndWherePatternsBegin) {
  struct Case {
    const char* tag;
    bool fifteen;
    int samples;
  } cases[] = {{"M.K.", false, 31},
               {"M!K!", false, 31},
               {"FLT4", false, 31},
               {"4CHN", false, 31},
               {"", true, 15}};
  for (const auto& c : cases) {
    PlayerRig rig;
    ModWriter w(c.tag, c.fifteen);
    w.Orders({0}).Cell(0, 0, 1, {428, 1, 0xA, 0x12}).Sample(1, PlainSample(10, 33));
    uint16_t mod = rig.LoadOrDie(w);
    EXPECT_EQ(rig.p().sample_count(mod), c.samples) << c.tag;
    PatternCell cell = CellAt(rig, mod, 0, 0, 1);
    EXPECT_EQ(cell.period(), 428) << c.tag;
    EXPECT_EQ(cell.effect(), 0xA) << c.tag;
    EXPECT_EQ(cell.parameter, 0x12) << c.tag;
    EXPECT_EQ(cell.sample, 1) << c.tag;
    SampleEntry e = rig.p().sample_entry(mod, 1);
    EXPECT_EQ(e.volume, 33);
    EXPECT_EQ(rig.m().mem().Read8(e.data, 0), 0x40) << "sample data read from its place";
  }
}

TEST(Loader, PatternCountCountsEveryEntryUpTo63) {
  struct Case {
    std::vector<uint8_t> orders;
    int song_length;
    int patterns;
  } cases[] = {
      {{3, 0, 7, 70}, 2, 8},  // 70 is not counted; entries past the song length are
      {{0}, 1, 1},
      {{64, 70}, 1, 1},  // no entry names a pattern: one pattern
      {{63}, 1, 64},
  };
  for (const auto& c : cases) {
    PlayerRig rig;
    ModWriter w;
    w.Orders(c.orders, c.song_length);
    uint16_t mod = rig.LoadOrDie(w);
    EXPECT_EQ(rig.p().pattern_count(mod), c.patterns);
  }
}

TEST(Loader, SamplePointsInBytes) {
  struct Case {
    bool fifteen;
    uint16_t length, loop_start, loop_length;
    uint8_t volume;
    bool cut;
    uint16_t want_length, want_loop_start, want_loop_end, want_play_end;
    uint8_t want_volume;
  } cases[] = {
      {false, 100, 10, 1, 64, true, 200, 20, 0, 200, 64},       // loop length 1: no loop
      {false, 200, 100, 50, 64, true, 400, 200, 300, 300, 64},  // cut at the loop end
      {false, 200, 100, 50, 64, false, 400, 200, 300, 400, 64},
      {false, 200, 0, 50, 64, true, 400, 0, 100, 400, 64},  // loop from 0: full first pass
      {false, 200, 0, 50, 64, false, 400, 0, 100, 400, 64},
      {false, 120, 100, 50, 64, true, 240, 200, 240, 240, 64},  // loop end cut to the length
      {true, 200, 100, 50, 64, false, 400, 100, 150, 400, 64},  // 15-sample: bytes
      {false, 20000, 19000, 2000, 64, false, 40000, 38000, 40000, 40000, 64},  // unsigned
      {false, 100, 0, 0, 70, true, 200, 0, 0, 200, 64},       // volume above 64 is 64
      {false, 100, 100, 20, 64, true, 200, 200, 0, 200, 64},  // loop starts at the end: none
      {false, 100, 150, 20, 64, true, 200, 200, 0, 200, 64},  // loop starts beyond: none
  };
  for (const auto& c : cases) {
    PlayerRig rig;
    ModWriter w("M.K.", c.fifteen);
    ModSample s = PlainSample(c.length, c.volume);
    s.loop_start = c.loop_start;
    s.loop_length = c.loop_length;
    w.Orders({0}).Sample(1, s);
    uint16_t mod = rig.LoadOrDie(w, c.cut);
    SampleEntry e = rig.p().sample_entry(mod, 1);
    SCOPED_TRACE(::testing::Message() << "length " << c.length << " loop " << c.loop_start << "+"
                                      << c.loop_length << " cut " << c.cut);
    EXPECT_EQ(e.length, c.want_length);
    EXPECT_EQ(e.loop_end, c.want_loop_end);
    if (c.want_loop_end) {
      EXPECT_EQ(e.loop_start, c.want_loop_start);
    }
    EXPECT_EQ(e.play_end, c.want_play_end);
    EXPECT_EQ(e.volume, c.want_volume);
  }
}

TEST(Loader, OversizedSampleKeeps65534BytesAndLaterSamplesStayInPlace) {
  PlayerRig rig;
  ModWriter w;
  ModSample big = PlainSample(40000, 64, 0x11);  // 80000 bytes in the file
  big.loop_start = 30000;
  big.loop_length = 5000;  // would end at byte 70000
  w.Orders({0}).Sample(1, big).Sample(2, PlainSample(8, 64, 0x22));
  uint16_t mod = rig.LoadOrDie(w);
  SampleEntry e1 = rig.p().sample_entry(mod, 1);
  SampleEntry e2 = rig.p().sample_entry(mod, 2);
  EXPECT_EQ(e1.length, 65534);
  EXPECT_EQ(e1.loop_start, 60000);
  EXPECT_EQ(e1.loop_end, 65534);
  EXPECT_EQ(rig.m().mem().Read8(e1.data, 65533), 0x11);
  EXPECT_EQ(e2.length, 16);
  EXPECT_EQ(rig.m().mem().Read8(e2.data, 0), 0x22);
  EXPECT_EQ(rig.m().mem().Read8(e2.data, 15), 0x22);
}

TEST(Loader, CellConversion) {
  struct Case {
    uint8_t b[4];
    uint16_t period;
    uint8_t sample, effect, param;
  } cases[] = {
      {{0x10, 0x00, 0xF0, 0x00}, 1, 31, 0, 0},          // sample only: period 1
      {{0x01, 0xAC, 0x1C, 0x50}, 0x1AC, 1, 0xC, 64},    // set volume above 64 is 64
      {{0x01, 0xAC, 0x1A, 0x50}, 0x1AC, 1, 0xA, 0x50},  // other effects keep the parameter
      {{0x00, 0x00, 0x0F, 0x06}, 0, 0, 0xF, 6},         // effect only: no note
      {{0x0F, 0xFF, 0x0E, 0xC3}, 0xFFF, 0, 0xE, 0xC3},
  };
  PlayerRig rig;
  ModWriter w;
  w.Orders({0});
  int row = 0;
  for (const auto& c : cases) w.RawCell(0, row++, 2, c.b);
  uint16_t mod = rig.LoadOrDie(w);
  row = 0;
  for (const auto& c : cases) {
    PatternCell cell = CellAt(rig, mod, 0, row++, 2);
    EXPECT_EQ(cell.period(), c.period) << "row " << row - 1;
    EXPECT_EQ(cell.sample, c.sample) << "row " << row - 1;
    EXPECT_EQ(cell.effect(), c.effect) << "row " << row - 1;
    EXPECT_EQ(cell.parameter, c.param) << "row " << row - 1;
  }
}

TEST(Loader, EmptySampleHasNoBlockAndFreeGivesEverythingBack) {
  PlayerRig rig;
  uint32_t before = rig.TakenParagraphs();
  ModWriter w;
  w.Orders({0, 1}).Sample(1, PlainSample(0)).Sample(2, PlainSample(100));
  uint16_t mod = rig.LoadOrDie(w);
  EXPECT_EQ(rig.p().sample_entry(mod, 1).data, 0);
  EXPECT_NE(rig.p().sample_entry(mod, 2).data, 0);
  EXPECT_GT(rig.TakenParagraphs(), before);

  rig.p().playback_active = 1;
  EXPECT_FALSE(rig.p().FreeModule(mod)) << "refused while playback runs";
  EXPECT_EQ(rig.p().sample_count(mod), 31) << "the module stays usable";
  rig.p().StartSong(mod);
  EXPECT_TRUE(rig.p().IsSongRunning());
  rig.p().playback_active = 0;
  EXPECT_TRUE(rig.p().FreeModule(mod));
  EXPECT_EQ(rig.TakenParagraphs(), before);
}

TEST(Loader, FreeModuleStopsAtABlockDosRefuses) {
  PlayerRig rig;
  ModWriter w;
  w.Orders({0}).Sample(1, PlainSample(100)).Sample(2, PlainSample(100)).Sample(3, PlainSample(100));
  uint16_t mod = rig.LoadOrDie(w);
  ASSERT_TRUE(rig.files().FreeBlock(rig.p().sample_entry(mod, 2).data));
  uint32_t taken = rig.TakenParagraphs();
  EXPECT_FALSE(rig.p().FreeModule(mod));
  // Sample 1 went back; sample 3, the patterns and the header stay taken.
  EXPECT_EQ(rig.TakenParagraphs(), taken - (100 * 2 / 16 + 2));
}

TEST(Loader, FailuresTakeNothing) {
  PlayerRig rig;
  uint32_t before = rig.TakenParagraphs();
  EXPECT_FALSE(rig.p().LoadModule(rig.program().String("missing.mod"), true));
  // A module larger than the free memory: the blocks taken so far are given back.
  ModWriter w;
  w.Orders({0});
  for (int i = 1; i <= 12; ++i) w.Sample(i, PlainSample(32000));
  EXPECT_FALSE(rig.Load(w.Bytes()));
  EXPECT_EQ(rig.TakenParagraphs(), before);
  EXPECT_EQ(rig.m().dos().open_files(), 0);
}

TEST(Loader, ShortFileReadsAsZeros) {
  PlayerRig rig;
  ModWriter w;
  w.Orders({0, 1, 2}).Cell(1, 0, 1, {428, 1, 0, 0}).Sample(1, PlainSample(100, 64, 0x55));
  auto bytes = w.Bytes();
  // Cut in the middle of the second pattern: its rest, the third pattern and the sample data
  // are missing.
  bytes.resize(1084 + 1024 + 500);
  // Garbage in memory that the loader must not leave behind in the blocks.
  auto junk = rig.files().AllocBlock(0x2000);
  ASSERT_TRUE(junk);
  rig.m().mem().Fill(*junk, 0, 0xEE, 0x2000 * 16u);
  rig.files().FreeBlock(*junk);
  auto mod = rig.Load(bytes);
  ASSERT_TRUE(mod);
  EXPECT_EQ(CellAt(rig, *mod, 1, 0, 1).period(), 428);
  EXPECT_EQ(CellAt(rig, *mod, 1, 63, 4).period_effect, 0);
  for (int row = 0; row < 64; ++row)
    for (int channel = 1; channel <= 4; ++channel)
      for (PatternCell c = CellAt(rig, *mod, 2, row, channel);
           int field : {int{c.period_effect}, int{c.parameter}, int{c.sample}})
        ASSERT_EQ(field, 0) << row << "," << channel;
  SampleEntry e = rig.p().sample_entry(*mod, 1);
  for (uint16_t i = 0; i < e.length; ++i) ASSERT_EQ(rig.m().mem().Read8(e.data, i), 0) << i;
  // And it plays to its end deterministically.
  rig.p().StartSong(*mod);
  for (int i = 0; i < 1200 && rig.p().IsSongRunning(); ++i) rig.p().PlayerTick();
  EXPECT_FALSE(rig.p().IsSongRunning());
}

}  // namespace
}  // namespace quavel::testing
