// The song text parser: what a valid song turns into, and every error naming its line.
#include <gtest/gtest.h>

#include <string>

#include "musicgen/song.h"

namespace quavel::music {
namespace {

const char* kHeader =
    "# a test song\n"
    "title \"Test Song\"\n"
    "file quavel.099\n"
    "sample 01 \"lead\" wave=square len=0.2\n"
    "    loop=0.05 vol=40\n";

// Covers the cell forms side by side: a note with or without a sample number, a sample number
// without a note, and an effect alone. Fields left as dashes or dots must come out as 0.
TEST(MusicNotation, ParsesCellsRowsAndOrder) {
  std::string text = std::string(kHeader) +
                     "pattern 00\n"
                     "00 | C-2 01 F80 | --- .. ... | A#3 .. 30F | --- 01 ...\n"
                     "05 | B-1 .. E93 | C#1 01 C40 | --- .. ... | --- .. 802\n"
                     "pattern 02\n"
                     "63 | --- .. B00 | --- .. ... | --- .. ... | --- .. ...\n"
                     "order 00 02\n"
                     "order 00\n";
  Song song;
  ParseError err;
  ASSERT_TRUE(ParseSong(text, "t.song", song, err)) << err.message;
  EXPECT_EQ(song.title, "Test Song");
  EXPECT_EQ(song.file, "quavel.099");
  ASSERT_EQ(song.samples.size(), 1u);
  EXPECT_EQ(song.samples[0].params.at("loop"), "0.05");  // continuation line
  EXPECT_EQ(song.samples[0].params.at("wave"), "square");
  // A second order line appends to the first instead of replacing it, so "00 02" and then "00"
  // give 0, 2, 0.
  EXPECT_EQ(song.order, (std::vector<int>{0, 2, 0}));
  const auto& r0 = song.patterns.at(0).rows[0];
  EXPECT_EQ(r0[0].period, 428);
  EXPECT_EQ(r0[0].sample, 1);
  EXPECT_EQ(r0[0].effect, 0xF);
  // The three effect digits split into one for the command and two for the parameter, read as hex:
  // F80 gives 0xF and 0x80, and 30F gives 3 and 0x0F.
  EXPECT_EQ(r0[0].param, 0x80);
  EXPECT_EQ(r0[2].period, 120);  // A#3
  EXPECT_EQ(r0[2].sample, 0);
  EXPECT_EQ(r0[2].effect, 3);
  EXPECT_EQ(r0[2].param, 0x0F);
  EXPECT_EQ(r0[3].period, 0);  // sample number alone
  EXPECT_EQ(r0[3].sample, 1);
  const auto& r5 = song.patterns.at(0).rows[5];
  EXPECT_EQ(r5[0].period, 453);  // B-1
  EXPECT_EQ(r5[0].effect, 0xE);
  EXPECT_EQ(r5[0].param, 0x93);
  EXPECT_EQ(r5[1].period, 808);  // C#1
  EXPECT_EQ(r5[3].effect, 8);
  EXPECT_EQ(r5[3].param, 2);
  // Rows left out are empty.
  EXPECT_EQ(song.patterns.at(0).rows[1][0].period, 0);
  // Patterns are keyed by the number in the text, not by their place in it: 02 stays 2 although no
  // 01 exists. The lookup with at() throws if the parser dropped it.
  EXPECT_EQ(song.patterns.at(2).rows[63][0].effect, 0xB);
}

// The marks name patterns 01 and 02 before those are defined, so the parser can't reject an
// unknown pattern until the whole text is read. Patterns without rows are valid too.
TEST(MusicNotation, WritingMarks) {
  std::string text = std::string(kHeader) +
                     "metre 6/8\nmetre 7/4 rows=2 patterns=01,02\nintro 6.4\nshape quiet\n"
                     "clash 01 16 3 appoggiatura\n"
                     "pattern 00\npattern 01\npattern 02\norder 00 01 02\n";
  Song song;
  ParseError err;
  ASSERT_TRUE(ParseSong(text, "t.song", song, err)) << err.message;
  const SongMarks& m = song.marks;
  EXPECT_EQ(m.metre.beats, 6);
  EXPECT_EQ(m.metre.unit, 8);
  EXPECT_EQ(m.metre.BeatTicks(), 12);  // an eighth is two rows at speed 6
  // Pattern 0 has no metre of its own and falls back to the song's: 6 beats of 12 ticks make 72.
  EXPECT_EQ(m.MetreOf(0).BarTicks(), 72);
  EXPECT_EQ(m.MetreOf(2).beats, 7);
  // rows=2 overrides the usual four rows for a quarter beat: 2 rows of 6 ticks give 12, not 24.
  EXPECT_EQ(m.MetreOf(2).BeatTicks(), 12);
  EXPECT_DOUBLE_EQ(m.intro_seconds, 6.4);
  EXPECT_TRUE(m.quiet);
  ASSERT_EQ(m.meant_clashes.size(), 1u);
  EXPECT_EQ(m.meant_clashes[0].pattern, 1);
  EXPECT_EQ(m.meant_clashes[0].row, 16);
  // The voice stays numbered from 1 as written, unlike the cell index in a row, which starts at 0.
  EXPECT_EQ(m.meant_clashes[0].voice, 3);
  // 4/4's strong beats are 1 and 3; 6/8's 1 and 4; 3/4's only 1.
  EXPECT_TRUE(Metre{}.Strong(2));
  // Strong counts beats from 0, so 1 here is the bar's second beat.
  EXPECT_FALSE(Metre{}.Strong(1));
  EXPECT_TRUE(m.metre.Strong(3));
  EXPECT_FALSE((Metre{3, 4, 4, 0}.Strong(1)));
  // No marks: 4/4 at four rows a beat.
  Song plain;
  ASSERT_TRUE(ParseSong(std::string(kHeader) + "pattern 00\norder 00\n", "t.song", plain, err));
  // 4 beats of 4 rows at 6 ticks a row make 96.
  EXPECT_EQ(plain.marks.metre.BarTicks(), 96);
  EXPECT_FALSE(plain.marks.quiet);
}

// Going up an octave halves the period, 856 to 428. A name outside the three octaves or badly
// formed gives 0, the same value an empty cell holds, so callers must tell the two apart.
TEST(MusicNotation, NoteNamesAndPeriods) {
  EXPECT_EQ(NotePeriod("C-1"), 856);
  EXPECT_EQ(NotePeriod("C-2"), 428);
  EXPECT_EQ(NotePeriod("B-3"), 113);
  EXPECT_EQ(NotePeriod("C-4"), 0);
  EXPECT_EQ(NotePeriod("H-2"), 0);
  EXPECT_EQ(NotePeriod("C2"), 0);
  EXPECT_EQ(PeriodNote(428), "C-2");
  EXPECT_EQ(PeriodNote(302), "F#2");
  // The reverse lookup wants an exact period: 431 is only 3 away from C-2 but gives an empty name,
  // not the nearest note.
  EXPECT_EQ(PeriodNote(431), "");
}

TEST(MusicNotation, ErrorsNameTheirLine) {
  struct Case {
    std::string body;  // after the five header lines
    std::string want;  // the start of the message
  };
  const std::string pat = "pattern 00\n";
  // A valid row on its own, so that a case built on it fails only for the fault added. Its first
  // two characters are the row number, which the rising-order case replaces with 05 to put row 5
  // before row 0.
  const std::string ok_row = "00 | C-2 01 ... | --- .. ... | --- .. ... | --- .. ...\n";
  const Case cases[] = {
      {pat + "00 | C-2 01 ... | --- .. ... | --- .. ...\norder 00\n",
       "t.song:7: a row has a row number and four cells"},
      {pat + "00 | C-4 01 ... | --- .. ... | --- .. ... | --- .. ...\norder 00\n",
       "t.song:7: 'C-4' is not a note"},
      {pat + "00 | C-2 32 ... | --- .. ... | --- .. ... | --- .. ...\norder 00\n",
       "t.song:7: sample '32' is not 01..31"},
      {pat + "00 | C-2 01 XYZ | --- .. ... | --- .. ... | --- .. ...\norder 00\n",
       "t.song:7: effect 'XYZ' is not three hex digits"},
      {pat + "00 | C-2 01 C41 | --- .. ... | --- .. ... | --- .. ...\norder 00\n",
       "t.song:7: set volume above 40"},
      {pat + "64 | C-2 01 ... | --- .. ... | --- .. ... | --- .. ...\norder 00\n",
       "t.song:7: row number 64 is not 0..63"},
      {pat + "05" + ok_row.substr(2) + ok_row + "order 00\n",
       "t.song:8: rows must come in rising order"},
      {pat + ok_row + "order 00 01\n", "t.song:8: order names pattern 1, never defined"},
      {pat + ok_row + "pattern 00\n", "t.song:8: pattern 00 is defined twice"},
      {"sample 01 \"again\" wave=sine\n", "t.song:6: sample 01 is defined twice"},
      {"sample 02 \"x\" len\n", "t.song:6: 'len' is not key=value"},
      {"tempo 125\n", "t.song:6: unknown keyword 'tempo'"},
      {pat + "00 | C-2 02 ... | --- .. ... | --- .. ... | --- .. ...\norder 00\n",
       "t.song:8: pattern 0 uses sample 2, never defined"},
      {pat + ok_row, "t.song:7: the song has no order list"},
      {"title \"Another\"\n", "t.song:6: a second title"},
      // The writing checks' marks.
      {"metre 4\n", "t.song:6: metre wants beats/unit"},
      {"metre 4/3\n", "t.song:6: metre wants beats/unit"},
      {"metre 4/4 rows=0\n", "t.song:6: metre rows= wants 1..64"},
      {"metre 4/4 swing\n", "t.song:6: metre takes rows= and patterns="},
      {"metre 4/4\nmetre 3/4\n", "t.song:7: a second metre for the whole song"},
      {"metre 3/4 patterns=00,00\n", "t.song:6: pattern 0 is given a metre twice"},
      {pat + ok_row + "order 00\nmetre 3/4 patterns=01\n",
       "t.song:9: metre names pattern 1, never defined"},
      {"intro 8.5\n", "t.song:6: intro wants its length in seconds"},
      {"intro 0\n", "t.song:6: intro wants its length in seconds"},
      {"clash 00 00 5 passing\n", "t.song:6: clash wants a pattern, a row, a voice 1..4"},
      {"clash 00 00 1 suspension\n", "t.song:6: clash wants a pattern, a row, a voice 1..4"},
      {pat + ok_row + "order 00\nclash 02 00 1 passing\n",
       "t.song:9: clash names pattern 2, never defined"},
      {"shape loud\n", "t.song:6: shape wants 'quiet'"},
  };
  for (const auto& c : cases) {
    // A fresh song for each case keeps titles, samples or patterns read before one failure from
    // causing a false duplicate in the next.
    Song song;
    ParseError err;
    EXPECT_FALSE(ParseSong(std::string(kHeader) + c.body, "t.song", song, err)) << c.want;
    // Only the start of the message is compared, so its ending may be reworded freely. A message
    // shorter than the wanted text fails the comparison without throwing.
    EXPECT_EQ(err.message.substr(0, c.want.size()), c.want) << err.message;
  }
}

// The texts with no title also order a pattern that is never defined, so they fix which error
// wins: the missing title is reported first, at the last line.
TEST(MusicNotation, TitleRules) {
  const std::pair<std::string, std::string> cases[] = {
      {"title Neon\n", "t.song:1: title wants a quoted name"},
      {"title \"An Overly Long Song Name\"\n", "t.song:1: a title has 1 to 20 characters"},
      {"file quavel.004\norder 00\n", "t.song:2: the song has no title"},
      // Lines as they are counted: empty ones, CR LF ends, a last line without its end.
      {"\r\n\ntitle Neon", "t.song:3: title wants a quoted name"},
      {"file quavel.004\r\norder 00", "t.song:2: the song has no title"},
  };
  for (const auto& [text, want] : cases) {
    Song song;
    ParseError err;
    EXPECT_FALSE(ParseSong(text, "t.song", song, err));
    EXPECT_EQ(err.message.substr(0, want.size()), want) << err.message;
  }
}

}  // namespace
}  // namespace quavel::music
