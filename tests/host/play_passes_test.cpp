// quavel-play's length of a render without --seconds: a song that ends plays to its end, one
// that jumps back plays to its first jump back (one pass, as --length measures it) or for the
// passes asked; and the row its status line shows is the row being played.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>

#include "host/play_module.h"
#include "host/song_length.h"
#include "support/machine_fixture.h"
#include "support/mod_writer.h"

namespace quavel::host {
namespace {

using quavel::testing::ModCell;
using quavel::testing::ModSample;
using quavel::testing::ModWriter;

// Two patterns; with a jump, pattern 1's row 9 goes back to order position 1.
std::vector<uint8_t> Song(bool jumps) {
  ModSample tone;
  tone.length_words = 500;
  tone.loop_length = 500;
  ModWriter w;
  w.Sample(1, tone).Orders({0, 1});
  w.Cell(0, 0, 1, {428, 1});
  if (jumps) w.Cell(1, 9, 1, ModCell{0, 0, 0xB, 1});
  return w.Bytes();
}

TEST(PlayPasses, StopsAtTheEndOrTheJumpBackAskedFor) {
  quavel::testing::TempDir dir;
  dir.Write("ends.mod", Song(false));
  dir.Write("loops.mod", Song(true));
  SongLengthOptions measure;
  measure.stop_after_jumps = 3;
  const SongLength loops = MeasureSongLength(dir.path() / "loops.mod", measure);
  ASSERT_EQ(loops.jump_backs.size(), 3u);
  const double rate = loops.timing.mix_rate;
  struct Case {
    const char* file;
    int passes;
    double seconds;  // played, within a 10 ms step (0: as long as the song, passes or not)
    bool ended;
  } cases[] = {
      {"ends.mod", 1, 0, true},
      {"ends.mod", 3, 0, true},
      {"loops.mod", 1, static_cast<double>(loops.jump_backs[0]) / rate, false},
      {"loops.mod", 3, static_cast<double>(loops.jump_backs[2]) / rate, false},
  };
  EXPECT_NEAR(cases[2].seconds, 8.994, 0.001) << "the pass --length prints";
  double song = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " passes " + std::to_string(c.passes));
    PlayOptions o;
    o.file = dir.path() / c.file;
    o.passes = c.passes;
    PlayResult r = PlayModule(o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.song_ended, c.ended);
    if (c.seconds > 0) {
      EXPECT_NEAR(r.played_seconds, c.seconds, 0.011);
    } else {
      if (song == 0) song = r.played_seconds;
      EXPECT_EQ(r.played_seconds, song);
      EXPECT_NEAR(song, 15.4, 0.2);
    }
  }
}

TEST(PlayPasses, ForEverPlaysPastTheCapUntilStopped) {
  quavel::testing::TempDir dir;
  dir.Write("loops.mod", Song(true));
  std::atomic<bool> stop{false};
  PlayOptions o;
  o.file = dir.path() / "loops.mod";
  o.passes = 0;
  o.max_seconds = 20;  // the cap of a song that never ends, which "for ever" is not bound by
  o.stop = &stop;
  o.stride_done = [&stop](double s) {
    if (s >= 25) stop = true;
  };
  PlayResult r = PlayModule(o);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NEAR(r.played_seconds, 25, 1.01);
}

TEST(PlayPasses, RefusesTimesAndRatesOutOfRange) {
  quavel::testing::TempDir dir;
  dir.Write("ends.mod", Song(false));
  struct Case {
    double seconds;
    int wav_rate;
    const char* error;
  } cases[] = {
      {1e7, 0, "--seconds:"},           {-1, 0, "--seconds:"},
      {std::nan(""), 0, "--seconds:"},  {INFINITY, 0, "--seconds:"},
      {1, 1, "--wav-rate: 1 Hz"},       {1, 2147483647, "--wav-rate: 2147483647 Hz"},
      {1, 3999, "--wav-rate: 3999 Hz"}, {1, 384001, "--wav-rate: 384001 Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    PlayOptions o;
    o.file = dir.path() / "ends.mod";
    o.seconds = c.seconds;
    o.wav_rate = c.wav_rate;
    o.wav = (dir.path() / "out.wav").string();
    PlayResult r = PlayModule(o);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    EXPECT_FALSE(std::filesystem::exists(o.wav)) << "refused before anything is written";
  }
}

TEST(PlayProgress, ShowsTheRowBeingPlayed) {
  quavel::testing::TempDir dir;
  dir.Write("ends.mod", Song(false));
  std::vector<int> rows;
  PlayOptions o;
  o.file = dir.path() / "ends.mod";
  o.seconds = 2;
  o.progress = [&rows](const PlayProgress& p) {
    if (rows.empty() || rows.back() != p.row) rows.push_back(p.row);
  };
  PlayResult r = PlayModule(o);
  ASSERT_TRUE(r.ok) << r.error;
  // Six ticks before row 0 and six a row at 50 Hz: row 0 from 0.12 s, a row each 0.12 s.
  ASSERT_GE(rows.size(), 10u);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], static_cast<int>(i)) << i;
}

}  // namespace
}  // namespace quavel::host
