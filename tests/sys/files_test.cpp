// Memory blocks and files as the program uses them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "support/machine_fixture.h"
#include "sys/files.h"
#include "sys/program.h"

namespace quavel::sys {
namespace {

// A program with its block shrunk so that DOS has memory to give.
struct Fixture {
  // Members are built in this order and destroyed in reverse: the program takes the machine's PC
  // and entry point, and the file layer takes the program.
  testing::MachineFixture f;
  Program p{f.m().pc(), f.entry()};
  Files files{p};
  Fixture() { p.ShrinkMemory(); }
  uint16_t BlockParagraphs(uint16_t seg) {
    // DOS keeps a control block in the paragraph just below each memory block; the word at offset
    // 3 there is the block's size in paragraphs.
    return f.m().mem().Read16(static_cast<uint16_t>(seg - 1), 3);
  }
};

TEST(Blocks, AreOneParagraphLargerThanAsked) {
  Fixture x;
  // Sizes are in paragraphs of 16 bytes, so asking for 48 must give a block of 49.
  for (uint16_t n : {48, 4000, 4096}) {
    auto seg = x.files.AllocBlock(n);
    ASSERT_TRUE(seg) << n;
    EXPECT_EQ(x.BlockParagraphs(*seg), n + 1) << n;
    EXPECT_TRUE(x.files.FreeBlock(*seg));
    EXPECT_FALSE(x.files.FreeBlock(*seg)) << "DOS refuses a second free";
  }
  // 0xF000 paragraphs are 983040 bytes, more than the 640 KB DOS has to share out, so the result
  // must be empty.
  EXPECT_FALSE(x.files.AllocBlock(0xF000)) << "more than conventional memory holds";
}

TEST(LoadFile, BlockHoldsTheWholeFileWithSlack) {
  struct Case {
    size_t size;
    // Each expected value is size / 16 + 2 in whole numbers: 15 bytes give 0 + 2, 16 give 1 + 2
    // and 65535 give 4095 + 2 = 4097. An empty file still gets a block.
    uint16_t paragraphs;
  } cases[] = {{15, 2}, {16, 3}, {0, 2}, {65535, 4097}};
  for (const auto& c : cases) {
    // A new machine for each case, since the loaded block is not freed here and the largest one
    // takes 64 KB.
    Fixture x;
    std::vector<uint8_t> bytes(c.size);
    for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    x.f.data().Write("quavel.022", bytes);
    uint16_t seg = x.files.LoadFile(x.p.String("quavel.022"));
    EXPECT_EQ(x.BlockParagraphs(seg), c.paragraphs) << c.size;
    // Samples the contents instead of reading every byte: 65535 bytes are checked at 66 offsets,
    // from 0 to 64805. The empty file skips the loop.
    for (size_t i = 0; i < c.size; i += 997)
      ASSERT_EQ(x.f.m().mem().Read8(seg, static_cast<uint16_t>(i)), bytes[i]) << i;
    EXPECT_EQ(x.f.m().dos().open_files(), 0);
  }
}

TEST(OpenFile, FindsTheSizeThenStartsAtZero) {
  Fixture x;
  std::vector<uint8_t> bytes(1200);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
  x.f.data().Write("quavel.004", bytes);
  uint16_t name = x.p.String("quavel.004");
  // Switched on just before the call, so the trace compared below holds the DOS calls of OpenFile
  // alone.
  x.f.m().trace().Enable();
  auto file = x.files.OpenFile(name);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size, 1200u);
  // Function 3D opens for reading, 42 with AL=2 seeks to the end, which returns the size, and 42
  // with AL=0 goes back to the start. Without the last call the first read would find nothing.
  EXPECT_EQ(testing::TraceLines(x.f.m(), "int 21"),
            (std::vector<std::string>{"int 21 ax=3d00", "int 21 ax=4202", "int 21 ax=4200"}));
  auto seg = x.files.AllocBlock(8);
  ASSERT_TRUE(seg);
  EXPECT_EQ(x.files.ReadFile(file->handle, *seg, 0, 4), 4);
  EXPECT_EQ(x.f.m().mem().Read8(*seg, 0), 0);
  // The seek counts from the start of the file, not from the 4 bytes already read: 1200 - 600
  // leaves 600 bytes, so a request for 1000 returns 600 and is no failure.
  x.files.SeekFile(file->handle, 0, 600);
  EXPECT_EQ(x.files.ReadFile(file->handle, *seg, 0, 1000), 600) << "the rest of the file";
  EXPECT_EQ(x.f.m().mem().Read8(*seg, 0), 600 % 251);
  EXPECT_TRUE(x.files.CloseFile(file->handle));
  EXPECT_FALSE(x.files.CloseFile(file->handle));
  EXPECT_FALSE(x.files.ReadFile(file->handle, *seg, 0, 1));
  EXPECT_FALSE(x.files.OpenFile(x.p.String("quavel.999")));
}

TEST(LoadFile, FailurePathNamesTheFileAndWhy) {
  struct Case {
    size_t size;  // 0 = missing
    bool folder;  // a folder of that name instead
    std::string message;
  } cases[] = {
      {0, false, "quavel.023: file not found (in %)\r\n"},
      {0, true, "quavel.023: is a folder, not a file (in %)\r\n"},
      {65536, false, "quavel.023: file too large (65536 bytes; the most is 65535)\r\n"},
  };
  for (const auto& c : cases) {
    Fixture x;
    // Size 0 writes no file, so the first two cases differ only in whether a folder has the name.
    if (c.size) x.f.data().Write("quavel.023", std::vector<uint8_t>(c.size));
    if (c.folder) std::filesystem::create_directory(x.f.data().path() / "quavel.023");
    bool restored = false;
    // Shows that the failure path runs the registered cleanup before the program ends with code 1.
    x.p.OnFailure("test", [&] { restored = true; });
    int code = x.f.Run([&] { x.files.LoadFile(x.p.String("quavel.023")); });
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(restored);
    // The temporary folder is known only at run time, so % stands for its resolved path. The size
    // message has no % and is compared as it is.
    std::string want = c.message;
    if (size_t at = want.find('%'); at != std::string::npos)
      want.replace(at, 1, std::filesystem::canonical(x.f.data().path()).string());
    EXPECT_EQ(x.f.m().dos().printed(), want);
    EXPECT_EQ(x.f.m().dos().open_files(), 0);
  }
}

TEST(OpenFailure, KeepsTheReasonWholeAndShortensTheFolderFromTheLeft) {
  const std::string deep = "/srv/" + std::string(140, 'x') + "/the/end";
  struct Case {
    std::string folder, want;
  } cases[] = {
      {"", "quavel.016: is a folder, not a file"},
      {"/usr/share/quavel", "quavel.016: is a folder, not a file (in /usr/share/quavel)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Files::OpenFailureLine("quavel.016", 5, c.folder), c.want) << c.folder;
  const std::string line = Files::OpenFailureLine("quavel.016", 0xF1, deep);
  // Exactly the limit, so the folder loses no more characters than it must; its last part and the
  // closing bracket survive.
  EXPECT_EQ(line.size(), Program::kMaxMessage);
  EXPECT_EQ(line.rfind("quavel.016: is a FIFO, not a file (in ...xxx", 0), 0u) << line;
  EXPECT_EQ(line.substr(line.size() - 9), "/the/end)");
  // A code this program has no words for is still named.
  EXPECT_EQ(Files::OpenFailureLine("a", 0x53, ""), "a: cannot be opened (DOS error 83)");
}

TEST(Program, ReadsItsEnvironmentAndTheExtendedError) {
  Fixture x;
  EXPECT_EQ(x.p.Environment("PATH"), "C:\\DOS");
  EXPECT_EQ(x.p.Environment("QUAVEL_DATA"), std::filesystem::canonical(x.f.data().path()).string());
  EXPECT_EQ(x.p.Environment("QUAVEL"), "") << "a name is matched whole";
  EXPECT_EQ(x.p.Environment("NOTSET"), "");
  // The failed open has to come right before ExtendedError, which reports on the latest DOS error.
  EXPECT_FALSE(x.files.OpenFile(x.p.String("quavel.404")));
  const Program::DosError e = x.p.ExtendedError();
  EXPECT_EQ(e.code, 2);
  EXPECT_EQ(e.error_class, 8);  // not found
  EXPECT_EQ(e.action, 3);       // ask the user
  EXPECT_EQ(e.locus, 2);        // a disk
}

TEST(Program, DataSegmentVariablesLiveInEmulatedMemory) {
  testing::MachineFixture f;
  Program p(f.m().pc(), f.entry());
  Var<uint16_t> word(p, 0x1234);
  Var<uint8_t> byte(p, 7);
  VarArray<uint16_t, 3> arr(p);
  arr.set(2, 0xBEEF);
  EXPECT_EQ(f.m().mem().Read16(p.ds(), word.offset()), 0x1234);
  // Written behind the variable's back: get() must read emulated memory and not a copy kept on the
  // host side.
  f.m().mem().Write8(p.ds(), byte.offset(), 9);
  EXPECT_EQ(byte.get(), 9);
  // Element 2 of an array of 16-bit words lies 2 * 2 = 4 bytes from its start.
  EXPECT_EQ(f.m().mem().Read16(p.ds(), static_cast<uint16_t>(arr.offset() + 4)), 0xBEEF);
  EXPECT_EQ(word.offset() % 2, 0);
}

}  // namespace
}  // namespace quavel::sys
