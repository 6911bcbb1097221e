// The song length as the tool measures it: the timing values of each device and level, and
// songs that end, loop or cannot be loaded.
#include <gtest/gtest.h>

#include "host/song_length.h"
#include "support/machine_fixture.h"
#include "support/mod_writer.h"

namespace quavel::testing {
namespace {

TEST(SongLength, TimingForDevicesAndLevels) {
  struct Case {
    int device, level;
    uint16_t mix_rate, base, rate_constant;
    bool stereo;
  } cases[] = {
      {0, 7, 43478, 869, 80, false}, {0, 4, 29411, 588, 119, false}, {0, 5, 34482, 689, 101, false},
      {1, 7, 31250, 625, 112, true}, {2, 7, 45874, 917, 76, false},  {3, 0, 10023, 200, 349, false},
      {4, 7, 45874, 917, 76, true},  {5, 7, 23255, 465, 150, false}, {5, 0, 5000, 100, 701, false},
      {6, 7, 44500, 890, 78, true},
  };
  for (const auto& c : cases) {
    auto t = host::TimingFor(c.device, c.level);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->mix_rate, c.mix_rate) << c.device << "/" << c.level;
    EXPECT_EQ(t->base_samples_per_tick, c.base) << c.device << "/" << c.level;
    EXPECT_EQ(t->rate_constant, c.rate_constant) << c.device << "/" << c.level;
    EXPECT_EQ(t->stereo, c.stereo) << c.device << "/" << c.level;
  }
  EXPECT_FALSE(host::TimingFor(7, 0));
  EXPECT_FALSE(host::TimingFor(0, 8));
  EXPECT_FALSE(host::TimingFor(-1, 0));
}

ModSample Tone() {
  ModSample s;
  s.length_words = 500;
  s.loop_start = 0;
  s.loop_length = 500;
  return s;
}

TEST(SongLength, SongThatEnds) {
  TempDir dir;
  ModWriter w;
  // Positions 0, 1, 2 play patterns 0, 1, 0. Pattern 1 sets tempo 250 on its row 0 (ticks
  // of half the length from there on) and breaks to row 32 of the next pattern on row 3.
  w.Sample(1, Tone()).Orders({0, 1, 0});
  w.Cell(0, 0, 1, {428, 1}).Cell(1, 0, 1, {0, 0, 0xF, 250}).Cell(1, 3, 2, {0, 0, 0xD, 0x32});
  dir.Write("ends.mod", w.Bytes());
  host::SongLengthOptions opt;
  opt.device = 3;
  opt.rate_level = 0;  // 10023 Hz, 200 samples a tick
  auto len = host::MeasureSongLength(dir.path() / "ends.mod", opt);
  ASSERT_TRUE(len.loaded) << len.error;
  EXPECT_TRUE(len.ends);
  EXPECT_EQ(len.positions, (std::vector<int>{0, 1, 2}));
  // 6 ticks before row 0; 64 rows; 4 rows at tempo 250 (100 samples a tick); 32 rows.
  uint64_t ticks = 6 + 64 * 6 + 4 * 6 + 32 * 6;
  EXPECT_EQ(len.ticks, ticks);
  EXPECT_EQ(len.samples, 200u * (6 + 64 * 6) + 100u * (4 * 6 + 32 * 6));
  EXPECT_DOUBLE_EQ(len.seconds, len.samples / 10023.0);
}

TEST(SongLength, SongThatLoops) {
  TempDir dir;
  ModWriter w;
  w.Sample(1, Tone()).Orders({0, 1, 2});
  w.Cell(0, 0, 1, {428, 1}).Cell(2, 10, 1, {0, 0, 0xB, 1});
  dir.Write("loops.mod", w.Bytes());
  host::SongLengthOptions opt;
  opt.cap_seconds = 120;
  auto len = host::MeasureSongLength(dir.path() / "loops.mod", opt);
  ASSERT_TRUE(len.loaded);
  EXPECT_FALSE(len.ends);
  EXPECT_EQ(len.loop_order, 1);
  EXPECT_EQ(len.positions, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(len.samples_to_jump_back, 869u * (6 + (64 + 64 + 11) * 6));
  EXPECT_GE(len.seconds, 120.0);
}

TEST(SongLength, SongThatJumpsBackToItsOwnPosition) {
  // A jump to the position that is playing is a jump back too: the list stops there and the
  // pass ends at the jump, whether the song has one position or more.
  struct Case {
    std::vector<uint8_t> orders;
    int jump_pattern, jump_row;
    uint8_t target;
    std::vector<int> positions;
    uint64_t rows_before_jump;
  } cases[] = {
      {{0}, 0, 20, 0, {0}, 21},
      {{0, 1}, 1, 10, 1, {0, 1}, 64 + 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.positions.size());
    TempDir dir;
    ModWriter w;
    w.Sample(1, Tone()).Orders(c.orders);
    w.Cell(0, 0, 1, {428, 1}).Cell(c.jump_pattern, c.jump_row, 1, {0, 0, 0xB, c.target});
    dir.Write("self.mod", w.Bytes());
    host::SongLengthOptions opt;
    opt.cap_seconds = 60;
    auto len = host::MeasureSongLength(dir.path() / "self.mod", opt);
    ASSERT_TRUE(len.loaded) << len.error;
    EXPECT_FALSE(len.ends);
    EXPECT_EQ(len.loop_order, c.target);
    EXPECT_EQ(len.positions, c.positions);
    EXPECT_EQ(len.samples_to_jump_back, 869u * (6 + c.rows_before_jump * 6));
    EXPECT_GE(len.seconds, 60.0) << "it goes on repeating to the cap";
  }
}

TEST(SongLength, ModulesThatCannotBeMeasured) {
  TempDir dir;
  auto missing = host::MeasureSongLength(dir.path() / "none.mod");
  EXPECT_FALSE(missing.loaded);
  EXPECT_NE(missing.error.find("none.mod"), std::string::npos);
  // Larger than the machine's memory: the loader refuses it.
  ModWriter w;
  w.Orders({0});
  for (int i = 1; i <= 12; ++i) {
    ModSample s;
    s.length_words = 32000;
    w.Sample(i, s);
  }
  dir.Write("huge.mod", w.Bytes());
  auto huge = host::MeasureSongLength(dir.path() / "huge.mod");
  EXPECT_FALSE(huge.loaded);
  EXPECT_NE(huge.error.find("huge.mod"), std::string::npos);
  host::SongLengthOptions bad;
  bad.device = 9;
  EXPECT_FALSE(host::MeasureSongLength(dir.path() / "huge.mod", bad).loaded);
}

}  // namespace
}  // namespace quavel::testing

namespace quavel::testing {
namespace {

// What a measure gives, field by field, for comparing two of them.
std::vector<uint64_t> Figures(const host::SongLength& l) {
  std::vector<uint64_t> f = {l.ticks,
                             l.samples,
                             l.positions_played,
                             l.samples_to_jump_back,
                             static_cast<uint64_t>(l.ends),
                             static_cast<uint64_t>(l.loop_order + 1)};
  for (int p : l.positions) f.push_back(static_cast<uint64_t>(p));
  return f;
}

TEST(SongLength, WithoutTheMixerTheSameAsWithIt) {
  // Nobody listening, the measure runs the ticks alone; the sequencer reads nothing the mixer
  // writes, so every figure is the one with the mixer in the loop. Real modules: songs that
  // end, songs that jump back, tempo changes, breaks and loops.
  const char* const dirs[] = {"/usr/share/games/freedroid/sound",
                              "/usr/share/games/circuslinux/data/music"};
  int measured = 0;
  for (const char* d : dirs) {
    if (!std::filesystem::is_directory(d)) continue;
    for (const auto& e : std::filesystem::directory_iterator(d)) {
      if (e.path().extension() != ".mod") continue;
      for (int device : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << e.path() << ", device " << device);
        host::SongLengthOptions alone, listened;
        alone.device = listened.device = device;
        alone.cap_seconds = listened.cap_seconds = 600;  // a song that loops: ten minutes
        listened.on_tick = [](player::Player&) {};
        auto a = host::MeasureSongLength(e.path(), alone);
        auto b = host::MeasureSongLength(e.path(), listened);
        ASSERT_EQ(a.loaded, b.loaded);
        if (!a.loaded) continue;
        EXPECT_EQ(Figures(a), Figures(b));
        ++measured;
      }
    }
  }
  if (measured == 0) GTEST_SKIP() << "freedroid-data and circuslinux-data are not installed";
}

TEST(SongLength, FromAStartPosition) {
  // From position 1, the length of the song whose order list begins there.
  ModSample tone;
  tone.length_words = 500;
  tone.loop_length = 500;
  TempDir dir;
  ModWriter whole, tail;
  whole.Sample(1, tone).Orders({0, 1, 2}).Cell(1, 0, 1, {428, 1}).Cell(2, 5, 1, {0, 0, 0xF, 3});
  tail.Sample(1, tone).Orders({1, 2}).Cell(1, 0, 1, {428, 1}).Cell(2, 5, 1, {0, 0, 0xF, 3});
  dir.Write("whole.mod", whole.Bytes());
  dir.Write("tail.mod", tail.Bytes());
  host::SongLengthOptions from1;
  from1.start_order = 1;
  auto a = host::MeasureSongLength(dir.path() / "whole.mod", from1);
  auto b = host::MeasureSongLength(dir.path() / "tail.mod");
  ASSERT_TRUE(a.loaded) << a.error;
  EXPECT_EQ(a.ticks, b.ticks);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_TRUE(a.ends);
  from1.start_order = 3;
  auto past = host::MeasureSongLength(dir.path() / "whole.mod", from1);
  EXPECT_FALSE(past.loaded);
  EXPECT_NE(past.error.find("no order position 3"), std::string::npos) << past.error;
}

}  // namespace
}  // namespace quavel::testing
