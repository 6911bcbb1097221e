// The writing checks on small songs played through the program's own player, each at and
// just past its bound: the verbatim share (and the loop of a looping song left out), an
// ending under its song's level, a side leaning (both ways, and in a meant intro), a note
// against its chord on a strong beat, a tone portamento with nothing to glide to, bars of
// the wrong length and a quiet song levelled flat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/song_length.h"
#include "musicgen/mix_meter.h"
#include "musicgen/song.h"
#include "musicgen/writing_check.h"
#include "song_fixture.h"

namespace quavel::music {
namespace {

namespace fs = std::filesystem;

struct Checked {
  std::vector<std::string> fails;
  WritingReading reading;
};

// Compiles a song text, plays it on the 16-bit card at rate level 7 with the meter through
// the seam and the score tap, and runs the writing checks.
Checked Check(const std::string& text) {
  Checked out;
  testing::CompiledSong compiled(text, "writing");
  const ModInfo& info = compiled.info();
  auto timing = host::TimingFor(6, 7);
  if (!timing) return out;
  MixMeter meter(info, timing->mix_rate, true);
  ScoreTap tap(info);
  host::SongLengthOptions opt = testing::CompiledSong::MeasureOptions(90);
  meter.Attach(opt);
  tap.Attach(opt);
  auto len = host::MeasureSongLength(compiled.mod_path(), opt);
  EXPECT_TRUE(len.loaded) << len.error;
  MixReading mix = meter.Finish(len);
  WritingInput in{&compiled.song(), &info, &meter, &mix, &tap, &len};
  out.reading = CheckWriting("quavel.099", in, out.fails);
  return out;
}

// The failure of one check ("verbatim", "ending", ...), or "" when it passed.
std::string Failure(const Checked& c, const std::string& check) {
  for (const auto& f : c.fails)
    if (f.rfind("quavel.099 " + check + ":", 0) == 0) return f;
  return "";
}

const char* kSamples =
    "title \"T\"\nfile quavel.099\n"
    "sample 01 \"tone\"\n    wave=sine root=261.63 len=1.0 loop=0.2\n"
    "sample 02 \"chord\"\n    wave=sine root=130.81 len=1.0 loop=0.2 chord=0,4,7\n"
    "sample 03 \"tick\"\n    wave=noise len=0.05\n";

std::string Row(int row, const std::string& v1, const std::string& v2 = "--- .. ...",
                const std::string& v3 = "--- .. ...", const std::string& v4 = "--- .. ...") {
  char n[16];
  std::snprintf(n, sizeof n, "%02d", row);
  return std::string(n) + " | " + v1 + " | " + v2 + " | " + v3 + " | " + v4 + "\n";
}

std::string Pat(int n) {
  char b[32];
  std::snprintf(b, sizeof b, "pattern %02d\n", n);
  return b;
}

const char* kNotes[] = {"C-1", "C#1", "D-1", "D#1", "E-1", "F-1", "F#1", "G-1", "G#1",
                        "A-1", "A#1", "B-1", "C-2", "C#2", "D-2", "D#2", "E-2", "F-2"};

// Twenty positions of 16-row patterns, each told apart by voice 1's note; `repeats` of them
// (the last ones) replay pattern 00, which is `first_rows` long.
std::string VerbatimSong(int repeats, int first_rows) {
  std::string t = kSamples;
  int distinct = 20 - repeats;
  for (int p = 0; p < distinct; ++p) {
    int rows = p == 0 ? first_rows : 16;
    t += Pat(p) + Row(0, std::string(kNotes[p]) + " 01 ...", "C-2 01 ...") +
         Row(rows - 1, "--- .. D00");
  }
  t += "order";
  for (int p = 0; p < distinct; ++p) {
    t += ' ';
    t += std::to_string(p);
  }
  for (int r = 0; r < repeats; ++r) t += " 00";
  return t + "\n";
}

TEST(WritingCheck, VerbatimShareOfTheFirstPass) {
  // 3 of 20 equal positions: 15% exactly.
  auto at = Check(VerbatimSong(3, 16));
  EXPECT_EQ(Failure(at, "verbatim"), "");
  EXPECT_NEAR(at.reading.verbatim_share, 0.15, 0.002);
  // The replayed pattern a row longer: 51 of 324 rows, 15.7%.
  auto past = Check(VerbatimSong(3, 17));
  EXPECT_NE(Failure(past, "verbatim"), "");
  EXPECT_NE(Failure(past, "verbatim").find("positions 17 = 0, 18 = 0, 19 = 0"), std::string::npos)
      << Failure(past, "verbatim");
  EXPECT_NEAR(past.reading.longest_run_seconds, 3 * 17 * 0.12, 0.05);
  // A looping song replays all of itself after the jump back: that does not count.
  std::string loop = std::string(kSamples) + Pat(0) + Row(0, "C-2 01 ...", "C-2 01 ...") + Pat(1) +
                     Row(0, "D-2 01 ...", "D-2 01 ...") + Row(63, "--- .. B00") + "order 00 01\n";
  auto looped = Check(loop);
  EXPECT_EQ(Failure(looped, "verbatim"), "");
  EXPECT_EQ(looped.reading.verbatim_share, 0);
  // One cell of sixteen changed is no longer verbatim, but the figure of near copies shows it
  // (a tenth of the cells at most: one of eight would not be near).
  auto near = [](int cells) {
    std::string t = std::string(kSamples);
    for (int p = 0; p < 2; ++p) {
      t += Pat(p);
      for (int r = 0; r < cells; ++r)
        t += Row(r, r == 0 && p == 1 ? "D-2 01 ..." : "C-2 01 ...",
                 r == cells - 1 ? "--- .. D00" : "--- .. ...");
    }
    return Check(t + "order 00 01\n").reading;
  };
  auto sixteen = near(16), eight = near(8);
  EXPECT_EQ(sixteen.verbatim_share, 0);
  EXPECT_NEAR(sixteen.near_verbatim_share, 0.5, 0.02);  // the lead-in ticks count in the pass
  EXPECT_EQ(eight.near_verbatim_share, 0);
}

// A tone on voices 1 and 2 for two patterns, the last 8 rows (0.96 s) at volumes v1 and v2.
std::string EndingSong(int v1, int v2) {
  char a[16], b[16];
  std::snprintf(a, sizeof a, "C%02X", v1);
  std::snprintf(b, sizeof b, "C%02X", v2);
  return std::string(kSamples) + Pat(0) + Row(0, "C-2 01 ...", "C-2 01 ...") + Pat(1) +
         Row(56, std::string("--- .. ") + a, std::string("--- .. ") + b) + "order 00 01\n";
}

TEST(WritingCheck, EndingUnderTheSongsLevel) {
  auto quiet = Check(EndingSong(2, 1));  // (4 + 1) / (2 * 64 * 64): -32.1 dB
  EXPECT_EQ(Failure(quiet, "ending"), "");
  EXPECT_LT(quiet.reading.ending_db, -30);
  auto held = Check(EndingSong(3, 0));  // 9 / (2 * 64 * 64): -29.6 dB
  EXPECT_NE(Failure(held, "ending"), "");
  EXPECT_GT(held.reading.ending_db, -30);
  // The silence a song ends on is a figure of its own: the last 8 rows cut are 0.96 s of it.
  EXPECT_EQ(held.reading.silent_tail_seconds, 0);
  EXPECT_NEAR(Check(EndingSong(0, 0)).reading.silent_tail_seconds, 0.96, 0.11);
  auto full = Check(EndingSong(64, 64));
  EXPECT_NE(Failure(full, "ending"), "");
  EXPECT_NEAR(full.reading.ending_db, 0, 0.5);
}

// Voices 1 and 2 hold the same tone for 23 s (volumes v1 and v2); with `left_rows`, voice 4
// takes voice 2's place for that many rows first.
std::string LeanSong(int v1, int v2, const std::string& marks = "", int left_rows = 0) {
  char a[16], b[16];
  std::snprintf(a, sizeof a, "C%02X", v1);
  std::snprintf(b, sizeof b, "C%02X", v2);
  std::string t = std::string(kSamples) + marks + Pat(0);
  if (left_rows) {
    t += Row(0, std::string("C-2 01 ") + a, "--- .. ...", "--- .. ...", "C-2 01 C40");
    t += Row(left_rows, "--- .. ...", std::string("C-2 01 ") + b, "--- .. ...", "--- .. C00");
  } else {
    t += Row(0, std::string("C-2 01 ") + a, std::string("C-2 01 ") + b);
  }
  t += Pat(1) + Row(0, "--- .. ...") + Pat(2) + Row(63, "--- .. EC0", "--- .. EC0");
  return t + "order 00 01 01 02\n";
}

TEST(WritingCheck, SectionsLeaningToASide) {
  struct Case {
    const char* what;
    std::string text;
    bool leans;
  };
  const Case cases[] = {
      {"5.7 dB to voice 1's side", LeanSong(0x40, 0x21), false},
      {"6.0 dB to voice 1's side", LeanSong(0x40, 0x20), true},
      {"6.0 dB to voice 2's side", LeanSong(0x20, 0x40), true},
      {"one voice alone cannot be balanced", LeanSong(0x40, 0x00), false},
      // Voices 1 and 4 (one side) for the first 48 rows, 5.8 s.
      {"an intro on one side", LeanSong(0x40, 0x40, "", 48), true},
      {"an intro meant", LeanSong(0x40, 0x40, "intro 7\n", 48), false},
      {"an intro meant, shorter than it lasts", LeanSong(0x40, 0x40, "intro 3\n", 48), true},
  };
  for (const auto& c : cases) {
    auto r = Check(c.text);
    EXPECT_EQ(Failure(r, "sections") != "", c.leans) << c.what << ": " << Failure(r, "sections");
  }
  auto right = Check(LeanSong(0x20, 0x40));
  EXPECT_NE(Failure(right, "sections").find("-6.0 dB"), std::string::npos)
      << Failure(right, "sections");
}

// A C major chord sample (C3 E3 G3) on voice 4 from row 0; voice 3 plays `note` from `row`
// for `rows` rows, then `then` (the chord's G: G-2 on the tone, G4); `before`, if given, on
// the beat before `row`.
std::string ClashSong(const std::string& note, int row, int rows, const std::string& marks = "",
                      const std::string& metre = "", const std::string& then = "G-2",
                      const std::string& before = "") {
  std::string t = std::string(kSamples) + metre + marks + Pat(0);
  std::string v3 = row == 0 ? note + " 01 ..." : "--- .. ...";
  t += Row(0, "C-2 03 ...", "--- .. ...", v3, "C-2 02 ...");
  if (!before.empty()) t += Row(row - 4, "--- .. ...", "--- .. ...", before + " 01 ...");
  if (row) t += Row(row, "--- .. ...", "--- .. ...", note + " 01 ...");
  return t + Row(row + rows, "--- .. ...", "--- .. ...", then + " 01 ...") + "order 00\n";
}

TEST(WritingCheck, ClashesOnAStrongBeat) {
  struct Case {
    const char* what;
    std::string text;
    int clashes;
  };
  const Case cases[] = {
      {"C#4 over C3 held a beat on beat 1", ClashSong("C#2", 0, 4), 1},
      {"C#4 held under a beat", ClashSong("C#2", 0, 3), 0},
      {"F4 over E3 held on beat 3", ClashSong("F-2", 32, 4), 1},
      {"C#4 on beat 2, a weak one", ClashSong("C#2", 4, 4), 0},
      {"C#4 on beat 2 of 2/4 is beat 1 of the next bar", ClashSong("C#2", 8, 4, "", "metre 2/4\n"),
       1},
      {"B3 over C3: a major seventh", ClashSong("B-1", 0, 8), 0},
      {"D4: not a semitone from the chord", ClashSong("D-2", 0, 8), 0},
      {"a meant appoggiatura", ClashSong("C#2", 0, 4, "clash 00 00 3 appoggiatura\n"), 0},
  };
  for (const auto& c : cases) {
    auto r = Check(c.text);
    EXPECT_EQ(r.reading.clashes, c.clashes) << c.what << ": " << Failure(r, "clash");
  }
  auto r = Check(ClashSong("F-2", 32, 4));
  EXPECT_NE(Failure(r, "clash")
                .find("pattern 00 row 32 voice 3: F4 (F-2 \"tone\") a minor ninth "
                      "from E3 of voice 4's \"chord\""),
            std::string::npos)
      << Failure(r, "clash");
  // A meant clash is what its mark says: an appoggiatura steps to a chord note, a passing
  // note is reached and left by steps the same way; a mark with no clash under it is stale.
  struct Mark {
    const char* what;
    std::string text;
    bool holds;
  };
  const std::string app = "clash 00 00 3 appoggiatura\n", pass = "clash 00 32 3 passing\n";
  const Mark marks[] = {
      {"C#4 resolving to C4", ClashSong("C#2", 0, 4, app, "", "C-2"), true},
      {"C#4 leaping to G4", ClashSong("C#2", 0, 4, app), false},
      // A minor third is a leap, even to a chord note: the step's bound is a tone.
      {"C#4 leaping a minor third to E4", ClashSong("C#2", 0, 4, app, "", "E-2"), false},
      {"C#4 stepping to D#4, not a chord note", ClashSong("C#2", 0, 4, app, "", "D#2"), false},
      {"F4 from F#4 to E4", ClashSong("F-2", 32, 4, pass, "", "E-2", "F#2"), true},
      {"F4 from F#4 back to F#4", ClashSong("F-2", 32, 4, pass, "", "F#2", "F#2"), false},
      {"a mark where no clash is", ClashSong("D-2", 0, 8, app), false},
  };
  for (const auto& m : marks) {
    auto checked = Check(m.text);
    std::string f;
    for (const auto& l : checked.fails)
      if (l.find("clash: marks that do not hold") != std::string::npos) f = l;
    EXPECT_EQ(f.empty(), m.holds) << m.what << ": " << f;
    EXPECT_EQ(checked.reading.clashes, 0) << m.what;
  }
}

TEST(WritingCheck, TonePortamentoWithNothingToGlideTo) {
  // C-2 (period 428) struck, then a glide to G-2 (285) at 16 a tick, 96 a row: it arrives
  // in row 9, and a third row of it has nothing left to do.
  std::string head = std::string(kSamples) + Pat(0) + Row(0, "C-2 01 ...", "C-2 01 ...") +
                     Row(8, "G-2 .. 310") + Row(9, "--- .. 300");
  auto gliding = Check(head + "order 00\n");
  EXPECT_EQ(Failure(gliding, "3xx"), "") << Failure(gliding, "3xx");
  auto arrived = Check(head + Row(10, "--- .. 300") + "order 00\n");
  EXPECT_NE(Failure(arrived, "3xx").find("1 tone portamento cells"), std::string::npos)
      << Failure(arrived, "3xx");
  EXPECT_NE(Failure(arrived, "3xx").find("pattern 00 row 10 voice 1"), std::string::npos);
  auto never = Check(std::string(kSamples) + Pat(0) + Row(0, "C-2 01 ...", "C-2 01 ...") +
                     Row(4, "--- .. 305") + "order 00\n");
  EXPECT_NE(Failure(never, "3xx"), "");
}

TEST(WritingCheck, BarsOfTheMetre) {
  struct Case {
    const char* what;
    std::string metre;
    const char* row0;  // voice 2's command on row 0
    std::string rows;
    bool odd;
  };
  const Case cases[] = {
      {"64 rows of 4/4", "", "...", "", false},
      {"48 rows of 4/4 (a break)", "", "...", Row(47, "--- .. D00"), false},
      {"46 rows of 4/4", "", "...", Row(45, "--- .. D00"), true},
      {"48 rows of 3/4", "metre 3/4\n", "...", Row(47, "--- .. D00"), false},
      {"64 rows of 3/4", "metre 3/4\n", "...", "", true},
      {"6/8 at two rows an eighth", "metre 6/8\n", "...", Row(47, "--- .. D00"), false},
      {"a pattern delay of two rows", "", "...", Row(20, "--- .. EE2"), true},
      // Rows 48 to 61 and two rows held: the last bar is whole to the ear.
      {"a pattern delay made up by a break", "", "...",
       Row(56, "--- .. EE2") + Row(61, "--- .. D00"), false},
      {"a pattern delay and a break a row too early", "", "...",
       Row(56, "--- .. EE2") + Row(60, "--- .. D00"), true},
      {"speed 3 at eight rows a beat", "metre 4/4 rows=8\n", "F03", "", false},
      {"a speed change off the bar line", "", "...", Row(8, "--- .. F07"), true},
      {"a tempo change", "", "...", Row(16, "--- .. F50"), false},
      {"another metre for the pattern", "metre 3/4 patterns=00\n", "...", Row(47, "--- .. D00"),
       false},
  };
  for (const auto& c : cases) {
    std::string t = std::string(kSamples) + c.metre + Pat(0) +
                    Row(0, "C-2 01 ...", std::string("--- .. ") + c.row0) + c.rows;
    auto r = Check(t + "order 00 00\n");
    EXPECT_EQ(Failure(r, "bars") != "", c.odd) << c.what << ": " << Failure(r, "bars");
  }
  // Swing: pairs of 8 and 4 ticks keep 24 ticks a beat.
  std::string swing = std::string(kSamples) + Pat(0);
  for (int r = 0; r < 64; r += 2)
    swing += Row(r, r == 0 ? "C-2 01 F08" : "--- .. F08") + Row(r + 1, "--- .. F04");
  EXPECT_EQ(Failure(Check(swing + "order 00\n"), "bars"), "");
  std::string delay =
      std::string(kSamples) + Pat(0) + Row(0, "C-2 01 ...") + Row(20, "--- .. EE2") + "order 00\n";
  auto d = Check(delay);
  EXPECT_NE(Failure(d, "bars").find("1 bar not of the metre's length: pattern 00 row 16 (position "
                                    "0): a bar of 4 1/2 beats in 4/4"),
            std::string::npos)
      << Failure(d, "bars");
}

// A quiet song: a tone at volume 16 for three patterns, one of them at volume `swell`.
std::string ShapeSong(int swell, bool marked) {
  char c[16];
  std::snprintf(c, sizeof c, "C%02X", swell);
  return std::string(kSamples) + (marked ? "shape quiet\n" : "") + Pat(0) +
         Row(0, "C-2 01 C10", "C-2 01 C10") + Pat(1) +
         Row(0, std::string("--- .. ") + c, std::string("--- .. ") + c) + Pat(2) +
         Row(0, "--- .. C10", "--- .. C10") + "order 00 00 00 00 01 00 00 00 00 02\n";
}

TEST(WritingCheck, AQuietSongKeepsAShape) {
  auto shaped = Check(ShapeSong(0x28, true));  // +8 dB for 7.7 s
  EXPECT_EQ(Failure(shaped, "shape"), "");
  EXPECT_GT(shaped.reading.shape_db, 4);
  auto flat = Check(ShapeSong(0x14, true));  // +1.9 dB
  EXPECT_NE(Failure(flat, "shape"), "");
  EXPECT_LT(flat.reading.shape_db, 4);
  // Not marked quiet: the shape is measured, not held.
  EXPECT_EQ(Failure(Check(ShapeSong(0x14, false)), "shape"), "");
}

}  // namespace
}  // namespace quavel::music
