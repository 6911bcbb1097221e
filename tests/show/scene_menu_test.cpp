// The song menu: the F keys, Space and the keys that do nothing; the sync animations as
// the music asks for them; an Escape that waits from before the menu.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "scene_rig.h"
#include "support/mod_writer.h"

namespace quavel::show {
namespace {

using quavel::testing::ModCell;
using quavel::testing::ModSample;
using quavel::testing::ModWriter;
using testing::DataFolder;
using testing::ShowRig;

// One pattern at speed 6 (a row every 0.12 s): a note, then sync effects at given rows.
std::vector<uint8_t> SyncSong(const std::vector<std::pair<int, uint8_t>>& syncs) {
  ModWriter w;
  ModSample s;
  s.length_words = 32;
  s.loop_start = 0;
  s.loop_length = 32;
  for (int i = 0; i < 64; ++i) s.data.push_back(static_cast<uint8_t>(i < 32 ? 0x30 : 0xD0));
  w.Sample(1, s);
  w.Orders({0});
  w.Cell(0, 0, 1, ModCell{428, 1, 0, 0});
  for (auto [row, value] : syncs) w.Cell(0, row, 2, ModCell{0, 0, 0x8, value});
  return w.Bytes();
}

struct MenuState {
  uint64_t retrace;
  uint16_t song, pending, frames_left;
  uint8_t playing;
  bool operator==(const MenuState&) const = default;
};

struct MenuRun {
  int exit = 0;
  uint64_t start = 0, end = 0;
  std::vector<MenuState> changes;  // each change of the watched state
  // The sequencer's order position and next row at each retrace.
  std::vector<std::pair<uint8_t, uint8_t>> rows;
  bool white = false;
  std::string printed;
};

MenuRun RunMenu(const std::string& keys, const DataFolder& data, double seconds) {
  ShowRig rig(keys, seconds, data.path());
  MenuRun res;
  res.exit = rig.Run([&](Quavel& q) {
    testing::SelectDefaultOutput(q);
    q.gfx.BlackPalette();
    auto& menu = q.script.song_menu;
    rig.OnRetrace([&](uint64_t r) {
      MenuState s{r, menu.song, menu.pending_sync, menu.frames_left,
                  static_cast<uint8_t>(q.sound.playback_active())};
      if (res.changes.empty() || s.song != res.changes.back().song ||
          s.pending != res.changes.back().pending ||
          s.frames_left != res.changes.back().frames_left ||
          s.playing != res.changes.back().playing)
        res.changes.push_back(s);
      const player::Sequencer seq = q.player.sequencer();
      res.rows.emplace_back(seq.current_order, seq.next_row);
    });
    res.start = rig.m().retrace_count();
    menu.Run();
    res.end = rig.m().retrace_count();
    res.white = true;
    for (int e = 0; e < 256; ++e)
      if (rig.m().vga().dac(e) != std::array<uint8_t, 3>{63, 63, 63}) res.white = false;
    EXPECT_FALSE(q.sound.playback_active());
  });
  res.printed = rig.m().dos().printed();
  EXPECT_EQ(res.printed, "");
  return res;
}

// The set-up waits 250 retraces, the pan takes 1274 and one more precedes the menu; the
// menu's first frame is the next; Escape's fade to white is 64.
constexpr uint64_t kMenuFirstFrame = 250 + 1274 + 1 + 1;

TEST(SongMenu, EscapeFromBeforeTheMenuEndsItAtItsFirstKeyRead) {
  DataFolder data;
  data.Replace("quavel.004", SyncSong({}));  // song 1 without sync effects
  MenuRun res = RunMenu("3s Escape\n", data, 60);
  EXPECT_EQ(res.exit, 0);
  EXPECT_EQ(res.end - res.start, kMenuFirstFrame + 64);
  EXPECT_TRUE(res.white) << "the menu leaves the screen faded to white";
}

TEST(SongMenu, FunctionKeysSpaceAndOtherKeys) {
  DataFolder data;
  data.Replace("quavel.004", SyncSong({}));
  // The menu runs from about 21.8 s.
  MenuRun res = RunMenu(
      "23s F3\n24s F10\n24.5s Enter\n25s Space\n26s Space\n27s F9\n28s F9\n29s Escape\n", data, 60);
  EXPECT_EQ(res.exit, 0);
  // The (song, playing) states the menu went through, in order.
  std::vector<std::pair<uint16_t, uint8_t>> states;
  for (const auto& c : res.changes)
    if (states.empty() || states.back() != std::make_pair(c.song, c.playing))
      states.emplace_back(c.song, c.playing);
  // The first retrace already finds song 1 playing; Escape's fade runs before the stop.
  std::vector<std::pair<uint16_t, uint8_t>> want = {
      {1, 1},  // song 1 from the set-up
      {3, 1},  // F3 (F10 and Enter change nothing)
      {3, 0},  // Space; the second Space does nothing more
      {9, 1},  // F9
  };
  EXPECT_EQ(states, want);
  // The second F9, at 28 s, starts song 9 again from its first position.
  auto at = [&](double seconds) { return res.rows.at(static_cast<size_t>(seconds * 70.09) - 1); };
  auto before = at(27.95), after = at(28.2);
  EXPECT_GT(before.second, after.second);
  EXPECT_EQ(after.first, 0);
}

TEST(SongMenu, SyncAnimationsFollowTheMusic) {
  DataFolder data;
  // Row 8: animation 1. Row 24: animation 1 again and at row 25 animation 2, which takes
  // over the running count. Row 40: a number with no animation, stuck until row 48's 1.
  data.Replace("quavel.004", SyncSong({{8, 1}, {24, 1}, {25, 2}, {40, 5}, {48, 1}}));
  // F1 restarts song 1 in the menu, so its rows come at known times; Escape comes before
  // the silent replay after the song's end (which reads the sync effects again).
  MenuRun res = RunMenu("23s F1\n30s Escape\n", data, 60);
  EXPECT_EQ(res.exit, 0);
  // The changes of (pending, frames left) after F1.
  std::vector<MenuState> after;
  for (const auto& c : res.changes)
    if (c.song == 1 && c.playing && c.retrace > static_cast<uint64_t>(23.0 * 70.09))
      after.push_back(c);
  ASSERT_FALSE(after.empty());
  std::vector<std::pair<uint16_t, uint16_t>> seq;
  for (const auto& c : after) seq.emplace_back(c.pending, c.frames_left);
  std::vector<std::pair<uint16_t, uint16_t>> want;
  auto run = [&](uint16_t n) {
    want.emplace_back(n, 0);
    for (uint16_t f = 9; f >= 1; --f) want.emplace_back(n, f);
    want.emplace_back(0, 0);
  };
  run(1);  // row 8
  // Row 24 starts animation 1; row 25 (0.12 s later, 4 frames in) switches to bank 2.
  want.emplace_back(1, 0);
  for (uint16_t f = 9; f >= 6; --f) want.emplace_back(1, f);
  for (uint16_t f = 5; f >= 1; --f) want.emplace_back(2, f);
  want.emplace_back(0, 0);
  want.emplace_back(5, 0);  // row 40: stuck, nothing drawn
  run(1);                   // row 48 replaces it
  // The first entry is the state at F1; compare from the first sync on.
  while (!seq.empty() && seq.front() == std::make_pair(uint16_t{0}, uint16_t{0}))
    seq.erase(seq.begin());
  EXPECT_EQ(seq, want);
  // Each drawn frame of a running animation comes two retraces after the one before.
  for (size_t i = 1; i < after.size(); ++i)
    if (after[i].pending != 0 && after[i].pending == after[i - 1].pending &&
        after[i].frames_left + 1 == after[i - 1].frames_left) {
      EXPECT_EQ(after[i].retrace - after[i - 1].retrace, 2u);
    }
}

}  // namespace
}  // namespace quavel::show
