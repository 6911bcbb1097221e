// The program's keyboard handler, driven through the emulated controller and IRQ 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_core/key_script.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"
#include "sys/keyboard.h"
#include "sys/program.h"

namespace quavel::sys {
namespace {

using platform::kPicosPerSecond;

struct Fixture {
  testing::MachineFixture f;
  Program p{f.m(), f.entry()};
  Keyboard kbd{p};
  // Installs the handler, plays a key script and lets a second of virtual time pass.
  void Play(const std::string& script) {
    kbd.InstallKeyboard();
    std::string error;
    auto keys = host::ParseKeyScript(script, &error);
    ASSERT_TRUE(keys) << error;
    for (const auto& k : *keys) f.m().keyboard().Press(k.key, k.at, k.hold, k.repeat);
    f.m().AdvanceTo(f.m().Now() + 20 * kPicosPerSecond);
  }
  std::vector<uint16_t> Drain() {
    std::vector<uint16_t> out;
    for (int i = 0; i < 8; ++i) out.push_back(kbd.ReadKey());
    return out;
  }
};

TEST(Keyboard, StackGivesTheNewestFirst) {
  struct Case {
    const char* script;
    std::vector<uint16_t> reads;
    uint8_t escape;
  } cases[] = {
      {"0.1s 1\n0.2s 2\n0.3s 3", {0x04, 0x03, 0x02, 0, 0, 0, 0, 0}, 0},
      {"0.1s A\n0.2s S\n0.3s D\n0.4s F\n0.5s G\n0.6s H",
       {0x22, 0x21, 0x20, 0x1F, 0x1E, 0, 0, 0},
       0},
      {"0.1s A\n0.2s S\n0.3s D\n0.4s F\n0.5s G\n0.6s Esc",
       {0x22, 0x21, 0x20, 0x1F, 0x1E, 0, 0, 0},
       0},
      {"0.1s Down\n0.3s Up", {0x48, 0x50, 0, 0, 0, 0, 0, 0}, 0},
      {"0.1s Esc\n0.2s Enter", {0x1C, 0x01, 0, 0, 0, 0, 0, 0}, 1},
      {"0.1s Right hold 1s repeat", {0x4D, 0x4D, 0x4D, 0x4D, 0x4D, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    Fixture x;
    x.Play(c.script);
    EXPECT_EQ(x.Drain(), c.reads) << c.script;
    EXPECT_EQ(x.kbd.EscapeFlag(), c.escape) << c.script;
  }
}

TEST(Keyboard, EscapeFlagStaysSetAfterTheCodeIsRead) {
  Fixture x;
  x.Play("0.1s Esc");
  EXPECT_EQ(x.kbd.ReadKey(), 0x01);
  EXPECT_EQ(x.kbd.EscapeFlag(), 1);
  x.f.m().keyboard().Press(*platform::KeyByName("Enter"), x.f.m().Now());
  x.f.m().AdvanceTo(x.f.m().Now() + kPicosPerSecond);
  EXPECT_EQ(x.kbd.ReadKey(), 0x1C);
  EXPECT_EQ(x.kbd.EscapeFlag(), 1);
}

TEST(Keyboard, HandlerAcknowledgesEveryByteAndBiosGetsNothing) {
  Fixture x;
  x.f.m().trace().Enable();
  x.Play("0.1s Down");
  // Four bytes (E0 50 E0 D0), each read, acknowledged with the bit-7 pulse and EOI'd.
  auto lines = testing::TraceLines(x.f.m());
  std::vector<std::string> one = {"irq 09",    "in 60 e0",  "in 61 0c",
                                  "out 61 8c", "out 61 0c", "out 20 20"};
  auto at = std::find(lines.begin(), lines.end(), "irq 09");
  ASSERT_LE(at + 6, lines.end());
  std::vector<std::string> first(at, at + 6);
  EXPECT_EQ(first, one);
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
  EXPECT_EQ(x.f.m().bios().buffered_keys(), 1);
}

}  // namespace
}  // namespace quavel::sys
