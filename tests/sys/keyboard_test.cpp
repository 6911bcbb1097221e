// The program's keyboard handler, driven through the emulated controller and IRQ 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"
#include "sys/keyboard.h"
#include "sys/program.h"

namespace quavel::sys {
namespace {

using platform::kPicosPerSecond;

// A key pressed `at` seconds after power-on for 100 ms, or, with a `hold`, held that many
// seconds with typematic repeat.
struct Key {
  const char* name;
  double at;
  double hold = 0;
};

std::string Describe(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& k : keys)
    s += std::to_string(k.at) + "s " + k.name + (k.hold > 0 ? " held; " : "; ");
  return s;
}

struct Fixture {
  testing::MachineFixture f;
  Program p{f.m().pc(), f.entry()};
  Keyboard kbd{p};
  // Installs the handler, presses the keys and lets 20 seconds of virtual time pass.
  void Play(const std::vector<Key>& keys) {
    // The handler goes in before time advances, so that it and not the BIOS receives the keys.
    kbd.InstallKeyboard();
    auto seconds = [](double s) {
      // Rounded to whole picoseconds, because times such as 0.3 have no exact binary form.
      return static_cast<platform::Time>(std::llround(s * kPicosPerSecond));
    };
    for (const Key& k : keys) {
      auto key = platform::KeyByName(k.name);
      // A fatal assertion needs a function returning void and leaves only Play, which is why the
      // codes are collected separately by Drain.
      ASSERT_TRUE(key) << k.name;
      if (k.hold > 0)
        f.m().keyboard().Press(*key, seconds(k.at), seconds(k.hold), true);
      else
        f.m().keyboard().Press(*key, seconds(k.at));
    }
    f.m().AdvanceTo(f.m().Now() + 20 * kPicosPerSecond);
  }
  // Always reads eight times. ReadKey gives 0 when nothing is waiting, so the zeros at the end
  // also show that reading an empty stack does no harm.
  std::vector<uint16_t> Drain() {
    std::vector<uint16_t> out;
    for (int i = 0; i < 8; ++i) out.push_back(kbd.ReadKey());
    return out;
  }
};

TEST(Keyboard, StackGivesTheNewestFirst) {
  struct Case {
    std::vector<Key> keys;
    // Scan codes, newest first. The stack holds five: after A S D F G H the reads start with G
    // (0x22), and H, the sixth, is dropped. A held key fills it with repeats. Arrow keys leave
    // only their second byte, without the E0 prefix.
    std::vector<uint16_t> reads;
    // Set only when the Esc code found room on the stack: as the sixth key, Esc is dropped and the
    // flag stays 0.
    uint8_t escape;
  } cases[] = {
      {{{"1", 0.1}, {"2", 0.2}, {"3", 0.3}}, {0x04, 0x03, 0x02, 0, 0, 0, 0, 0}, 0},
      {{{"A", 0.1}, {"S", 0.2}, {"D", 0.3}, {"F", 0.4}, {"G", 0.5}, {"H", 0.6}},
       {0x22, 0x21, 0x20, 0x1F, 0x1E, 0, 0, 0},
       0},
      {{{"A", 0.1}, {"S", 0.2}, {"D", 0.3}, {"F", 0.4}, {"G", 0.5}, {"Esc", 0.6}},
       {0x22, 0x21, 0x20, 0x1F, 0x1E, 0, 0, 0},
       0},
      {{{"Down", 0.1}, {"Up", 0.3}}, {0x48, 0x50, 0, 0, 0, 0, 0, 0}, 0},
      {{{"Esc", 0.1}, {"Enter", 0.2}}, {0x1C, 0x01, 0, 0, 0, 0, 0, 0}, 1},
      {{{"Right", 0.1, 1}}, {0x4D, 0x4D, 0x4D, 0x4D, 0x4D, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    Fixture x;
    x.Play(c.keys);
    EXPECT_EQ(x.Drain(), c.reads) << Describe(c.keys);
    EXPECT_EQ(x.kbd.EscapeFlag(), c.escape) << Describe(c.keys);
  }
}

TEST(Keyboard, EscapeFlagStaysSetAfterTheCodeIsRead) {
  Fixture x;
  x.Play({{"Esc", 0.1}});
  EXPECT_EQ(x.kbd.ReadKey(), 0x01);
  EXPECT_EQ(x.kbd.EscapeFlag(), 1);
  // Timed from Now(), because Play has already moved the clock 20 seconds on.
  x.f.m().keyboard().Press(*platform::KeyByName("Enter"), x.f.m().Now());
  x.f.m().AdvanceTo(x.f.m().Now() + kPicosPerSecond);
  EXPECT_EQ(x.kbd.ReadKey(), 0x1C);
  EXPECT_EQ(x.kbd.EscapeFlag(), 1);
}

TEST(Keyboard, HandlerAcknowledgesEveryByteAndBiosGetsNothing) {
  Fixture x;
  x.f.m().trace().Enable();
  x.Play({{"Down", 0.1}});
  // Four bytes (E0 50 E0 D0), each read, acknowledged with the bit-7 pulse and EOI'd.
  auto lines = testing::TraceLines(x.f.m());
  std::vector<std::string> one = {"irq 09",    "in 60 e0",  "in 61 0c",
                                  "out 61 8c", "out 61 0c", "out 20 20"};
  // The trace was on while the handler was installed, so the comparison starts at the first
  // keyboard interrupt. In it, 0x0C with bit 7 set is 0x8C, and the old value is then put back.
  auto at = std::find(lines.begin(), lines.end(), "irq 09");
  ASSERT_LE(at + 6, lines.end());
  std::vector<std::string> first(at, at + 6);
  EXPECT_EQ(first, one);
  // Two bytes for the press and two for the release. The BIOS buffer stays empty because the
  // handler does not pass the interrupt on.
  EXPECT_EQ(x.f.m().keyboard().acknowledges(), 4u);
  EXPECT_EQ(x.f.m().bios().buffered_keys(), 0);
}

TEST(Keyboard, RemoveGivesTheBiosHandlerBack) {
  Fixture x;
  platform::FarPtr before = x.f.m().Vector(0x09);
  x.kbd.InstallKeyboard();
  EXPECT_NE(x.f.m().Vector(0x09), before);
  x.kbd.RemoveKeyboard();
  EXPECT_EQ(x.f.m().Vector(0x09), before);
  x.f.m().keyboard().Press(*platform::KeyByName("Q"), x.f.m().Now());
  x.f.m().AdvanceTo(x.f.m().Now() + kPicosPerSecond);
  EXPECT_EQ(x.kbd.ReadKey(), 0);
  // With the old vector back, the Q reaches the BIOS buffer and the program's own stack stays
  // empty.
  EXPECT_EQ(x.f.m().bios().buffered_keys(), 1);
}

}  // namespace
}  // namespace quavel::sys
