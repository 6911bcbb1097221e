// Key scripts: when each line presses its key (absolute, after the previous timed line, at a
// retrace), how long it holds it, and the message that names a wrong line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_core/key_script.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace quavel::host {
namespace {

using platform::Time;

constexpr Time Ms(double ms) {
  return static_cast<Time>(ms * 1e9);
}

struct Press {
  const char* key;
  bool at_retrace;
  uint64_t retrace;
  Time at, hold;
  bool repeat;
};

TEST(KeyScript, EachLinePressesItsKeyWhenItSays) {
  constexpr Time kHold = Ms(100);
  struct Case {
    const char* script;
    std::vector<Press> presses;
  } cases[] = {
      {"2.5s Enter", {{"Enter", false, 0, Ms(2500), kHold, false}}},
      // '+' counts from the previous timed line, each from the one before it.
      {"1s Enter\n+500ms Down\n+250ms Up",
       {{"Enter", false, 0, Ms(1000), kHold, false},
        {"Down", false, 0, Ms(1500), kHold, false},
        {"Up", false, 0, Ms(1750), kHold, false}}},
      // A retrace line is no timed line: the '+' after it counts from the 3 s before it.
      {"3s A\nr500 B\n+1s C",
       {{"A", false, 0, Ms(3000), kHold, false},
        {"B", true, 500, 0, kHold, false},
        {"C", false, 0, Ms(4000), kHold, false}}},
      // An absolute line resets where the next '+' counts from, also backwards in time.
      {"5s A\n2s B\n+1s C",
       {{"A", false, 0, Ms(5000), kHold, false},
        {"B", false, 0, Ms(2000), kHold, false},
        {"C", false, 0, Ms(3000), kHold, false}}},
      {"+2s F1", {{"F1", false, 0, Ms(2000), kHold, false}}},  // the first counts from 0
      {"# a comment\n\n  r300 F2 hold 2s repeat  # held\n", {{"F2", true, 300, 0, Ms(2000), true}}},
      {"0.25s Right repeat hold 1.5s", {{"Right", false, 0, Ms(250), Ms(1500), true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::string error;
    auto got = ParseKeyScript(c.script, &error);
    ASSERT_TRUE(got) << error;
    ASSERT_EQ(got->size(), c.presses.size());
    for (size_t i = 0; i < got->size(); ++i) {
      SCOPED_TRACE(i);
      const KeyPress& g = (*got)[i];
      const Press& want = c.presses[i];
      EXPECT_EQ(g.key, *platform::KeyByName(want.key));
      EXPECT_EQ(g.at_retrace, want.at_retrace);
      EXPECT_EQ(g.retrace, want.retrace);
      EXPECT_EQ(g.at, want.at);
      EXPECT_EQ(g.hold, want.hold);
      EXPECT_EQ(g.repeat, want.repeat);
    }
  }
}

TEST(KeyScript, AWrongLineIsNamedWithItsNumber) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"1s Enter\n2s", "key script line 2: a time and a key are needed"},
      {"1s Enter\n\nsoon Enter", "key script line 3: bad time 'soon'"},
      {"+x Enter", "key script line 1: bad time '+x'"},
      {"r12a F1", "key script line 1: bad retrace number 'r12a'"},
      {"1s Enter\n2s Nokey", "key script line 2: unknown key 'Nokey'"},
      {"1s Enter hold", "key script line 1: hold needs a duration"},
      {"1s Enter hold long", "key script line 1: bad duration 'long'"},
      {"1s Enter twice", "key script line 1: unknown word 'twice'"},
      {"-1s Enter", "key script line 1: bad time '-1s'"},
      // Past what a run can reach, and the sums that would overflow the clock.
      {"1000001s Enter", "key script line 1: bad time '1000001s'"},
      {"999999s A\n+999999s B\n+999999s C",
       "key script line 2: time '+999999s' comes 1999998 s after power-on, past the 1000000 s a "
       "run can last"},
      {"r-5 F1", "key script line 1: bad retrace number 'r-5'"},
      {"r+5 F1", "key script line 1: bad retrace number 'r+5'"},
      {"r F1", "key script line 1: bad retrace number 'r'"},
      {"r71000001 F1", "key script line 1: retrace 71000001 is past the 71000000 a run can reach"},
      {"r99999999999999999999999 F1",
       "key script line 1: bad retrace number "
       "'r99999999999999999999999'"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, &error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

// Each line form played into a machine: the make code reaches the program at the moment its
// line names (an absolute time, one after the previous timed line, the start of a retrace),
// the break after its hold, and a held key with repeat sends its typematic makes in between.
TEST(KeyScript, EachLineFormLandsAtItsMomentOnTheMachine) {
  std::string error;
  auto presses = ParseKeyScript(
      "2.5s A\n+1s B\nr300 C\nr400 D hold 600ms repeat\n+0.5s E hold 250ms\n", &error);
  ASSERT_TRUE(presses) << error;
  platform::Machine m;
  struct Byte {
    Time at;
    uint8_t code;
  };
  std::vector<Byte> got;
  m.SetVector(0x09, m.RegisterHandler(0x5000, "collect", [&](platform::Regs&) {
    got.push_back({m.Now(), m.In(0x60)});
    m.Out(0x20, 0x20);
  }));
  std::vector<Time> retrace_at(1, 0);  // retrace n at retrace_at[n]
  m.vga().SetFrameListener([&](const platform::Frame& f) {
    if (f.retrace >= retrace_at.size()) retrace_at.resize(f.retrace + 1, 0);
    retrace_at[f.retrace] = f.time;
  });
  QueueKeys(m, *presses);
  m.AdvanceTo(8 * platform::kPicosPerSecond);
  ASSERT_GT(retrace_at.size(), 401u);
  const Time r300 = retrace_at[300], r400 = retrace_at[400];
  ASSERT_GT(r300, 0);
  ASSERT_GT(r400, r300);
  // A repeat every 1/10.9 s after half a second's delay, until the release: two in 600 ms.
  const Time repeat = static_cast<Time>(1e12 / 10.9);
  const std::vector<Byte> want = {
      {Ms(2500), 0x1E},
      {Ms(2600), 0x9E},  // A: 2.5 s, held 100 ms
      {Ms(3500), 0x30},
      {Ms(3600), 0xB0},  // B: 1 s after A
      {r300, 0x2E},
      {r300 + Ms(100), 0xAE},  // C: at retrace 300
      // E: half a second after B, the last timed line (a retrace line is not one).
      {Ms(4000), 0x12},
      {Ms(4250), 0x92},
      {r400, 0x20},
      {r400 + Ms(500), 0x20},
      {r400 + Ms(500) + repeat, 0x20},
      {r400 + Ms(600), 0xA0},  // D: at retrace 400, held 600 ms with repeat
  };
  std::vector<Byte> sorted = want;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Byte& a, const Byte& b) { return a.at < b.at; });
  ASSERT_EQ(got.size(), sorted.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "byte " << i << ", code " << std::hex << +sorted[i].code);
    EXPECT_EQ(got[i].code, sorted[i].code);
    // Within a microsecond: the typematic period is rounded to the controller's clock.
    EXPECT_NEAR(static_cast<double>(got[i].at), static_cast<double>(sorted[i].at), 1e6)
        << "at " << static_cast<double>(got[i].at) / 1e12 << " s";
  }
}

}  // namespace
}  // namespace quavel::host
