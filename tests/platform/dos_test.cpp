// DOS services: memory blocks, files in the data folder, the program's environment.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "support/machine_fixture.h"

namespace quavel::platform {
namespace {

// Takes the registers by value and returns the changed copy, so a caller's request keeps its
// function number and size and can be sent again. The tests below lean on this when they reuse one
// Regs for several calls.
Regs Dos(Machine& m, Regs r) {
  m.Int(0x21, r);
  return r;
}

// Gives the program's block back down to a small size, as the program's start-up does, so
// that allocations can succeed.
void Shrink(Machine& m) {
  Regs r;
  r.ax = 0x4A00;
  r.es = m.dos().image().psp;
  r.bx = 0x2000;
  // A fatal assertion in a helper leaves only the helper. The calling test would go on after a
  // failure here, with its later allocations refused.
  ASSERT_FALSE(Dos(m, r).cf);
}

TEST(DosMemory, BlocksComeFromTheFreeMemoryAndGoBack) {
  testing::MachineFixture f;
  Machine& m = f.m();
  Regs r;
  r.ax = 0x4800;
  r.bx = 0x10;
  EXPECT_TRUE(Dos(m, r).cf) << "the program owns all memory after loading";
  Shrink(m);
  Regs a = Dos(m, r);
  ASSERT_FALSE(a.cf);
  Regs b = Dos(m, r);
  ASSERT_FALSE(b.cf);
  // The first block's 0x10 paragraphs of data, then one for the second block's own control block:
  // 0x11 from segment to segment.
  EXPECT_EQ(b.ax, a.ax + 0x11) << "one MCB paragraph between blocks";
  Regs fr;
  fr.ax = 0x4900;
  fr.es = a.ax;
  EXPECT_FALSE(Dos(m, fr).cf);
  Regs again = Dos(m, r);
  EXPECT_EQ(again.ax, a.ax) << "first fit reuses the freed block";
}

TEST(DosMemory, BlockTopMarksHowFarTheBlocksReachedSinceItsReset) {
  testing::MachineFixture f;
  Machine& m = f.m();
  Shrink(m);
  m.dos().ResetBlockTop();
  Regs r;
  r.ax = 0x4800;
  r.bx = 0x10;
  Dos(m, r);
  const Regs b = Dos(m, r);
  // The second block's end, and the free block's control block that DOS split off after it.
  EXPECT_EQ(m.dos().block_top(), b.ax + 0x10u + 1u);
  Regs fr;
  fr.ax = 0x4900;
  fr.es = b.ax;
  Dos(m, fr);
  EXPECT_EQ(m.dos().block_top(), b.ax + 0x11u) << "a freed block was still written";
  m.dos().ResetBlockTop();
  EXPECT_EQ(m.dos().block_top(), 0u);
  // The first block is still held, so the lowest free run starts where the second was. Taking it
  // brings the mark from 0 back to its old value, which shows that the reset clears the mark and
  // leaves the blocks alone.
  EXPECT_EQ(Dos(m, r).ax, b.ax);
  EXPECT_EQ(m.dos().block_top(), b.ax + 0x11u) << "the block taken again";
}

TEST(DosMemory, FailureAnswersAsDosGivesThem) {
  testing::MachineFixture f;
  Machine& m = f.m();
  Shrink(m);
  uint16_t psp = m.dos().image().psp;
  // Free memory starts where the program's 0x2000 paragraphs end, and one paragraph of it goes to
  // the free block's control block. With a PSP at 0x1000 and a top at 0xA000, say, that would
  // leave 0xA000 - 0x3000 - 1 = 0x6FFF.
  uint16_t largest = static_cast<uint16_t>(Dos::kMemoryTop - (psp + 0x2000) - 1);
  Regs r;
  r.ax = 0x4800;
  // More paragraphs than a PC has below 1 MiB, so the call must fail. Programs ask this way to
  // learn the largest free size, which comes back in BX.
  r.bx = 0xFFFF;
  Regs a = Dos(m, r);
  EXPECT_TRUE(a.cf);
  EXPECT_EQ(a.ax, Dos::kNoMemory);
  EXPECT_EQ(a.bx, largest);

  Regs fr;
  fr.ax = 0x4900;
  fr.es = 0x1234;  // not a block
  Regs bad = Dos(m, fr);
  EXPECT_TRUE(bad.cf);
  EXPECT_EQ(bad.ax, Dos::kInvalidBlock);

  r.bx = 0x100;
  Regs blk = Dos(m, r);
  fr.es = blk.ax;
  EXPECT_FALSE(Dos(m, fr).cf);
  Regs twice = Dos(m, fr);
  EXPECT_TRUE(twice.cf) << "freeing a free block";
  EXPECT_EQ(twice.ax, Dos::kInvalidBlock);

  Regs grow;
  grow.ax = 0x4A00;
  grow.es = psp;
  // The block taken above is free again by now, so nothing but free memory follows the program's
  // block. It could therefore grow right up to the top. No paragraph is taken off as it is for
  // `largest`, because joining the free block uses up that block's control block.
  grow.bx = 0xF000;
  Regs g = Dos(m, grow);
  EXPECT_TRUE(g.cf);
  EXPECT_EQ(g.ax, Dos::kNoMemory);
  EXPECT_EQ(g.bx, Dos::kMemoryTop - psp) << "the most the block could grow to";
}

TEST(DosMemory, ChainStaysWholeThroughSplitsAndMerges) {
  testing::MachineFixture f;
  Machine& m = f.m();
  Shrink(m);
  std::vector<uint16_t> blocks;
  for (int i = 0; i < 6; ++i) {
    Regs r;
    r.ax = 0x4800;
    r.bx = static_cast<uint16_t>(0x100 * (i + 1));
    blocks.push_back(Dos(m, r).ax);
  }
  // Blocks 1 and 2 are neighbours and must merge. Block 4 stands alone between two blocks still in
  // use, so the chain has a merged hole and a single one.
  for (int i : {1, 2, 4}) {
    Regs fr;
    fr.ax = 0x4900;
    fr.es = blocks[i];
    Dos(m, fr);
  }
  Regs r;
  r.ax = 0x4800;
  r.bx = 0x200 + 0x300;  // fits only in blocks 1 and 2 joined
  Regs j = Dos(m, r);
  EXPECT_FALSE(j.cf);
  // Merging also frees the control block between the two, so the hole holds 0x200 + 0x300 + 1 =
  // 0x501 paragraphs. Block 4 is free too and exactly 0x500 long, so this answer also shows that
  // the lowest hole that fits is taken.
  EXPECT_EQ(j.ax, blocks[1]);
  // Walks the chain from its first control block. Each one takes a paragraph and is followed by
  // `size` paragraphs of data, so the next must stand at seg + 1 + size. A gap or an overlap
  // breaks the equality at that link, and the last link must end exactly at the top of memory.
  uint32_t end = Dos::kFirstMcb;
  for (const auto& mcb : m.dos().Chain()) {
    EXPECT_EQ(mcb.seg, end);
    end = mcb.seg + 1u + mcb.size;
  }
  EXPECT_EQ(end, Dos::kMemoryTop);
}

TEST(DosEnvironment, HoldsTheDataFolderAndTheProgramsPathBehindTheStrings) {
  testing::MachineFixture f;
  Machine& m = f.m();
  const auto& img = m.dos().image();
  // Offset 2Ch of the PSP holds the segment of the program's environment, which is how a DOS
  // program finds it.
  uint16_t env = m.mem().Read16(img.psp, 0x2C);
  EXPECT_EQ(env, img.env);
  // Starts with one empty string because the loop appends to back(), which needs an element to be
  // there.
  std::vector<std::string> strings(1);
  uint16_t i = 0;
  // One zero ends a string and two in a row end the list. The loop stops on the first of those
  // two, so a lone zero opens the next string and `i` is left at the end of the last one.
  for (; !(m.mem().Read8(env, i) == 0 && m.mem().Read8(env, i + 1) == 0); ++i) {
    if (char c = static_cast<char>(m.mem().Read8(env, i)))
      strings.back().push_back(c);
    else
      strings.emplace_back();
  }
  EXPECT_EQ(strings, (std::vector<std::string>{
                         "COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS",
                         "QUAVEL_DATA=" + std::filesystem::canonical(f.data().path()).string()}));
  // Two bytes past `i`, behind both zeros, stands a word that counts the strings after the list.
  // The program's path follows it at i + 4.
  EXPECT_EQ(m.mem().Read16(env, i + 2), 1);
  std::string path;
  for (uint16_t k = i + 4; m.mem().Read8(env, k); ++k)
    path.push_back(static_cast<char>(m.mem().Read8(env, k)));
  EXPECT_EQ(path, m.dos().program_path());
  EXPECT_EQ(path.substr(0, 3), "C:\\");
  // Eleven characters: the backslash and the ten of QUAVEL.EXE.
  EXPECT_EQ(path.substr(path.size() - 11), "\\QUAVEL.EXE");
}

TEST(DosEnvironment, TheDataFolderIsOnePrintableLineOfBoundedLength) {
  const std::string long_tail = "/" + std::string(200, 'a') + "/ends/here";
  const std::string accented = "/" + std::string(50, 'b') + "/caf\xc3\xa9/" + std::string(115, 'd');
  struct Case {
    std::string folder, want;
  } cases[] = {
      {"/usr/share/quavel", "/usr/share/quavel"},
      {"/tmp/new\nline\x7f", "/tmp/new?line?"},
      {long_tail, "..." + long_tail.substr(long_tail.size() - (dos_error::kMaxDataFolder - 3))},
      // The cut would fall inside the two bytes of an "é": the whole letter goes.
      {accented, "..." + accented.substr(accented.size() - (dos_error::kMaxDataFolder - 4))},
  };
  // Control characters become one question mark each. A name that is too long keeps its end, which
  // tells folders apart better than its start, and the dots count towards the limit.
  for (const auto& c : cases) EXPECT_EQ(Dos::EnvironmentFolder(c.folder), c.want) << c.folder;
  // Guards the accented case above. The string has 173 bytes and the letter's second byte is at
  // index 56, so the plain cut falls on it only if kMaxDataFolder - 3 is 117, a limit of 120. With
  // another limit the case would no longer test a split letter, and the run lengths would need new
  // values.
  ASSERT_EQ(accented.substr(accented.size() - (dos_error::kMaxDataFolder - 3), 1), "\xa9");
  // A front end may name the folder as its users know it.
  MachineConfig config;
  config.data_folder_name = "data/";
  Machine m(config);
  m.dos().LoadProgram();
  std::string env;
  // Copies the zeros as well, so that the search below can see where strings begin and end.
  for (uint16_t k = 0; k < 80; ++k)
    env.push_back(static_cast<char>(m.mem().Read8(m.dos().image().env, k)));
  // The length is given because the literal has zeros inside: 17 characters and a zero on each
  // side make 19. The outer zeros prove that this is a whole string and not part of a longer one.
  EXPECT_NE(env.find(std::string("\0QUAVEL_DATA=data/\0", 19)), std::string::npos);
}

TEST(DosEnvironment, HostFoldersBecomeDosNames) {
  struct Case {
    const char* host;
    const char* dos;
  } cases[] = {
      {"build", "BUILD"},
      {"Program Files", "PROGRA~1"},
      {"quavel-assets", "QUAVEL~1"},
      {"a.b.c", "AB~1.C"},
      {"README.md", "README.MD"},
      {"x.html", "X~1.HTM"},
      {".config", "CONFIG~1"},
      {"data", "DATA"},
      {"tools", "TOOLS"},
  };
  // Letters go to upper case, and spaces and all dots but the last are dropped. A name that loses
  // something this way, or is too long for 8.3, is cut to at most six characters and gets ~1. A
  // dot in front does not start an extension, so .config becomes CONFIG~1.
  for (const auto& c : cases) EXPECT_EQ(Dos::ShortName(c.host), c.dos) << c.host;
  EXPECT_EQ(Dos::DosPathFor("/opt/My Games/quavel"), "C:\\OPT\\MYGAME~1\\QUAVEL\\QUAVEL.EXE");
}

TEST(DosEnvironment, ADeepHostFolderKeepsItsLastFoldersWithinDosLimit) {
  // Six folders of eight letters make 54 characters of directory; the seventh decides.
  const std::string six = "/folder01/folder02/folder03/folder04/folder05/folder06";
  // Each folder takes nine characters with its backslash, so substr(9) in the table drops exactly
  // the first one.
  const std::string six_dos = "\\FOLDER01\\FOLDER02\\FOLDER03\\FOLDER04\\FOLDER05\\FOLDER06";
  struct Case {
    std::string host, dos;
  } cases[] = {
      {"/", "C:\\QUAVEL.EXE"},
      {six + "/abcdef.ij", "C:" + six_dos + "\\ABCDEF.IJ\\QUAVEL.EXE"},  // 64: DOS's limit
      {six + "/abcdefg.ij", "C:" + six_dos.substr(9) + "\\ABCDEFG.IJ\\QUAVEL.EXE"},  // 65
      {"/home/listener/Music Disk/night radio collection/the quavel disk/unpacked from the "
       "archive/build output/release/tools/quavel",
       "C:\\NIGHTR~1\\THEQUA~1\\UNPACK~1\\BUILDO~1\\RELEASE\\TOOLS\\QUAVEL\\QUAVEL.EXE"},
      {"/home/listener/music/diskmags/nineties/night/radio/stations/archive/unpacked/quavel/"
       "source/build/release/x86_64/tools/quavel",
       "C:\\UNPACKED\\QUAVEL\\SOURCE\\BUILD\\RELEASE\\X86_64\\TOOLS\\QUAVEL\\QUAVEL.EXE"},
  };
  for (const auto& c : cases) {
    std::string path = Dos::DosPathFor(c.host);
    EXPECT_EQ(path, c.dos) << c.host;
    // The last backslash stands before the file name, and taking off the two characters of "C:"
    // leaves the directory's length. For C:\QUAVEL.EXE that is 2 - 2 = 0.
    EXPECT_LE(path.rfind('\\') - 2, Dos::kMaxDirectory) << path;
  }
}

// Gives each test a fresh data folder with one entry of each kind that an open may meet: a plain
// file, a subfolder, links that lead inside, outside and nowhere, a pipe and a socket. The target
// of the outside link lives in a second temporary folder.
class DosFiles : public ::testing::Test {
 protected:
  DosFiles() {
    f.data().Write("quavel.001", std::string("0123456789"));
    std::filesystem::create_directory(f.data().path() / "sub");
    f.data().Write("sub/inner", std::string("x"));
    secret.Write("secret", std::string("outside"));
    std::filesystem::create_symlink(secret.path() / "secret", f.data().path() / "link");
    std::filesystem::create_symlink(f.data().path() / "quavel.001", f.data().path() / "alias");
    std::filesystem::create_symlink(f.data().path() / "gone", f.data().path() / "dangling");
    ::mkfifo((f.data().path() / "pipe").c_str(), 0600);
    // A socket standing in the folder: open() refuses it, and 59h still tells what it is.
    sock_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Cleared first because std::string::copy writes no terminator. With the copy held one byte
    // short of the field, the path still ends in a zero.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string at = (f.data().path() / "sock").string();
    at.copy(addr.sun_path, sizeof addr.sun_path - 1);
    // Binding is what creates the socket's entry in the folder. The result is kept for the test to
    // check, since gtest's fatal assertions cannot be used in a constructor.
    bound_ = ::bind(sock_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~DosFiles() override { ::close(sock_); }
  // Puts the name with its closing zero at 7000:0000 and opens it for reading through DS:DX. The
  // name stays in memory afterwards, and OpensReadOnlyOnly uses it again from there.
  Regs Open(const std::string& name) {
    uint16_t seg = 0x7000;
    f.m().mem().CopyIn(seg, 0, reinterpret_cast<const uint8_t*>(name.c_str()), name.size() + 1);
    Regs r;
    r.ax = 0x3D00;
    r.ds = seg;
    r.dx = 0;
    return Dos(f.m(), r);
  }
  Regs ExtendedError() {
    Regs r;
    r.ax = 0x5900;
    return Dos(f.m(), r);
  }
  testing::TempDir secret;
  testing::MachineFixture f;
  int sock_ = -1;
  bool bound_ = false;
};

TEST_F(DosFiles, OnlyPlainFilesInsideTheFolderOpenAndExtendedErrorTellsWhyNot) {
  namespace e = dos_error;
  // Without the socket's entry the "sock" row would be a missing file and fail for the wrong
  // reason.
  ASSERT_TRUE(bound_);
  EXPECT_EQ(ExtendedError().ax, e::kNone) << "no call has failed yet";
  // What 3Dh answers (0: it opens) and what 59h then tells, with the error's class.
  struct Case {
    std::string name;
    uint16_t ax, extended;
    uint8_t error_class;
  } cases[] = {
      {"quavel.001", 0, 0, 0},
      {"QUAVEL.001", 0, 0, 0},
      {"missing", e::kFileNotFound, e::kFileNotFound, e::kClassNotFound},
      {"sub", e::kAccessDenied, e::kAccessDenied, e::kClassAuthorization},  // as DOS says
      // A link is not followed, even to a file in the folder, nor when it leads nowhere.
      {"alias", e::kAccessDenied, e::kLinkNotFollowed, e::kClassAuthorization},
      {"link", e::kAccessDenied, e::kLinkNotFollowed, e::kClassAuthorization},
      {"dangling", e::kAccessDenied, e::kLinkNotFollowed, e::kClassAuthorization},
      {"pipe", e::kAccessDenied, e::kFifo, e::kClassBadFormat},  // neither opened nor waited on
      {"PIPE", e::kAccessDenied, e::kFifo, e::kClassBadFormat},
      {"sock", e::kAccessDenied, e::kSocket, e::kClassBadFormat},
      {"../quavel.001", e::kFileNotFound, e::kFileNotFound, e::kClassNotFound},
      {"sub/inner", e::kFileNotFound, e::kFileNotFound, e::kClassNotFound},
      {"sub\\inner", e::kFileNotFound, e::kFileNotFound, e::kClassNotFound},
      {"C:quavel.001", e::kFileNotFound, e::kFileNotFound, e::kClassNotFound},
      {"..", e::kFileNotFound, e::kFileNotFound, e::kClassNotFound},
      {"", e::kFileNotFound, e::kFileNotFound, e::kClassNotFound},
      {"/etc/passwd", e::kFileNotFound, e::kFileNotFound, e::kClassNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Regs r = Open(c.name);
    EXPECT_EQ(!r.cf, c.ax == 0);
    if (!r.cf) {
      Regs cl;
      // Closing each file that opened lets the count after the loop show that refused names left
      // no handle behind.
      cl.ax = 0x3E00;
      cl.bx = r.ax;
      EXPECT_FALSE(Dos(f.m(), cl).cf);
      continue;
    }
    EXPECT_EQ(r.ax, c.ax);
    // Asked straight after the refused open, since a later failing call would replace what 59h
    // reports.
    Regs x = ExtendedError();
    EXPECT_EQ(x.ax, c.extended);
    EXPECT_EQ(x.bh(), c.error_class);
    EXPECT_EQ(x.ch(), e::kLocusDisk);
    EXPECT_FALSE(x.cf);
  }
  EXPECT_EQ(f.m().dos().open_files(), 0);
}

TEST_F(DosFiles, ExtendedErrorKeepsTheLastFailureUntilAnotherCallFails) {
  namespace e = dos_error;
  ASSERT_TRUE(Open("pipe").cf);
  Regs ok = Open("quavel.001");  // a call that succeeds leaves it as it was
  ASSERT_FALSE(ok.cf);
  Regs x = ExtendedError();
  EXPECT_EQ(x.ax, e::kFifo);
  EXPECT_EQ(ExtendedError().ax, e::kFifo) << "asking does not clear it";
  Regs bad;
  bad.ax = 0x3E00;
  bad.bx = 19;  // no such handle
  ASSERT_TRUE(Dos(f.m(), bad).cf);
  x = ExtendedError();
  EXPECT_EQ(x.ax, e::kInvalidHandle);
  EXPECT_EQ(x.bh(), e::kClassApplication);
  EXPECT_EQ(x.bl(), e::kActionAbort);
}

TEST(DosFilesNoFolder, AMissingDataFolderIsPathNotFound) {
  platform::MachineConfig config;
  config.data_dir = "/nonexistent/quavel-data";
  Machine m(config);
  // Eleven bytes: the ten of the name and its closing zero.
  m.mem().CopyIn(0x7000, 0, reinterpret_cast<const uint8_t*>("quavel.001"), 11);
  Regs r;
  r.ax = 0x3D00;
  r.ds = 0x7000;
  r = Dos(m, r);
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, Dos::kPathNotFound);
  Regs x;
  x.ax = 0x5900;
  // 59h must repeat the code that 3Dh gave, so that a missing folder can be told from a missing
  // file by either call.
  EXPECT_EQ(Dos(m, x).ax, Dos::kPathNotFound);
}

TEST_F(DosFiles, HandlesReadSeekAndClose) {
  Regs o = Open("quavel.001");
  ASSERT_FALSE(o.cf);
  EXPECT_EQ(o.ax, 5) << "handles 0..4 are the standard devices";
  uint16_t h = o.ax;
  auto read = [&](uint16_t count) {
    Regs r;
    r.ax = 0x3F00;
    r.bx = h;
    r.cx = count;
    r.ds = 0x7100;
    r.dx = 0;
    return Dos(f.m(), r);
  };
  // The distance is a signed 32-bit number split over CX (high) and DX (low), so -2 goes in as
  // FFFF:FFFE. The new position comes back in DX:AX, and AX is enough for a file of ten bytes.
  auto seek = [&](uint8_t origin, int32_t dist) {
    Regs r;
    r.ax = static_cast<uint16_t>(0x4200 | origin);
    r.bx = h;
    r.cx = static_cast<uint16_t>(static_cast<uint32_t>(dist) >> 16);
    r.dx = static_cast<uint16_t>(dist & 0xFFFF);
    return Dos(f.m(), r);
  };
  EXPECT_EQ(seek(2, 0).ax, 10);
  // From 3, reading four bytes gives "3456" and leaves the position at 7. Two back is 5, where
  // five bytes remain for the read of 100, and the read after that gets 0, which is the end of the
  // file and not an error.
  EXPECT_EQ(seek(0, 3).ax, 3);
  EXPECT_EQ(read(4).ax, 4);
  EXPECT_EQ(f.m().mem().Read8(0x7100, 0), '3');
  EXPECT_EQ(seek(1, -2).ax, 5);
  EXPECT_EQ(read(100).ax, 5) << "a read stops at the end of the file";
  EXPECT_EQ(read(100).ax, 0);
  // Origins are 0 for the start, 1 for the current position and 2 for the end, so 3 is refused.
  Regs bad = seek(3, 0);
  EXPECT_TRUE(bad.cf);
  EXPECT_EQ(bad.ax, Dos::kInvalidFunction);
  Regs cl;
  cl.ax = 0x3E00;
  cl.bx = h;
  EXPECT_FALSE(Dos(f.m(), cl).cf);
  Regs again = Dos(f.m(), cl);
  EXPECT_TRUE(again.cf);
  EXPECT_EQ(again.ax, Dos::kInvalidHandle);
  // The lambda holds `h` by reference, so the next read goes to handle 3, one of the standard
  // devices' numbers, and is refused.
  h = 3;
  EXPECT_EQ(read(1).ax, Dos::kInvalidHandle);
}

TEST_F(DosFiles, ServesFilesFromMemory) {
  // A name served from memory opens in any case, hides the disk's file of that name, reads
  // and seeks like one, and goes back to the disk's when it is no longer served.
  const uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e', 'f'};
  f.m().dos().ServeFromMemory("Quavel.001", bytes, sizeof bytes);
  f.m().dos().ServeFromMemory("only.mem", bytes, 2);
  Regs o = Open("QUAVEL.001");
  ASSERT_FALSE(o.cf);
  Regs s;
  // Moving by 0 from the end leaves the position at the end, so the answer is the file's size.
  s.ax = 0x4202;
  s.bx = o.ax;
  EXPECT_EQ(Dos(f.m(), s).ax, 6) << "the served file's size, not the disk's 10";
  s.ax = 0x4200;
  // Position 4 of 6 leaves two bytes, "ef", for the read of 100 below.
  s.dx = 4;
  Dos(f.m(), s);
  Regs r;
  r.ax = 0x3F00;
  r.bx = o.ax;
  r.cx = 100;
  r.ds = 0x7100;
  r.dx = 0;
  EXPECT_EQ(Dos(f.m(), r).ax, 2);
  EXPECT_EQ(f.m().mem().Read8(0x7100, 0), 'e');
  EXPECT_EQ(f.m().mem().Read8(0x7100, 1), 'f');
  EXPECT_FALSE(Open("only.mem").cf);
  EXPECT_EQ(f.m().dos().open_files(), 2);
  f.m().dos().StopServingFromMemory();
  // No file of this name is on the disk, so it cannot be found once serving stops.
  EXPECT_TRUE(Open("only.mem").cf);
  Regs disk = Open("quavel.001");
  ASSERT_FALSE(disk.cf);
  s.ax = 0x4202;
  s.bx = disk.ax;
  // DX still holds 4 from the seek above. Left there, the answer would be 10 + 4 = 14 and not the
  // size.
  s.dx = 0;
  EXPECT_EQ(Dos(f.m(), s).ax, 10);
}

TEST_F(DosFiles, KeepsOnlyTheNamesOpenedSinceTheRetraceBeforeTheLast) {
  // A name a frame for 2000 frames: a frame listener (which runs after the retrace's
  // listeners) still finds each frame's name, and the list never holds more than two frames'.
  Machine& m = f.m();
  uint64_t seen = 0, listened = 0;
  size_t most = 0;
  m.vga().SetFrameListener([&](const Frame&) {
    ++listened;
    const auto& names = m.dos().opened();
    most = std::max(most, names.size());
    // opened_count() runs on while the list loses its oldest names, so the difference is the
    // number of the oldest name kept. With 5 opened and 2 kept it is 3. If it passed `seen`, a
    // name would have gone before this listener could read it.
    const uint64_t first = m.dos().opened_count() - names.size();
    EXPECT_LE(first, seen) << "a name opened during the frame was dropped";
    seen = m.dos().opened_count();
  });
  for (int i = 0; i < 2000; ++i) {
    Regs o = Open(i % 2 ? "quavel.001" : "QUAVEL.001");
    ASSERT_FALSE(o.cf);
    Regs c;
    c.ax = 0x3E00;
    c.bx = o.ax;
    ASSERT_FALSE(Dos(m, c).cf);
    // Steps a millisecond at a time until the listener has run once more, so that each open falls
    // in a frame of its own.
    const uint64_t frame = listened;
    while (listened == frame) m.AdvanceTo(m.Now() + kPicosPerSecond / 1000);
  }
  EXPECT_EQ(m.dos().opened_count(), 2000u);
  EXPECT_EQ(seen, 2000u);
  EXPECT_LE(most, 2u);
  EXPECT_LE(m.dos().opened().size(), 2u);
  // A viewer's list has each name once.
  EXPECT_EQ(m.dos().opened_names(), (std::vector<std::string>{"QUAVEL.001", "quavel.001"}));
}

TEST_F(DosFiles, RunsOutOfHandles) {
  // Handles 0 to 4 are taken from the start, so kMaxHandles - 5 opens use up the rest. The same
  // file may be open many times over.
  for (int i = 5; i < Dos::kMaxHandles; ++i) ASSERT_FALSE(Open("quavel.001").cf);
  Regs r = Open("quavel.001");
  EXPECT_TRUE(r.cf);
  EXPECT_EQ(r.ax, Dos::kTooManyFiles);
}

TEST_F(DosFiles, OpensReadOnlyOnly) {
  Regs r = Open("quavel.001");
  ASSERT_FALSE(r.cf);
  uint16_t seg = 0x7000;
  Regs w;
  // The low byte of AX is the access mode, and 1 asks to write. The name is the one that Open just
  // left at 7000:0000, so the refusal is due to the mode and not to the file.
  w.ax = 0x3D01;
  w.ds = seg;
  w.dx = 0;
  Regs ans = Dos(f.m(), w);
  EXPECT_TRUE(ans.cf);
  EXPECT_EQ(ans.ax, Dos::kAccessDenied);
}

TEST(DosTerminate, UnwindsWithTheCodeAndClosesFiles) {
  testing::MachineFixture f;
  f.data().Write("a", std::string("a"));
  int code = f.Run([&] {
    f.m().mem().CopyIn(0x7000, 0, reinterpret_cast<const uint8_t*>("a"), 2);
    Regs o;
    o.ax = 0x3D00;
    o.ds = 0x7000;
    Dos(f.m(), o);
    Regs t;
    // The low byte, 07, is the exit code that Run returns. The handle opened above is left open on
    // purpose, so that the count of 0 below is the work of the terminate call.
    t.ax = 0x4C07;
    Dos(f.m(), t);
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(f.m().dos().open_files(), 0);
}

}  // namespace
}  // namespace quavel::platform
