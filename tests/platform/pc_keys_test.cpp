// The one keyboard table every front end reads: a key script's name, the window's SDL
// scancode and the page's KeyboardEvent.code give the same set-1 code, and a frame trace
// names a key as a script writes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "platform/pc_keys.h"

namespace quavel::platform {
namespace {

TEST(PcKeys, EachNameOfAKeyGivesItsSetOneCode) {
  struct Case {
    const char* script;  // nullptr: a key scripts name by its code
    int usage;
    const char* code;
    KeyCode key;
  };
  // The keys each screen reads, and the neighbours most easily mixed up with them.
  const Case cases[] = {
      {"enter", 0x28, "Enter", {0x1C, false}},
      {"kpenter", 0x58, "NumpadEnter", {0x1C, true}},
      {"up", 0x52, "ArrowUp", {0x48, true}},
      {"kp8", 0x60, "Numpad8", {0x48, false}},
      {"down", 0x51, "ArrowDown", {0x50, true}},
      {"left", 0x50, "ArrowLeft", {0x4B, true}},
      {"right", 0x4F, "ArrowRight", {0x4D, true}},
      {"5", 0x22, "Digit5", {0x06, false}},
      {"1", 0x1E, "Digit1", {0x02, false}},
      {"0", 0x27, "Digit0", {0x0B, false}},
      {"f1", 0x3A, "F1", {0x3B, false}},
      {"f9", 0x42, "F9", {0x43, false}},
      {"f11", 0x44, "F11", {0x57, false}},
      {"space", 0x2C, "Space", {0x39, false}},
      {"esc", 0x29, "Escape", {0x01, false}},
      {"a", 0x04, "KeyA", {0x1E, false}},
      {"rctrl", 0xE4, "ControlRight", {0x1D, true}},
      {nullptr, 0x2F, "BracketLeft", {0x1A, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcKeyForUsage(c.usage), c.key) << c.code;
    EXPECT_EQ(PcKeyForEventCode(c.code), c.key) << c.code;
    if (c.script) {
      EXPECT_EQ(KeyByName(c.script), c.key) << c.script;
    }
    char raw[8];
    std::snprintf(raw, sizeof raw, "0x%02x", c.key.make);
    EXPECT_EQ(KeyName(c.key), c.script ? c.script : raw) << c.code;
  }
  EXPECT_EQ(KeyByName("Escape"), (KeyCode{0x01, false})) << "the second name of Esc";
  EXPECT_EQ(KeyByName("KpEnter"), (KeyCode{0x1C, true})) << "case does not matter";
  EXPECT_EQ(KeyByName("0x1a"), (KeyCode{0x1A, false})) << "a key without a name, by its code";
  EXPECT_FALSE(KeyByName("BracketLeft")) << "a browser's name is not a script's";
  EXPECT_FALSE(PcKeyForEventCode("MetaLeft")) << "a key the PC keyboard does not have";
  EXPECT_FALSE(PcKeyForEventCode("enter")) << "the browser's names are matched exactly";
  EXPECT_FALSE(PcKeyForUsage(0));
}

TEST(PcKeys, EveryNameAndEveryPcKeyAppearsOnce) {
  std::set<int> usages;
  std::set<std::string> codes, names;
  std::set<std::pair<int, bool>> pc;
  for (const PcKey& k : PcKeys()) {
    EXPECT_TRUE(usages.insert(k.usb_usage).second) << k.event_code;
    EXPECT_TRUE(codes.insert(k.event_code).second) << k.event_code;
    EXPECT_TRUE(pc.insert({k.code.make, k.code.extended}).second) << k.event_code;
    for (const char* n : {k.script_name, k.script_alias})
      if (n) {
        EXPECT_TRUE(names.insert(n).second) << n;
      }
    EXPECT_GE(k.code.make, 0x01);
    EXPECT_LE(k.code.make, 0x7F) << "bit 7 is the break code's";
  }
}

}  // namespace
}  // namespace quavel::platform
