// Start-up and shutdown in their order, and the failure path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/video.h"
#include "show/quavel.h"
#include "support/machine_fixture.h"

namespace quavel::show {
namespace {

// The DOS, video, multiplex and XMS calls of a trace, with the registers that matter.
std::vector<std::string> Calls(const std::vector<platform::TraceEntry>& trace) {
  std::vector<std::string> out;
  for (const auto& e : trace) {
    // The entry's value holds AX, so the shift leaves AH: ax=0e41 gives 0E and is skipped, while
    // ax=0003 gives 00 and stays. A teletype entry kept here would take a place among the first
    // six or last four calls, which the tests compare exactly.
    if (e.kind == platform::TraceEntry::Kind::kInt && e.port_or_vector == 0x10 &&
        (e.value >> 8) == 0x0E)
      continue;  // teletype characters
    if (e.kind == platform::TraceEntry::Kind::kInt ||
        e.kind == platform::TraceEntry::Kind::kFarCall)
      out.push_back(e.ToString());
  }
  return out;
}

// Start-up straight into the shutdown, without the show's scenes in between (the scene tests
// run the whole show on the built data files).
void StartupThenShutdown(platform::Machine& m, const platform::EntryRegs& entry) {
  Quavel q(m.pc(), entry);
  q.Startup();
  q.Shutdown();
}

TEST(Startup, StepsAndShutdownRunInOrder) {
  testing::MachineFixture f;
  f.m().trace().Enable();
  EXPECT_EQ(f.Run([&] { StartupThenShutdown(f.m(), f.entry()); }), 0);
  auto calls = Calls(f.m().trace().entries());
  std::vector<std::string> want = {
      "int 21 ax=4a00",  // ShrinkMemory
      "int 2f ax=4300",  // DetectXms
      "int 2f ax=4310",
      "int 21 ax=4800",  // AllocTransferBuffer
      "int 21 ax=3509",  // InstallKeyboard
      "int 21 ax=2509",
  };
  // Stops the test before the iterator arithmetic below could run past the end of a short trace.
  ASSERT_GE(calls.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 6), want);
  std::vector<std::string> tail = {
      "int 21 ax=4900",  // FreeTransferBuffer
      "int 21 ax=2509",  // RemoveKeyboard
      "int 10 ax=0003",  // text mode
      "int 21 ax=4c00",
  };
  ASSERT_GE(calls.size(), tail.size());
  // The last four calls must match with nothing after them, so the keyboard vector goes back
  // before the text mode is set, and the exit call comes last.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()), tail);
  // Mode 13h has to be set at some point in the run; its place in the order is left open.
  EXPECT_TRUE(std::find(calls.begin(), calls.end(), "int 10 ax=0013") != calls.end());
}

TEST(Startup, ShrinkGivesBackAllButImageAndStack) {
  testing::MachineFixture f;
  f.Run([&] {
    Quavel q(f.m().pc(), f.entry());
    q.ShrinkMemory();
    const auto& img = f.m().dos().image();
    // DOS keeps a block's control header in the paragraph just below it, and the word at offset 3
    // is the block's size in paragraphs, header not counted.
    uint16_t paras = f.m().mem().Read16(static_cast<uint16_t>(img.psp - 1), 3);
    // The segment difference covers the PSP and the image up to the stack. With psp 1000h and
    // stack 1800h, the block would be 800h + 17 = 2065 paragraphs.
    EXPECT_EQ(paras, img.stack - img.psp + 17) << "256 / 15 = 17 paragraphs for the stack";
    q.FindProgramPath();
    EXPECT_EQ(q.program_path(), f.m().dos().program_path());
  });
}

TEST(Startup, MachineAfterShutdownIsAsItWas) {
  testing::MachineFixture f;
  // Read before the run, because start-up installs its own handler on this vector.
  platform::FarPtr keyboard = f.m().Vector(0x09);
  int code = f.Run([&] { StartupThenShutdown(f.m(), f.entry()); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(f.m().vga().mode(), 0x03) << "back in the 80x25 colour text mode";
  EXPECT_EQ(f.m().Vector(0x09), keyboard);
  EXPECT_EQ(f.m().dos().open_files(), 0);
  // DOS took back every block the program held.
  for (const auto& mcb : f.m().dos().Chain())
    if (mcb.seg > f.m().dos().image().psp) {
      // Owner 0 is DOS's mark for a free block.
      EXPECT_EQ(mcb.owner, 0);
    }
}

TEST(Failure, MissingFileRestoresTheMachineAndNamesTheFile) {
  testing::MachineFixture f;
  platform::FarPtr keyboard = f.m().Vector(0x09);
  f.m().trace().Enable();
  int code = f.Run([&] {
    Quavel q(f.m().pc(), f.entry());
    q.Startup();
    // The load ends the program with code 1 itself, so no Shutdown call follows.
    q.files.LoadFile(q.program.String("quavel.017"));
  });
  EXPECT_EQ(code, 1);
  // The canonical path has its symbolic links resolved, as the comparison is on the exact text.
  const std::string line = "quavel.017: file not found (in " +
                           std::filesystem::canonical(f.data().path()).string() + ")";
  EXPECT_EQ(f.m().dos().printed(), line + "\r\n");
  EXPECT_EQ(f.m().vga().mode(), 0x03);
  EXPECT_EQ(f.m().vga().TextScreen()[0], line) << "the message stands on the text screen";
  EXPECT_EQ(f.m().Vector(0x09), keyboard);
  auto calls = Calls(f.m().trace().entries());
  // The text mode must come before the print call (AH=09), since setting a mode clears the screen
  // and would wipe the message.
  std::vector<std::string> tail = {"int 21 ax=2509", "int 10 ax=0003", "int 21 ax=0900",
                                   "int 21 ax=4c01"};
  EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()), tail);
}

TEST(Failure, NoExtendedMemoryDriverEndsAtStartup) {
  platform::MachineConfig config;
  config.xms_present = false;
  testing::MachineFixture f(config);
  // Runs the real entry point, so the exit code also shows that the show ends when the driver is
  // absent.
  EXPECT_EQ(f.Run([&] { ProgramMain(f.m().pc(), f.entry()); }), 1);
  const std::string& printed = f.m().dos().printed();
  EXPECT_NE(printed.find("XMS"), std::string::npos) << printed;
}

}  // namespace
}  // namespace quavel::show
