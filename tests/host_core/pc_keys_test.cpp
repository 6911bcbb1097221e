// The one keyboard table both front ends read: the window's SDL scancodes and the page's
// KeyboardEvent.code names give the same set-1 codes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host_core/pc_keys.h"

namespace quavel::host {
namespace {

using platform::KeyCode;

// Looks each key up both ways, by usage number and by event code, and expects the same answer. The
// flag beside the make code marks an extended key and alone separates pairs such as Enter and
// NumpadEnter, both 0x1C, or ArrowUp and Numpad8, both 0x48.
TEST(PcKeys, TheShowsKeysGiveTheirSetOneCodes) {
  struct Case {
    int usage;
    const char* code;
    KeyCode key;
  };
  // The keys each screen reads, and the neighbours most easily mixed up with them.
  const Case cases[] = {{0x28, "Enter", {0x1C, false}},      {0x58, "NumpadEnter", {0x1C, true}},
                        {0x52, "ArrowUp", {0x48, true}},     {0x60, "Numpad8", {0x48, false}},
                        {0x51, "ArrowDown", {0x50, true}},   {0x50, "ArrowLeft", {0x4B, true}},
                        {0x4F, "ArrowRight", {0x4D, true}},  {0x22, "Digit5", {0x06, false}},
                        {0x1E, "Digit1", {0x02, false}},     {0x27, "Digit0", {0x0B, false}},
                        {0x3A, "F1", {0x3B, false}},         {0x42, "F9", {0x43, false}},
                        {0x44, "F11", {0x57, false}},        {0x2C, "Space", {0x39, false}},
                        {0x29, "Escape", {0x01, false}},     {0x04, "KeyA", {0x1E, false}},
                        {0xE4, "ControlRight", {0x1D, true}}};
  for (const Case& c : cases) {
    EXPECT_EQ(PcKeyForUsage(c.usage), c.key) << c.code;
    EXPECT_EQ(PcKeyForEventCode(c.code), c.key) << c.code;
  }
  EXPECT_FALSE(PcKeyForEventCode("MetaLeft")) << "a key the PC keyboard does not have";
  EXPECT_FALSE(PcKeyForEventCode("enter")) << "the browser's names are matched exactly";
  EXPECT_FALSE(PcKeyForUsage(0));
}

// A set's insert returns false in its second member when the value is already there, so each
// expectation fails at the repeated entry and names it.
TEST(PcKeys, EveryHostKeyAndEveryPcKeyAppearsOnce) {
  std::set<int> usages;
  std::set<std::string> codes;
  // Make code and flag are compared as a pair, since 0x1C alone would count Enter and NumpadEnter
  // as duplicates.
  std::set<std::pair<int, bool>> pc;
  for (const PcKey& k : PcKeys()) {
    EXPECT_TRUE(usages.insert(k.usb_usage).second) << k.event_code;
    EXPECT_TRUE(codes.insert(k.event_code).second) << k.event_code;
    EXPECT_TRUE(pc.insert({k.code.make, k.code.extended}).second) << k.event_code;
    // A release is the make code plus 0x80, so Escape's 0x01 becomes 0x81 and a make code needs
    // bit 7 clear.
    EXPECT_GE(k.code.make, 0x01);
    EXPECT_LE(k.code.make, 0x7F) << "bit 7 is the break code's";
  }
}

}  // namespace
}  // namespace quavel::host
