// The keyboard controller: scan-code bytes, the IRQ per byte, and the BIOS handler.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace quavel::platform {
namespace {

// Collects every byte the controller delivers through IRQ 1.
std::vector<uint8_t> Deliver(const std::function<void(KeyboardController&)>& press, Time until) {
  Machine m;
  std::vector<uint8_t> got;
  // Hooked before any key is pressed, in place of the handler already on vector 09h, so the first
  // byte is collected too.
  m.SetVector(0x09, m.RegisterHandler(0x5000, "collect", [&](Regs&) {
    // Reading port 60h frees the controller to send its next byte; the write to port 20h ends the
    // interrupt, or IRQ 1 would stay in service and block the rest.
    got.push_back(m.In(0x60));
    m.Out(0x20, 0x20);
  }));
  press(m.keyboard());
  m.AdvanceTo(until);
  return got;
}

TEST(KeyboardController, PressesBecomeSetOneCodes) {
  // A release is the press code with bit 7 set, so 0x50 becomes 0xD0, and an extended key repeats
  // its 0xE0 prefix before both.
  struct Case {
    const char* key;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"Enter", {0x1C, 0x9C}},
      {"Down", {0xE0, 0x50, 0xE0, 0xD0}},
      {"KpEnter", {0xE0, 0x1C, 0xE0, 0x9C}},
      {"F9", {0x43, 0xC3}},
      {"5", {0x06, 0x86}},
      {"0x39", {0x39, 0xB9}},
  };
  for (const auto& c : cases) {
    auto key = KeyByName(c.key);
    ASSERT_TRUE(key) << c.key;
    auto got = Deliver([&](KeyboardController& k) { k.Press(*key, kPicosPerSecond / 10); },
                       kPicosPerSecond);
    EXPECT_EQ(got, c.bytes) << c.key;
  }
  EXPECT_FALSE(KeyByName("NoSuchKey"));
  // A hex name stands for a raw scan code, but 0x80 would already carry the release bit.
  EXPECT_FALSE(KeyByName("0x80"));
}

TEST(KeyboardController, HeldKeyRepeatsAtTheTypematicRate) {
  auto got =
      Deliver([](KeyboardController& k) { k.Press(*KeyByName("A"), 0, kPicosPerSecond, true); },
              2 * kPicosPerSecond);
  // 500 ms delay, then 10.9 a second until the release at 1 s: 6 repeats.
  std::vector<uint8_t> want(7, 0x1E);
  // The press plus repeats near 500, 592, 683, 775, 867 and 959 ms make seven; the next would fall
  // after the release.
  want.push_back(0x9E);
  EXPECT_EQ(got, want);
}

TEST(KeyboardController, OverlappingHeldKeysRepeatInTimeOrder) {
  // A held from 0 to 1 s, Down (two bytes a code) from 0.25 s to 1.25 s; each repeats 500 ms
  // after its press and every 1/10.9 s after that, until its release.
  auto got = Deliver(
      [](KeyboardController& k) {
        k.Press(*KeyByName("A"), 0, kPicosPerSecond, true);
        k.Press(*KeyByName("Down"), kPicosPerSecond / 4, kPicosPerSecond, true);
      },
      2 * kPicosPerSecond);
  const std::vector<uint8_t> a = {0x1E}, down = {0xE0, 0x50}, a_up = {0x9E}, down_up = {0xE0, 0xD0};
  // By time: A 0, Down .25, A .5 .59 .68, Down .75, A .78, Down .84, A .87, Down .93, A .96,
  // A up 1.0, Down 1.03 1.12 1.21, Down up 1.25.
  std::vector<uint8_t> want;
  for (const auto* b : {&a, &down, &a, &a, &a, &down, &a, &down, &a, &down, &a, &a_up, &down, &down,
                        &down, &down_up})
    want.insert(want.end(), b->begin(), b->end());
  EXPECT_EQ(got, want);
}

TEST(KeyboardController, AKeyHeldForDaysQueuesOneRepeatAtATime) {
  Machine m;
  uint64_t codes = 0;
  m.SetVector(0x09, m.RegisterHandler(0x5000, "count", [&](Regs&) {
    codes += m.In(0x60) == 0x1E;
    m.Out(0x20, 0x20);
  }));
  m.keyboard().Press(*KeyByName("A"), 0, 999999 * kPicosPerSecond, true);
  EXPECT_LE(m.keyboard().queued(), 2u) << "the press and its release, no repeats made ahead";
  m.AdvanceTo(10 * kPicosPerSecond);
  // The press and the repeats from 0.5 s on, 10.9 a second.
  EXPECT_EQ(codes, 1u + 104u);
  EXPECT_LE(m.keyboard().queued(), 2u);
  EXPECT_TRUE(m.keyboard().Pending());
}

TEST(KeyboardController, NextByteWaitsUntilTheLastIsRead) {
  Machine m;
  std::vector<std::pair<Time, uint8_t>> got;
  bool read = false;
  m.SetVector(0x09, m.RegisterHandler(0x5000, "slow", [&](Regs&) {
    // Until `read` is set the interrupt is acknowledged but the byte stays unread, so only the
    // port holds back 0x11.
    if (read) got.emplace_back(m.Now(), m.In(0x60));
    m.Out(0x20, 0x20);
  }));
  m.keyboard().SendByte(0x10, 0);
  m.keyboard().SendByte(0x11, 0);
  m.AdvanceTo(kPicosPerSecond / 100);
  EXPECT_TRUE(got.empty()) << "nobody read port 60h, so the second byte is held";
  read = true;
  // This takes 0x10 outside the handler, which is why `got` ends with one entry.
  m.In(0x60);
  m.AdvanceTo(kPicosPerSecond / 10);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].second, 0x11);
}

TEST(Bios, KeyboardHandlerFillsItsBufferAndTimerCounts) {
  Machine m;
  m.keyboard().Press(*KeyByName("Q"), 0);
  m.keyboard().Press(*KeyByName("Up"), kPicosPerSecond / 2);
  m.AdvanceTo(kPicosPerSecond);
  // Releases add nothing to the buffer.
  EXPECT_EQ(m.bios().buffered_keys(), 2);
  EXPECT_EQ(m.mem().Read16(Bios::kDataSegment, Bios::kKbdStart), 0x1071);  // 'q'
  // Scan code in the high byte, character in the low: Up has no character, hence 00h.
  EXPECT_EQ(m.mem().Read16(Bios::kDataSegment, Bios::kKbdStart + 2), 0x4800);
  EXPECT_EQ(m.bios().ticks(), 18u);
}

}  // namespace
}  // namespace quavel::platform
