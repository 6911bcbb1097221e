// The setup screen: the menu's ends, the highlight's DAC writes, the figure's pace and the
// selection that Enter applies.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "scene_rig.h"
#include "sound/rates.h"

namespace quavel::show {
namespace {

using testing::ShowRig;

// The colour writes to the menu entries 200..206, in order: entry, red, green, blue.
std::vector<std::array<int, 4>> MenuDacWrites(platform::Machine& m) {
  std::vector<std::array<int, 4>> out;
  const auto& t = m.trace().entries();
  for (size_t i = 0; i + 3 < t.size(); ++i) {
    const auto& e = t[i];
    if (e.kind != platform::TraceEntry::Kind::kOut || e.port_or_vector != 0x3C8) continue;
    if (e.value < 200 || e.value > 206) continue;
    std::array<int, 4> w{e.value, 0, 0, 0};
    for (int c = 0; c < 3; ++c) w[c + 1] = t[i + 1 + c].value;
    out.push_back(w);
  }
  return out;
}

struct SetupResult {
  int exit = 0;
  uint16_t menu = 0, level = 0, delay = 0, position = 0, device = 0, mix_rate = 0, requested = 0;
  std::vector<std::array<int, 4>> menu_writes;
};

// Keys one every 5 retraces from retrace 100 (the loop runs from about retrace 66), then
// Enter.
SetupResult RunSetup(const std::vector<std::string>& keys) {
  std::ostringstream script;
  uint64_t r = 100;
  for (const auto& k : keys) script << 'r' << (r += 5) << ' ' << k << '\n';
  script << 'r' << r + 20 << " Enter\n";
  ShowRig rig(script.str(), 60);
  rig.m().trace().Enable();
  SetupResult res;
  res.exit = rig.Run([&](Quavel& q) {
    q.setup.Run();
    res.menu = q.setup.menu_index;
    res.level = q.setup.rate_level;
    res.delay = q.setup.frame_delay;
    res.position = q.setup.figure_position;
    res.device = q.sound.device();
    res.mix_rate = q.player.mix_rate;
    res.requested = q.sound.RequestedRate(res.menu, static_cast<uint8_t>(res.level));
  });
  res.menu_writes = MenuDacWrites(rig.m());
  return res;
}

constexpr std::array<int, 4> Sel(int entry) {
  return {entry, 20, 30, 10};
}
constexpr std::array<int, 4> Off(int entry) {
  return {entry, 0, 0, 0};
}

TEST(SetupScreen, EnterAtOnceSelectsDeviceZeroAtLevelZero) {
  // Enter typed while start-up is still running waits in the stack and confirms at once.
  ShowRig rig("r2 Enter", 30);
  SetupResult res;
  int code = rig.Run([&](Quavel& q) {
    q.setup.Run();
    res.device = q.sound.device();
    res.level = q.setup.rate_level;
    res.mix_rate = q.player.mix_rate;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(res.device, 0);
  EXPECT_EQ(res.level, 0);
  EXPECT_EQ(res.mix_rate, sound::ComputeMixRate(0, 10000)) << "level 0 of column 0: 10000 Hz";
}

TEST(SetupScreen, CursorKeysMoveWithinTheMenuAndTheScale) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    uint16_t menu, level;
    std::vector<std::array<int, 4>> writes;
  };
  std::vector<std::string> down8(8, "Down"), right8(8, "Right");
  std::vector<std::string> right8_left = right8;
  right8_left.push_back("Left");
  const Case cases[] = {
      {"up and left at the start change nothing", {"Up", "Left"}, 0, 0, {Sel(200)}},
      {"down past the last entry stops at 6",
       down8,
       6,
       0,
       {Sel(200), Off(200), Sel(201), Off(201), Sel(202), Off(202), Sel(203), Off(203), Sel(204),
        Off(204), Sel(205), Off(205), Sel(206)}},
      {"down then up", {"Down", "Up"}, 0, 0, {Sel(200), Off(200), Sel(201), Off(201), Sel(200)}},
      {"right past the top level stops at 7", right8, 0, 7, {Sel(200)}},
      {"one left from the top", right8_left, 0, 6, {Sel(200)}},
      {"other keys are ignored", {"Escape", "Space", "kp5", "F1"}, 0, 0, {Sel(200)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetupResult res = RunSetup(c.keys);
    EXPECT_EQ(res.exit, 0);
    EXPECT_EQ(res.menu, c.menu);
    EXPECT_EQ(res.level, c.level);
    EXPECT_EQ(res.delay, 10 - c.level);
    EXPECT_EQ(res.position, SetupScreen::kFigureStart + 10 * c.level);
    EXPECT_EQ(res.device, c.menu);
    EXPECT_EQ(res.mix_rate, sound::ComputeMixRate(c.menu, res.requested))
        << "the rate of the device's column at the chosen level";
    EXPECT_EQ(res.menu_writes, c.writes);
  }
}

// Retraces between two frames of the figure, at level 0 and, after seven steps right,
// at level 7.
TEST(SetupScreen, FigureRunsFasterAtHigherLevels) {
  std::string script =
      "r300 Right\nr305 Right\nr310 Right\nr315 Right\nr320 Right\n"
      "r325 Right\nr330 Right\nr500 Enter\n";
  ShowRig rig(script, 60);
  std::vector<uint64_t> changes;
  int code = rig.Run([&](Quavel& q) {
    uint16_t last = 0xFFFF;
    rig.OnRetrace([&, last](uint64_t r) mutable {
      uint16_t f = q.setup.frame_index;
      if (f != last) changes.push_back(r);
      last = f;
    });
    q.setup.Run();
  });
  EXPECT_EQ(code, 0);
  std::vector<uint64_t> slow, fast;
  for (size_t i = 2; i < changes.size(); ++i) {
    uint64_t gap = changes[i] - changes[i - 1];
    if (changes[i] < 300) slow.push_back(gap);
    if (changes[i - 1] > 340) fast.push_back(gap);
  }
  ASSERT_GE(slow.size(), 5u);
  ASSERT_GE(fast.size(), 5u);
  for (auto g : slow) EXPECT_EQ(g, 11u) << "delay 10: a frame every 11 retraces";
  for (auto g : fast) EXPECT_EQ(g, 4u) << "delay 3: a frame every 4 retraces";
}

TEST(SetupScreen, KeysOfOneFrameAreTakenNewestFirstOnePerFrame) {
  // Down, then Right 2 ms later: both wait in the stack, Right is taken first.
  ShowRig rig("2s Down\n2.002s Right\n3s Enter\n", 30);
  std::vector<std::pair<uint64_t, char>> changes;
  int code = rig.Run([&](Quavel& q) {
    uint16_t menu = 0, level = 0;
    rig.OnRetrace([&](uint64_t r) {
      if (q.setup.menu_index != menu) changes.emplace_back(r, 'D');
      if (q.setup.rate_level != level) changes.emplace_back(r, 'R');
      menu = q.setup.menu_index;
      level = q.setup.rate_level;
    });
    q.setup.Run();
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].second, 'R');
  EXPECT_EQ(changes[1].second, 'D');
  // Right needs no wait; Down waits two retraces for its two palette writes, in the next
  // frame.
  EXPECT_GT(changes[1].first, changes[0].first);
  EXPECT_LE(changes[1].first - changes[0].first, 3u);
}

}  // namespace
}  // namespace quavel::show
