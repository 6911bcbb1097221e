// The mix meter on small songs played through the program's own player: a looped note
// struck before a pattern whose voice is silent for a bar is reported (and not when it is
// cut, restruck, meant as a drone or struck in the same pattern); a voice pair alone leans
// the balance to its side; the A-weighting hears a low tone far under a 1 kHz one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/song_length.h"
#include "musicgen/mix_meter.h"
#include "musicgen/song.h"
#include "song_fixture.h"

namespace quavel::music {
namespace {

namespace fs = std::filesystem;

struct Played {
  MixReading mix;
  bool ok = false;
};

// Compiles a song text, plays it on the 16-bit card at rate level 7 and reads the meter.
Played Play(const std::string& text, bool through_seam = false) {
  Played out;
  testing::CompiledSong compiled(text, "mix_meter");
  auto timing = host::TimingFor(6, 7);
  EXPECT_TRUE(timing);
  if (!timing) return out;
  MixMeter meter(compiled.info(), timing->mix_rate, through_seam);
  host::SongLengthOptions opt = testing::CompiledSong::MeasureOptions(60);
  meter.Attach(opt);
  auto len = host::MeasureSongLength(compiled.mod_path(), opt);
  EXPECT_TRUE(len.loaded) << len.error;
  out.mix = meter.Finish(len);
  out.ok = len.loaded;
  return out;
}

// Two patterns at speed 3: a tick on voice 1 in both, a pad on voice 4 struck at row 48 of
// the first (the name, the strike's effect and the second pattern's first row of voice 4 vary
// by case).
std::string RingSong(const std::string& pad_name, const std::string& second_v4,
                     bool at_first_row = true, const std::string& strike_effect = "...") {
  std::string second = "pattern 01\n00 | C-2 02 ... | --- .. ... | --- .. ... | " +
                       (at_first_row ? second_v4 : std::string("--- .. ...")) + "\n";
  if (!at_first_row) second += "02 | --- .. ... | --- .. ... | --- .. ... | " + second_v4 + "\n";
  return "title \"Ring\"\nfile quavel.099\n"
         "sample 01 \"" +
         pad_name +
         "\"\n    wave=saw root=130.81 len=1.0 loop=0.2\n"
         "sample 02 \"tick\"\n    wave=noise len=0.05\n"
         "pattern 00\n00 | C-2 02 F03 | --- .. ... | --- .. ... | --- .. ...\n"
         "48 | --- .. ... | --- .. ... | --- .. ... | C-2 01 " +
         strike_effect + "\n" + second + "order 00 01\n";
}

TEST(MixMeter, ReportsALoopedNoteRingingIntoASilentBar) {
  struct Case {
    const char* what;
    std::string text;
    bool rings;
  };
  const Case cases[] = {
      {"rings on", RingSong("pad", "--- .. ..."), true},
      {"cut at the pattern's start", RingSong("pad", "--- .. EC0"), false},
      {"restruck", RingSong("pad", "D-2 01 ..."), false},
      {"a drone meant to ring", RingSong("pad~", "--- .. ..."), false},
      // A note struck in the pattern itself may hold through its silent bars.
      {"struck in the same pattern", RingSong("pad", "C-2 01 ...", false), false},
      // Quiet is still heard: a note at volume 2 rings on; at volume 1 it is taken for none.
      {"rings on at volume 10", RingSong("pad", "--- .. ...", true, "C0A"), true},
      {"rings on at volume 2", RingSong("pad", "--- .. ...", true, "C02"), true},
      {"at volume 1", RingSong("pad", "--- .. ...", true, "C01"), false},
  };
  for (const auto& c : cases) {
    auto p = Play(c.text);
    ASSERT_TRUE(p.ok) << c.what;
    EXPECT_EQ(!p.mix.ringing.empty(), c.rings) << c.what;
    if (c.rings && !p.mix.ringing.empty()) {
      EXPECT_NE(p.mix.ringing[0].find("voice 4: looped sample 1 \"pad\""), std::string::npos)
          << p.mix.ringing[0];
      EXPECT_NE(p.mix.ringing[0].find("bar 1 of position 1"), std::string::npos)
          << p.mix.ringing[0];
    }
  }
}

// A loop: pattern 01 plays with voice 2 silent, then pattern 00 strikes a pad on voice 2 at
// row 48 and jumps back to the start (`seam` is voice 2's cell on that last row).
std::string SeamSong(const std::string& seam) {
  return "title \"Seam\"\nfile quavel.099\n"
         "sample 01 \"pad\"\n    wave=saw root=130.81 len=1.0 loop=0.2\n"
         "sample 02 \"tick\"\n    wave=noise len=0.05\n"
         "pattern 01\n00 | C-2 02 F03 | --- .. ... | --- .. ... | --- .. ...\n"
         "pattern 00\n00 | C-2 02 ... | --- .. ... | --- .. ... | --- .. ...\n"
         "48 | --- .. ... | C-2 01 ... | --- .. ... | --- .. ...\n"
         "63 | --- .. B00 | " +
         seam + " | --- .. ... | --- .. ...\norder 01 00\n";
}

TEST(MixMeter, FollowsARingingNoteThroughTheLoopsSeam) {
  // The first pass alone hears nothing: the pad rings only after the jump back.
  auto first = Play(SeamSong("--- .. ..."));
  ASSERT_TRUE(first.ok);
  EXPECT_TRUE(first.mix.ringing.empty());
  auto seam = Play(SeamSong("--- .. ..."), true);
  ASSERT_TRUE(seam.ok);
  ASSERT_EQ(seam.mix.ringing.size(), 1u);
  EXPECT_NE(seam.mix.ringing[0].find("voice 2: looped sample 1 \"pad\" rings on through bar 1 of "
                                     "position 0 (pattern 1) where its voice is silent, across "
                                     "the jump back"),
            std::string::npos)
      << seam.mix.ringing[0];
  auto cut = Play(SeamSong("--- .. EC1"), true);
  ASSERT_TRUE(cut.ok);
  EXPECT_TRUE(cut.mix.ringing.empty());
}

std::string ToneSong(double root, const char* v1, const char* v2) {
  return "title \"Tone\"\nfile quavel.099\nsample 01 \"tone\"\n    wave=sine root=" +
         std::to_string(root) +
         " len=1.0 loop=0.2\n"
         "pattern 00\n00 | " +
         v1 + " | " + v2 + " | --- .. ... | --- .. ...\norder 00\n";
}

TEST(MixMeter, WeighsTheSidesAndTheEar) {
  auto left = Play(ToneSong(1000, "C-2 01 ...", "--- .. ..."));
  auto both = Play(ToneSong(1000, "C-2 01 ...", "C-2 01 ..."));
  auto low = Play(ToneSong(62.5, "C-2 01 ...", "C-2 01 ..."));
  ASSERT_TRUE(left.ok && both.ok && low.ok);
  // Voice 1 alone: its side carries the tone, the other side is silence.
  EXPECT_GT(left.mix.side_db[0] - left.mix.side_db[1], 40);
  EXPECT_GT(left.mix.plain_side_db[0] - left.mix.plain_side_db[1], 40);
  EXPECT_NEAR(both.mix.side_db[0], both.mix.side_db[1], 0.1);
  // A full-scale sine on one voice of a pair spans half the pair's range: -6 dB at its
  // peak, -9 dB as a mean; both sides at that level read the same as one.
  EXPECT_NEAR(both.mix.loudness_db, -9.1, 0.5);
  // 62.5 Hz is 26 dB down on the A curve; a steady tone's loudest moment is its level.
  EXPECT_NEAR(both.mix.loudness_db - low.mix.loudness_db, 26.2, 1.5);
  EXPECT_NEAR(both.mix.plain_side_db[0], low.mix.plain_side_db[0], 1.0);
  EXPECT_NEAR(both.mix.loudest_db, both.mix.loudness_db, 0.5);
}

TEST(MixMeter, SidesMoreThanThreeDecibelsApartFailEitherWay) {
  // Voices 1 + 4 at -20 dB, voices 2 + 3 as the case says; weighted and plain measured alike.
  struct Case {
    const char* what;
    double second, plain_second;
    size_t failures;
  } cases[] = {
      {"2 + 3 louder by 2.9 dB", -17.1, -17.1, 0},
      {"2 + 3 louder by 3.1 dB", -16.9, -20.0, 1},
      {"1 + 4 louder by 3.1 dB", -23.1, -20.0, 1},
      {"1 + 4 louder by 2.9 dB", -22.9, -20.0, 0},
      {"only the plain level leans, by 3.1 dB", -20.0, -16.9, 1},
      {"both lean", -16.5, -24.0, 2},
  };
  for (const auto& c : cases) {
    MixReading mix;
    mix.side_db = {-20.0, c.second};
    mix.plain_side_db = {-20.0, c.plain_second};
    std::vector<std::string> fails;
    CheckSides("quavel.004", mix, fails);
    EXPECT_EQ(fails.size(), c.failures) << c.what;
    for (const auto& f : fails) EXPECT_EQ(f.rfind("quavel.004: voices 1 + 4", 0), 0u) << f;
  }
}

}  // namespace
}  // namespace quavel::music
