// The tick effects, tick by tick, with the numbers a tracker musician expects.
#include <gtest/gtest.h>

#include <functional>

#include "player_rig.h"

namespace quavel::testing {
namespace {

using player::Voice;

// Truncating division, so close periods can share a step: 44800 / 428 gives 104, while 442 and 443
// both give 101. The period must not be 0.
uint16_t StepFor(uint16_t period) {
  return static_cast<uint16_t>(175u * 256u / period);
}

struct TickCase {
  const char* name;
  std::vector<ModCell> rows;  // voice 1, rows 0, 1, ...
  int from_row;               // the trace starts on this row's row tick
  std::function<int(const Voice&)> field;
  // Its length also sets how long the trace runs: four values mean the row tick and three more
  // ticks.
  std::vector<int> want;  // one value per tick
  uint8_t volume = 40;    // sample 1's volume
};

// Plays the rows at speed 6 and 20000 Hz and gives `field` of voice 1 after each tick,
// starting with the row tick of `from_row`.
std::vector<int> Trace(const TickCase& c) {
  PlayerRig rig(20000);
  ModWriter w;
  ModSample s = PlainSample(2000, c.volume);
  // The loop starts at 0 and spans the 2000 given to PlainSample, so the note repeats instead of
  // running out during a trace.
  s.loop_start = 0;
  s.loop_length = 2000;
  w.Sample(1, s).Orders({0});
  for (size_t r = 0; r < c.rows.size(); ++r) w.Cell(0, static_cast<int>(r), 1, c.rows[r]);
  rig.Start(rig.LoadOrDie(w));
  // Start leaves row 0's row tick already played, so six ticks per row land exactly on the row
  // tick of `from_row`, and 0 adds none.
  rig.Ticks(6 * c.from_row);
  std::vector<int> got;
  for (size_t i = 0; i < c.want.size(); ++i) {
    // The first value is read before any further tick; ticking here at i = 0 would lose the row
    // tick's own change, such as 428 to 424 for 104.
    if (i) rig.p().PlayerTick();
    got.push_back(c.field(rig.p().voice(1)));
  }
  return got;
}

int Period(const Voice& v) {
  return v.period;
}
// Vibrato and arpeggio show here and not in the period, so the table checks both fields for them.
int Step(const Voice& v) {
  return v.step;
}
// Tremolo moves this value and leaves `volume` at 40, while a volume slide changes the volume
// itself.
int VolumeRow(const Voice& v) {
  return v.volume_row;
}
int Volume(const Voice& v) {
  return v.volume;
}

// Lets the table give expected steps as periods, rounded down the same way as StepFor does.
std::vector<int> Steps(std::initializer_list<uint16_t> periods) {
  std::vector<int> out;
  for (uint16_t p : periods) out.push_back(StepFor(p));
  return out;
}

TEST(TickEffects, Table) {
  // In the 5xx cases row 1's 310 has no target yet, so it only leaves its speed of 16 behind. Row
  // 2 brings the target 428: the period goes 500, 484, 468 and so on, stopping at 428 rather than
  // 420, while the 02 takes 2 off the volume each tick from 40. The 6xx steps are the second half
  // of the vibrato 448 list, since row 1 starts at its seventh value.
  const TickCase cases[] = {
      {"104 six times a row, the row tick first",
       {{428, 1, 1, 4}},
       0,
       Period,
       {424, 420, 416, 412, 408, 404}},
      {"1FF stops at 113", {{200, 1, 1, 0xFF}}, 0, Period, {113, 113}},
      {"2FF stops at 856", {{800, 1, 2, 0xFF}}, 0, Period, {856}},
      {"101 on 900 is 856 at once", {{900, 1, 1, 1}}, 0, Period, {856}},
      {"310 slides to its target",
       {{500, 1}, {428, 0, 3, 0x10}},
       1,
       Period,
       {484, 468, 452, 436, 428, 428, 428}},
      {"310 without a target", {{500, 1}, {0, 0, 3, 0x10}}, 1, Period, {500, 500, 500}},
      {"310 down from below", {{400, 1}, {428, 0, 3, 0x10}}, 1, Period, {416, 428, 428}},
      {"vibrato 448",
       {{428, 1, 4, 0x48}, {0, 0, 4, 0}},
       0,
       Step,
       Steps({428, 434, 439, 442, 443, 442, 439, 434, 428, 422, 417, 414})},
      {"vibrato keeps the period", {{428, 1, 4, 0x48}}, 0, Period, {428, 428, 428, 428}},
      {"tremolo 724",
       {{428, 1, 7, 0x24}, {0, 0, 7, 0}},
       0,
       VolumeRow,
       {40, 43, 46, 48, 51, 53, 54, 55, 55, 55}},
      {"tremolo keeps the volume", {{428, 1, 7, 0x24}}, 0, Volume, {40, 40, 40, 40}},
      {"arpeggio 037", {{428, 1, 0, 0x37}}, 0, Step, Steps({428, 360, 285, 428, 360, 285})},
      {"arpeggio keeps the period", {{428, 1, 0, 0x37}}, 0, Period, {428, 428, 428}},
      {"A0F on 10", {{428, 1, 0xA, 0x0F}}, 0, VolumeRow, {0, 0}, 10},
      {"AF0 on 60", {{428, 1, 0xA, 0xF0}}, 0, VolumeRow, {64, 64}, 60},
      {"A11: only the up digit acts", {{428, 1, 0xA, 0x11}}, 0, Volume, {41, 42, 43, 44}},
      {"EC3 cuts on tick 3", {{428, 1, 0xE, 0xC3}}, 0, VolumeRow, {40, 40, 40, 0, 0, 0}},
      {"EC0 cuts on the row tick", {{428, 1, 0xE, 0xC0}}, 0, VolumeRow, {0, 0}},
      {"vibrato below 108 keeps the last step",
       {{110, 1, 4, 0xFF}},
       0,
       Step,
       Steps({110, 139, 115, 115})},
      {"5xx slides the period at the last 3xx speed",
       {{500, 1}, {0, 0, 3, 0x10}, {428, 0, 5, 0x02}},
       2,
       Period,
       {484, 468, 452, 436, 428, 428}},
      {"5xx slides the volume",
       {{500, 1}, {0, 0, 3, 0x10}, {428, 0, 5, 0x02}},
       2,
       Volume,
       {38, 36, 34, 32, 30, 28}},
      {"6xx goes on with the vibrato",
       {{428, 1, 4, 0x48}, {0, 0, 6, 0x01}},
       1,
       Step,
       Steps({439, 434, 428, 422, 417, 414})},
      {"6xx slides the volume",
       {{428, 1, 4, 0x48}, {0, 0, 6, 0x01}},
       1,
       Volume,
       {39, 38, 37, 36, 35, 34}},
      {"arpeggio on a period between notes", {{431, 1, 0, 0x37}}, 0, Step, Steps({431, 360, 285})},
      {"arpeggio below the last note", {{110, 1, 0, 0x11}}, 0, Step, Steps({110, 113, 113})},
      {"an effect ends: the plain period comes back",
       {{428, 1, 0, 0x37}, {0, 0, 0, 0}},
       1,
       Step,
       Steps({428, 428})},
  };
  for (const auto& c : cases) EXPECT_EQ(Trace(c), c.want) << c.name;
}

// The tick code lives in the voice's record in emulated memory: one past the codes the player
// writes plays the note as it stands, like a row without an effect.
TEST(TickEffects, ATickCodePastTheEffectsPlaysThePlainNote) {
  // The first code past the valid ones and the largest a byte holds, so both ends of the invalid
  // range are tried.
  for (uint8_t code : {uint8_t{player::kTickCodes}, uint8_t{0xFF}}) {
    PlayerRig rig(20000);
    ModWriter w;
    w.Sample(1, PlainSample(2000)).Orders({0}).Cell(0, 0, 1, {428, 1, 1, 0x10});
    rig.Start(rig.LoadOrDie(w));
    // Zeroing the step proves that the next tick writes it again. The period is already 412 from
    // the row tick; a second slide would make it 396.
    rig.EditVoice(1, [&](Voice& v) {
      v.tick_effect = code;
      v.step = 0;
    });
    rig.p().PlayerTick();
    EXPECT_EQ(rig.p().voice(1).period, 428 - 0x10) << "the row tick's slide, then no more";
    EXPECT_EQ(rig.p().voice(1).step, StepFor(428 - 0x10)) << int(code);
  }
}

TEST(TickEffects, RetriggerRestartsOnTicksYMinusOneAndEveryYAfter) {
  struct Case {
    uint8_t param;
    // Ticks counted from row 1's row tick as 0; nine of them cover row 1 and the first half of row
    // 2.
    std::vector<int> restarts;
  } cases[] = {{0x93, {2, 5, 8}}, {0x91, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {0x90, {}}};
  for (const auto& c : cases) {
    PlayerRig rig;
    ModWriter w;
    w.Sample(1, PlainSample(2000)).Orders({0});
    w.Cell(0, 0, 1, {428, 1});
    for (int r = 1; r < 3; ++r) w.Cell(0, r, 1, {0, 0, 0xE, c.param});
    uint16_t mod = rig.LoadOrDie(w);
    rig.p().StartSong(mod);
    // After StartSong the sixth tick reads row 0 and the twelfth reads row 1, so eleven are played
    // here.
    rig.Ticks(5 + 6);  // the next tick reads row 1
    std::vector<int> restarts;
    for (int tick = 0; tick < 9; ++tick) {
      // A nonzero marker set before each tick: only a restart brings the offset back to 0.
      rig.EditVoice(1, [](Voice& v) { v.offset = 50; });
      rig.p().PlayerTick();
      if (rig.p().voice(1).offset == 0) restarts.push_back(tick);
    }
    // The countdown runs on across rows of the same effect, so E93 gives 2, 5, 8 over the
    // two rows as well.
    EXPECT_EQ(restarts, c.restarts) << std::hex << int(c.param);
  }
}

TEST(TickEffects, RetriggerOfALoopedSampleKeepsItsLoopEnd) {
  PlayerRig rig;
  ModWriter w;
  ModSample s = PlainSample(200);
  s.loop_start = 50;  // bytes 100..300
  s.loop_length = 100;
  w.Sample(1, s).Orders({0}).Cell(0, 0, 1, {428, 1}).Cell(0, 1, 1, {0, 0, 0xE, 0x91});
  rig.Start(rig.LoadOrDie(w));
  EXPECT_EQ(rig.p().voice(1).end, 300) << "cut at the loop end";
  // Reaches row 1's row tick, where E91 already restarts the note. The end must again be (50 +
  // 100) words x 2 = 300 bytes, not the end of the whole sample.
  rig.Ticks(6);
  Voice v = rig.p().voice(1);
  EXPECT_EQ(v.offset, 0);
  EXPECT_EQ(v.end, 300);
  EXPECT_EQ(v.loop_end, 300);
}

}  // namespace
}  // namespace quavel::testing
