// The row sequencer: order walk and song end, breaks and jumps, pattern loop and delay,
// speed and tempo, the note part of a cell, and the player's control interface.
#include <gtest/gtest.h>

#include <cstring>

#include "player_rig.h"

namespace quavel::testing {
namespace {

using player::Voice;

// Every row of the first `patterns` patterns carries a marker on voice 4: sync with
// pattern * 64 + row, so the rows played can be read back from SyncValue.
ModWriter Marked(int patterns) {
  ModWriter w;
  w.Sample(1, PlainSample(1000, 40));
  // The marker has to fit a byte and differ from 0xFF, which PlayRows takes as no marker. Three
  // patterns reach 2 * 64 + 63 = 191; a fourth would give 255 in its last row.
  for (int p = 0; p < patterns; ++p)
    for (int r = 0; r < 64; ++r) w.Cell(p, r, 4, {0, 0, 8, static_cast<uint8_t>(p * 64 + r)});
  return w;
}

struct Played {
  int order, pattern, row;
  // Taken after the row's tick, so the first row read past the song's end already shows false.
  bool running;
  bool operator==(const Played&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Played& p) {
  return o << "{" << p.order << "," << p.pattern << "," << p.row << (p.running ? "" : " ended")
           << "}";
}

// Runs ticks from where the player stands and gives the next `rows` row ticks: the order
// position, and the pattern and row its marker names (-1, -1 for a row without marker).
std::vector<Played> NextRows(PlayerRig& rig, int rows, int* ticks = nullptr) {
  auto& p = rig.p();
  std::vector<Played> out;
  int n = 0;
  while (static_cast<int>(out.size()) < rows && n < 1000000) {
    player::Sequencer before = p.sequencer();
    bool row_tick = before.ticks_left == 1 && before.delay_count == 0;
    rig.EditSequencer([](player::Sequencer& s) { s.sync_value = 0xFF; });
    p.PlayerTick();
    const player::Sequencer seq = p.sequencer();
    ++n;
    if (!row_tick) continue;
    int mark = seq.sync_value;
    out.push_back({seq.current_order, mark == 0xFF ? -1 : mark / 64, mark == 0xFF ? -1 : mark % 64,
                   seq.song_running != 0});
  }
  if (ticks) *ticks = n;
  return out;
}

// The same from StartSong.
std::vector<Played> PlayRows(PlayerRig& rig, uint16_t module, int rows, int* ticks = nullptr) {
  rig.p().StartSong(module);
  return NextRows(rig, rows, ticks);
}

// Both `first` and `last` are included, so Rows(0, 0, 8, 15) is eight rows.
std::vector<Played> Rows(int order, int pattern, int first, int last, bool running = true) {
  std::vector<Played> out;
  for (int r = first; r <= last; ++r) out.push_back({order, pattern, r, running});
  return out;
}
std::vector<Played> operator+(std::vector<Played> a, const std::vector<Played>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Sequencer, SongEndsAfterItsLastPositionAndGoesOnSilently) {
  PlayerRig rig;
  ModWriter w = Marked(3);
  // The order list has four entries but the song length is 3, so the fourth must not be played.
  // After 192 rows the sequencer goes on from position 0 with the song marked as ended and all
  // voices disabled.
  w.Orders({0, 1, 2, 1}, 3);
  uint16_t mod = rig.LoadOrDie(w);
  int ticks = 0;
  auto got = PlayRows(rig, mod, 3 * 64 + 2, &ticks);
  auto want = Rows(0, 0, 0, 63) + Rows(1, 1, 0, 63) + Rows(2, 2, 0, 63) + Rows(0, 0, 0, 1, false);
  EXPECT_EQ(got, want);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(rig.p().voice_enabled(n), 0);
  EXPECT_FALSE(rig.p().IsSongRunning());
}

TEST(Sequencer, SongLength128WrapsWithoutEnding) {
  PlayerRig rig;
  ModWriter w = Marked(1);
  // With all 128 positions in use, the step from 127 goes to 0 and the song still counts as
  // running, unlike the shorter songs, which end after their last position.
  w.Orders(std::vector<uint8_t>(128, 0));
  auto got = PlayRows(rig, rig.LoadOrDie(w), 128 * 64 + 1);
  EXPECT_EQ(got[127 * 64 + 63], (Played{127, 0, 63, true}));
  EXPECT_EQ(got.back(), (Played{0, 0, 0, true}));
}

// The parameter is read as two decimal digits, high * 10 + low, even when a digit is above 9: 0x1A
// gives 10 + 10 = 20, while 0x5F gives 50 + 15 = 65, which is past row 63 and so becomes 0.
TEST(Sequencer, PatternBreakRows) {
  struct Case {
    uint8_t param;
    int next_row;
  } cases[] = {{0x32, 32}, {0x00, 0}, {0x1A, 20}, {0x63, 63},
               {0x64, 0},  {0x70, 0}, {0x5F, 0},  {0xFF, 0}};  // past the last row: row 0
  for (const auto& c : cases) {
    PlayerRig rig;
    ModWriter w = Marked(2);
    w.Orders({0, 1}).Cell(0, 10, 1, {0, 0, 0xD, c.param});
    auto got = PlayRows(rig, rig.LoadOrDie(w), 12);
    EXPECT_EQ(got[10], (Played{0, 0, 10, true})) << std::hex << int(c.param);
    EXPECT_EQ(got[11], (Played{1, 1, c.next_row, true})) << std::hex << int(c.param);
  }
}

TEST(Sequencer, JumpAndBreakInOneRow) {
  PlayerRig rig;
  ModWriter w = Marked(3);
  // The jump picks the position and the break picks the row: position 5 holds pattern 2, and 0x10
  // means row 10. The break, on the later voice, must not put the position back to the next one.
  w.Orders({0, 1, 1, 1, 1, 2}).Cell(0, 3, 1, {0, 0, 0xB, 5}).Cell(0, 3, 2, {0, 0, 0xD, 0x10});
  auto got = PlayRows(rig, rig.LoadOrDie(w), 5);
  EXPECT_EQ(got[4], (Played{5, 2, 10, true}));
}

TEST(Sequencer, JumpsThatEndTheSong) {
  // Positions at or past the song length, and positions the order list does not have.
  for (uint8_t target : {3, 100, 127, 128, 200, 255}) {
    PlayerRig rig;
    ModWriter w = Marked(2);
    w.Orders({0, 1, 1}).Cell(0, 2, 1, {0, 0, 0xB, target});
    // Rows 0 to 2 fill got[0] to got[2], so got[3] is the first row after the jump: position 0
    // again, with the song no longer running.
    auto got = PlayRows(rig, rig.LoadOrDie(w), 4);
    EXPECT_EQ(got[3], (Played{0, 0, 0, false})) << int(target);
  }
  PlayerRig rig;  // a jump back within the song loops
  ModWriter w = Marked(2);
  w.Orders({0, 1}).Cell(1, 2, 1, {0, 0, 0xB, 0});
  auto got = PlayRows(rig, rig.LoadOrDie(w), 64 + 4);
  // Pattern 0 gives 64 rows and pattern 1 three more, the last with the jump, so index 67 is the
  // first row after it.
  EXPECT_EQ(got[64 + 3], (Played{0, 0, 0, true}));
}

TEST(Sequencer, PatternLoop) {
  PlayerRig rig;
  ModWriter w = Marked(2);
  w.Orders({0, 1}).Cell(0, 8, 1, {0, 0, 0xE, 0x60}).Cell(0, 15, 1, {0, 0, 0xE, 0x62});
  // The start set in row 8 does not outlast its finished loop; if it did, this second loop would
  // go back to row 8.
  w.Cell(0, 30, 2, {0, 0, 0xE, 0x62});  // no new E60: back to row 0
  // Rows 0 to 7, then 8 to 15 three times (E62 repeats twice after the first pass), then 16 to 30,
  // then two rows from the start.
  auto got = PlayRows(rig, rig.LoadOrDie(w), 8 + 3 * 8 + 15 + 2);
  auto want = Rows(0, 0, 0, 7) + Rows(0, 0, 8, 15) + Rows(0, 0, 8, 15) + Rows(0, 0, 8, 15) +
              Rows(0, 0, 16, 30) + Rows(0, 0, 0, 1);
  EXPECT_EQ(got, want);
}

TEST(Sequencer, PatternDelayHoldsTheRowWithItsFineSlides) {
  PlayerRig rig;
  ModWriter w = Marked(1);
  w.Sample(1, PlainSample(1000, 10)).Orders({0});
  // EE2 holds the row for two more rows, and the fine slides act once in each of the three: volume
  // 10 + 3 * 1 = 13, and on voice 3 period 428 - 3 * 2 = 422.
  w.Cell(0, 0, 1, {428, 1, 0xE, 0xA1}).Cell(0, 0, 2, {0, 0, 0xE, 0xE2});
  w.Cell(0, 0, 3, {428, 1, 0xE, 0x12});
  int ticks = 0;
  auto got = PlayRows(rig, rig.LoadOrDie(w), 2, &ticks);
  EXPECT_EQ(got[1], (Played{0, 0, 1, true}));
  EXPECT_EQ(ticks - 6, 18) << "row 0 lasts three rows of six ticks";
  EXPECT_EQ(rig.p().voice(1).volume, 13);
  EXPECT_EQ(rig.p().voice(3).period, 422);
}

// The fine slides the test above leaves out, and an Exy that must act once only: E58 takes
// 428 to 453, itself a note of the finetune-0 row, which a second E58 would take on to 480.
TEST(Sequencer, PatternDelayRepeatsOnlyTheFineSlides) {
  struct Case {
    uint8_t param;  // voice 1's Exy on row 0, beside EE2 in voice 2
    int period, volume;
  } cases[] = {{0x22, 434, 10}, {0xB1, 428, 7}, {0x58, 453, 10}};
  for (const auto& c : cases) {
    PlayerRig rig;
    ModWriter w = Marked(1);
    w.Sample(1, PlainSample(1000, 10)).Orders({0});
    w.Cell(0, 0, 1, {428, 1, 0xE, c.param}).Cell(0, 0, 2, {0, 0, 0xE, 0xE2});
    PlayRows(rig, rig.LoadOrDie(w), 2);
    EXPECT_EQ(rig.p().voice(1).period, c.period) << "E" << std::hex << int(c.param);
    EXPECT_EQ(rig.p().voice(1).volume, c.volume) << "E" << std::hex << int(c.param);
  }
}

TEST(Sequencer, SpeedAndTempo) {
  struct Case {
    uint8_t param;
    int row0_ticks;
    uint16_t samples_per_tick;
  } cases[] = {{0x03, 3, 400},  {0x1F, 31, 400}, {0x00, 6, 400},
               {0x20, 6, 1562}, {0x7D, 6, 400},  {0xFF, 6, 196}};
  for (const auto& c : cases) {
    PlayerRig rig(20000);  // 400 samples a tick at tempo 125
    ModWriter w = Marked(1);
    // Parameters up to 0x1F set the ticks per row, with 0 leaving the speed at 6. From 0x20 they
    // set the tempo and the row keeps its six ticks: 400 * 125 / 32 = 1562, rounded down.
    w.Orders({0}).Cell(0, 0, 1, {0, 0, 0xF, c.param});
    int ticks = 0;
    PlayRows(rig, rig.LoadOrDie(w), 2, &ticks);
    EXPECT_EQ(ticks - 6, c.row0_ticks) << std::hex << int(c.param);
    EXPECT_EQ(rig.p().samples_per_tick.get(), c.samples_per_tick) << std::hex << int(c.param);
  }
}

// The note part of a cell, on voice 1: the rows, then the voice after the last row tick.
struct NoteRig : PlayerRig {
  // On return rows[0] has already been read. Sample 1 has volume 40 and sample 2 volume 20, so the
  // volume tells which one a cell took; `finetune2` is the raw finetune value of sample 2, where 8
  // means -8.
  explicit NoteRig(const std::vector<ModCell>& rows, uint8_t finetune2 = 1) {
    ModWriter w;
    ModSample s1 = PlainSample(1000, 40);
    ModSample s2 = PlainSample(1000, 20);
    s2.finetune = finetune2;
    w.Sample(1, s1).Sample(2, s2).Orders({0});
    for (size_t r = 0; r < rows.size(); ++r) w.Cell(0, static_cast<int>(r), 1, rows[r]);
    module = LoadOrDie(w);
    Start(module);
  }
  Voice v() { return p().voice(1); }
  // Six ticks are one row only at the starting speed, so rows given to this rig must not change
  // the speed or delay the pattern.
  void NextRow() { Ticks(6); }
  uint16_t module;
};

TEST(Sequencer, NoteWithoutSampleRestartsTheLastSample) {
  NoteRig a({{428, 1}, {404, 0}});
  // Nothing is mixed here, so the position would not move by itself; it is set by hand to make the
  // restart visible.
  a.EditVoice(1, [](Voice& v) { v.offset = 77; });
  a.NextRow();
  EXPECT_EQ(a.v().offset, 0);
  EXPECT_EQ(a.v().period, 404);

  // Effect 9 with 2 starts at byte 2 * 256 = 512. The next note has neither sample nor effect 9,
  // yet it starts from there too.
  NoteRig b({{428, 1, 9, 2}, {404, 0}});  // the last sampled cell had a sample offset
  EXPECT_EQ(b.v().offset, 512);
  b.EditVoice(1, [](Voice& v) {
    v.offset = 700;
    v.end = 1000;
  });
  b.NextRow();
  EXPECT_EQ(b.v().offset, 512);
  EXPECT_EQ(b.v().end, 1000) << "end and loop stay";
}

TEST(Sequencer, TonePortamentoCellKeepsSampleAndVolume) {
  // The cell names sample 2, but sample 1 and its volume 40 stay. Only the target uses sample 2,
  // and the period has not moved yet, as the rig stops on the tick that reads the row.
  NoteRig r({{428, 1}, {214, 2, 3, 0}});
  r.NextRow();
  EXPECT_EQ(r.v().sample, 1);
  EXPECT_EQ(r.v().volume, 40);
  EXPECT_EQ(r.v().porta_target, 213) << "converted with sample 2's finetune +1";
  EXPECT_EQ(r.v().period, 428);
  // The effect is remembered because the cell had a sample number, although that sample was not
  // taken.
  EXPECT_EQ(r.v().last_sampled_effect, 3);
}

TEST(Sequencer, SampleNumberOnlyTakesItsVolumeAndStartsNothing) {
  NoteRig r({{0, 2}});
  EXPECT_EQ(r.v().sample, 2);
  EXPECT_EQ(r.v().volume, 20);
  EXPECT_EQ(r.v().data, 0);
  EXPECT_EQ(r.v().end, 0);
  EXPECT_EQ(r.p().MixMono(), 512);
}

// Fine slides stop at the limits: 116 - 5 = 111 becomes 113, and 854 + 5 = 859 becomes 856. E5y
// replaces the sample's finetune for this note, with F meaning -1, which raises the period from
// 428 to 431.
TEST(Sequencer, RowEffectsOnThePeriod) {
  struct Case {
    ModCell cell;
    uint8_t finetune2;
    uint16_t period;
  } cases[] = {
      {{428, 1, 0xE, 0x15}, 0, 423},
      {{428, 1, 0xE, 0x25}, 0, 433},
      {{116, 1, 0xE, 0x15}, 0, 113},
      {{854, 1, 0xE, 0x25}, 0, 856},
      {{428, 1, 0xE, 0x51}, 0, 425},
      {{428, 1, 0xE, 0x5F}, 0, 431},
      {{431, 1, 0xE, 0x51}, 0, 431},  // not a note of row 0: E5y does nothing
      {{431, 2}, 3, 431},             // not retuned by the finetune
      {{428, 2}, 3, 419},             // a note is retuned: row +3
      {{428, 2}, 8, 453},             // row -8
  };
  for (const auto& c : cases) {
    NoteRig r({c.cell}, c.finetune2);
    EXPECT_EQ(r.v().period, c.period) << c.cell.period << " E" << std::hex << int(c.cell.param);
    // The step must follow the period left by the row's effects, not the one in the cell. 175 is
    // the rate constant at 20000 Hz; period 423 gives 44800 / 423 = 105.
    EXPECT_EQ(r.v().step, 175u * 256u / c.period);
  }
}

TEST(Sequencer, RowEffectsOnTheVolumeAndTheVibratoCommand) {
  NoteRig c({{428, 1, 0xC, 0x20}});
  EXPECT_EQ(c.v().volume, 32);
  EXPECT_EQ(c.v().volume_row, 32);
  NoteRig down({{428, 1, 0xE, 0xB5}});
  EXPECT_EQ(down.v().volume, 35);
  // From volume 40, three slides of 15 give 25, 10 and then 0, not -5. The upward slides below
  // give 55 and then 64, not 70.
  NoteRig floor({{428, 1, 0xE, 0xBF}, {0, 0, 0xE, 0xBF}, {0, 0, 0xE, 0xBF}});
  floor.NextRow();
  floor.NextRow();
  EXPECT_EQ(floor.v().volume, 0);
  NoteRig up({{428, 1, 0xE, 0xAF}, {0, 0, 0xE, 0xAF}});
  up.NextRow();
  EXPECT_EQ(up.v().volume, 64);
  // A non-zero digit of 4xy replaces its half of the command; a zero digit keeps it.
  NoteRig vib({{428, 1, 4, 0x48}, {0, 0, 4, 0x03}, {0, 0, 4, 0x20}, {0, 0, 7, 0x5A}});
  vib.NextRow();
  EXPECT_EQ(vib.v().vibrato_cmd, 0x43);
  vib.NextRow();
  EXPECT_EQ(vib.v().vibrato_cmd, 0x23);
  vib.NextRow();
  EXPECT_EQ(vib.v().tremolo_cmd, 0x5A);
  EXPECT_EQ(vib.v().vibrato_cmd, 0x23);
}

TEST(Sequencer, SampleNumbersAboveTheCountAreNone) {
  PlayerRig rig;
  ModWriter w("", true);  // 15 samples
  w.Sample(1, PlainSample(1000, 40)).Orders({0});
  // Sample 20 is above the 15 this module has. On voice 1 it leaves no sample at all; on voice 2,
  // which already plays sample 1, the cell changes the volume only through its effect and is not
  // remembered as a sampled cell.
  w.Cell(0, 0, 1, {428, 20}).Cell(0, 0, 2, {428, 1}).Cell(0, 1, 2, {0, 20, 0xC, 10});
  rig.Start(rig.LoadOrDie(w));
  EXPECT_EQ(rig.p().voice(1).sample, 0);
  EXPECT_EQ(rig.p().voice(1).data, 0) << "a voice that never had a sample stays silent";
  rig.Ticks(6);
  EXPECT_EQ(rig.p().voice(2).sample, 1);
  EXPECT_EQ(rig.p().voice(2).volume, 10) << "the cell's effect still acts";
  EXPECT_EQ(rig.p().voice(2).last_sampled_effect, 0);
}

TEST(Sequencer, NoteOnAVoiceThatNeverHadASampleIsSilent) {
  NoteRig r({{428, 0}});
  EXPECT_EQ(r.v().data, 0);
  std::vector<uint16_t> out(2000);
  // At 400 samples a tick this crosses five ticks, so the voice is checked over ticks as well as
  // within one. Silence is four voices at the middle value: 4 * 128 = 512.
  r.p().MixBlockMono(out.data(), 2000);
  for (uint16_t s : out) ASSERT_EQ(s, 512);
}

TEST(Sequencer, OrderEntryWithoutPatternPlaysEmptyRows) {
  PlayerRig rig;
  ModWriter w = Marked(1);
  w.Orders({0, 64});  // pattern count 1: position 1 names no pattern
  // A note in the last row before the empty position gives voice 1 a period that the 64 empty rows
  // could disturb.
  w.Cell(0, 63, 1, {428, 1});
  int ticks = 0;
  auto got = PlayRows(rig, rig.LoadOrDie(w), 129, &ticks);
  EXPECT_EQ(got[64], (Played{1, -1, -1, true}));
  EXPECT_EQ(got[127], (Played{1, -1, -1, true}));
  EXPECT_EQ(got[128], (Played{0, 0, 0, false}));
  EXPECT_EQ(rig.p().voice(1).period, 428) << "empty cells leave the voice as it was";
}

TEST(Sequencer, SongLengthZeroHasEndedAtOnce) {
  PlayerRig rig;
  ModWriter w = Marked(1);
  w.Orders({0}, 0).Cell(0, 0, 1, {428, 1});
  uint16_t mod = rig.LoadOrDie(w);
  rig.p().StartSong(mod);
  EXPECT_FALSE(rig.p().IsSongRunning());
  // This is 200 rows of six ticks at 400 samples each, several times through the pattern. The note
  // in row 0 makes sure the silence comes from the ended song and not from an empty pattern.
  std::vector<uint16_t> out(400 * 6 * 200);
  rig.p().MixBlockMono(out.data(), static_cast<uint32_t>(out.size()));  // returns: no endless loop
  for (uint16_t s : out) ASSERT_EQ(s, 512);
  EXPECT_FALSE(rig.p().IsSongRunning());
}

// --- Player control.

TEST(Control, StartSongState) {
  PlayerRig rig(20000);
  ModWriter w;
  w.Sample(1, PlainSample(1000, 40));
  w.Orders({0}).Cell(0, 0, 1, {0, 0, 0xF, 3}).Cell(0, 0, 2, {0, 0, 0xF, 150});
  w.Cell(0, 2, 1, {0, 0, 0xE, 0x60})
      .Cell(0, 4, 1, {0, 0, 0xE, 0x63})
      .Cell(0, 3, 2, {0, 0, 0xE, 0xE5});
  w.Cell(0, 1, 3, {428, 1, 0x8, 0x42});
  uint16_t mod = rig.LoadOrDie(w);
  auto& p = rig.p();
  p.StartSong(mod);
  EXPECT_TRUE(p.IsSongRunning());
  rig.Ticks(5);
  // Row 64 is one past the last, so the first row tick turns to next_order, which is 0, and starts
  // at its row 0.
  EXPECT_EQ(p.sequencer().next_row, 64) << "nothing read before the sixth tick";
  rig.Ticks(1);
  EXPECT_EQ(p.sequencer().next_row, 1) << "row 0 read on the sixth tick";
  // Into the loop and the delay: speed 3, tempo 150.
  rig.Ticks(3 * 4 + 2);
  // At speed 3, rows 1, 2 and 3 are read 3, 6 and 9 ticks after row 0. Tick 14 falls in the delay
  // of row 3, with the loop start already set by row 2, so StartSong has state to clear.
  EXPECT_EQ(p.sequencer().speed, 3);
  EXPECT_EQ(p.samples_per_tick.get(), 400 * 125 / 150);
  EXPECT_NE(p.sequencer().delay_count, 0);
  EXPECT_NE(p.sequencer().loop_start_row, 0);
  // Reading the record leaves the value in place, whereas TakeSyncValue would clear it and spoil
  // the last check.
  uint8_t sync = p.sequencer().sync_value;
  EXPECT_EQ(sync, 0x42);
  p.StartSong(mod);
  EXPECT_EQ(p.sequencer().speed, 6);
  EXPECT_EQ(p.sequencer().ticks_left, 6);
  EXPECT_EQ(p.sequencer().next_row, 64);
  EXPECT_EQ(p.sequencer().next_order, 0);
  EXPECT_EQ(p.sequencer().delay_count, 0);
  EXPECT_EQ(p.sequencer().loop_count, 0);
  EXPECT_EQ(p.sequencer().loop_start_row, 0);
  EXPECT_EQ(p.sequencer().pending_break, 0);
  EXPECT_EQ(p.samples_per_tick.get(), 400);
  EXPECT_EQ(p.tick_countdown.get(), 400);
  for (int n = 1; n <= 4; ++n) {
    Voice zero{};
    EXPECT_EQ(p.voice(n), zero);
    EXPECT_EQ(p.voice_enabled(n), 1);
  }
  EXPECT_EQ(p.TakeSyncValue(), 0x42) << "a value not taken survives the next StartSong";
}

TEST(Control, TakeSyncValueGivesOnlyTheLatest) {
  PlayerRig rig;
  ModWriter w;
  w.Sample(1, PlainSample(100)).Orders({0});
  w.Cell(0, 0, 1, {0, 0, 8, 5}).Cell(0, 1, 3, {0, 0, 8, 7});
  auto& p = rig.p();
  p.StartSong(rig.LoadOrDie(w));
  EXPECT_EQ(p.TakeSyncValue(), 0);
  // Twelve ticks read rows 0 and 1, so the 5 is overwritten by the 7 before anyone takes it.
  // Taking a value resets it to 0.
  rig.Ticks(6 + 6);
  EXPECT_EQ(p.TakeSyncValue(), 7);
  EXPECT_EQ(p.TakeSyncValue(), 0);
}

TEST(Control, SongOfTwoPositionsEndsAndStaysEnded) {
  PlayerRig rig;
  ModWriter w = Marked(2);
  w.Orders({0, 1});
  uint16_t mod = rig.LoadOrDie(w);
  auto& p = rig.p();
  p.StartSong(mod);
  // Row 0 is read on tick 6 and each row lasts six ticks, so the end of the 128 rows is noticed on
  // tick 6 + 768 = 774; this stops one tick short.
  rig.Ticks(6 + 6 * 128 - 1);
  EXPECT_TRUE(p.IsSongRunning());
  rig.Ticks(1);
  EXPECT_FALSE(p.IsSongRunning());
  // 200 rows are more than the whole song, so the sequencer passes from the last position to the
  // first again without marking the song as running.
  rig.Ticks(6 * 200);
  EXPECT_FALSE(p.IsSongRunning()) << "it stays 0 although the sequencer runs on";
  p.StartSong(mod);
  EXPECT_TRUE(p.IsSongRunning());
}

TEST(Control, SetOrderPositionStartsThePositionAtItsFirstRow) {
  // Each case plays `before` rows and `ticks` more ticks from StartSong, moves to `target`
  // and then reads the rows that follow: row 0 of the target's pattern at the next row tick,
  // with nothing of the old position's break, jump, loop or delay carried over.
  struct Case {
    const char* what;
    std::vector<std::pair<std::pair<int, int>, ModCell>> cells;  // {pattern, row}, voice 1
    int before, ticks;
    uint8_t target;
    std::vector<Played> want;
    int ticks_to_first;  // ticks from the move to the first row read
  };
  const Case cases[] = {
      {"before the first row", {}, 0, 0, 2, Rows(2, 2, 0, 63) + Rows(0, 0, 0, 0, false), 6},
      {"in the middle of a row", {}, 10, 2, 1, Rows(1, 1, 0, 63) + Rows(2, 2, 0, 0), 4},
      {"back to the position playing", {}, 30, 0, 0, Rows(0, 0, 0, 63) + Rows(1, 1, 0, 0), 6},
      {"after a break in the row", {{{0, 5}, {0, 0, 0xD, 0x10}}}, 6, 0, 1, Rows(1, 1, 0, 2), 6},
      {"after a jump in the row", {{{0, 5}, {0, 0, 0xB, 2}}}, 6, 0, 1, Rows(1, 1, 0, 2), 6},
      // A loop begun at row 8 and a later E61 in the new pattern without its own E60: the
      // loop goes back to the new pattern's row 0, not to row 8.
      {"in a pattern loop",
       {{{0, 8}, {0, 0, 0xE, 0x60}}, {{0, 15}, {0, 0, 0xE, 0x62}}, {{1, 3}, {0, 0, 0xE, 0x61}}},
       12,
       0,
       1,
       Rows(1, 1, 0, 3) + Rows(1, 1, 0, 3) + Rows(1, 1, 4, 5),
       6},
      {"in a pattern delay", {{{0, 5}, {0, 0, 0xE, 0xE8}}}, 6, 3, 1, Rows(1, 1, 0, 1), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerRig rig;
    ModWriter w = Marked(3);
    w.Orders({0, 1, 2});
    for (const auto& [at, cell] : c.cells) w.Cell(at.first, at.second, 1, cell);
    uint16_t mod = rig.LoadOrDie(w);
    PlayRows(rig, mod, c.before);
    rig.Ticks(c.ticks);
    ASSERT_TRUE(rig.p().SetOrderPosition(c.target));
    int ticks = 0;
    EXPECT_EQ(NextRows(rig, 1, &ticks), std::vector<Played>(c.want.begin(), c.want.begin() + 1));
    EXPECT_EQ(ticks, c.ticks_to_first);
    auto rest = NextRows(rig, static_cast<int>(c.want.size()) - 1);
    EXPECT_EQ(rest, std::vector<Played>(c.want.begin() + 1, c.want.end()));
  }
}

TEST(Control, SetOrderPositionPastTheSongIsRefusedAndAfterItsEndPlaysAgain) {
  PlayerRig rig;
  ModWriter w = Marked(3);
  w.Orders({0, 1, 2, 0}, 3);  // the fourth entry lies past the song's length
  uint16_t mod = rig.LoadOrDie(w);
  PlayRows(rig, mod, 5);
  rig.Ticks(2);
  const player::Sequencer before = rig.p().sequencer();
  for (uint8_t past : {3, 4, 127, 128, 255}) {
    EXPECT_FALSE(rig.p().SetOrderPosition(past)) << int(past);
    EXPECT_EQ(rig.p().sequencer(), before) << int(past);
  }
  // Played to its end, the song is silent; a move brings it back, voices and all.
  NextRows(rig, 3 * 64 - 5 + 1);
  ASSERT_FALSE(rig.p().IsSongRunning());
  ASSERT_EQ(rig.p().voice_enabled(1), 0);
  ASSERT_TRUE(rig.p().SetOrderPosition(1));
  EXPECT_TRUE(rig.p().IsSongRunning());
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(rig.p().voice_enabled(n), 1);
  EXPECT_EQ(NextRows(rig, 65), Rows(1, 1, 0, 63) + Rows(2, 2, 0, 0));
  // A song without positions has none to move to.
  PlayerRig empty;
  ModWriter none = Marked(1);
  none.Orders({0}, 0);
  empty.p().StartSong(empty.LoadOrDie(none));
  EXPECT_FALSE(empty.p().SetOrderPosition(0));
  EXPECT_FALSE(empty.p().IsSongRunning());
}

}  // namespace
}  // namespace quavel::testing
