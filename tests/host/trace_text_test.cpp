// The readable port trace: each line's time and retrace stamp, the decoded DOS, BIOS and XMS
// calls with their arguments and results (failures too), and the filter.
#include "host/trace_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_core/headless.h"
#include "platform/machine.h"
#include "support/machine_fixture.h"

namespace quavel::host {
namespace {

using platform::Regs;

void Name(platform::Machine& m, const char* name) {
  m.mem().CopyIn(0x5000, 0, reinterpret_cast<const uint8_t*>(name), std::strlen(name) + 1);
}
Regs Call(platform::Machine& m, Regs r) {
  m.Int(0x21, r);
  return r;
}

// Memory handed back; after a retrace: files opened (one that is not there, and why),
// read, memory taken, a move to extended
// memory, a port.
void Program(platform::Machine& m, const platform::EntryRegs& entry) {
  Regs r;
  r.ax = 0x4A00, r.es = entry.es, r.bx = 0x2000;  // give DOS back all but 128 KB
  Call(m, r);
  r = {};
  r.ax = 0x0013;
  m.Int(0x10, r);
  while (!(m.In(0x3DA) & 8)) {
  }
  Name(m, "quavel.017");
  r = {};
  r.ax = 0x3D00, r.ds = 0x5000;
  uint16_t handle = Call(m, r).ax;
  Name(m, "nothere");
  Call(m, r);
  r = {};
  r.ax = 0x5900;
  Call(m, r);
  r = {};
  r.ax = 0x3F00, r.bx = handle, r.cx = 100, r.ds = 0x6000;
  Call(m, r);
  r = {};
  r.ax = 0x4800, r.bx = 4000;
  uint16_t block = Call(m, r).ax;
  r.bx = 0xFFFF;
  Call(m, r);
  r = {};
  r.ax = 0x4310;
  m.Int(0x2F, r);
  platform::FarPtr xms{r.bx, r.es};
  Regs x;
  x.ax = 0x0900, x.dx = 64;
  m.CallFar(xms, x);
  // The move record: 64000 bytes from block:0000 to the new handle's offset 0.
  uint8_t rec[16] = {0x00,
                     0xFA,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     static_cast<uint8_t>(block & 0xFF),
                     static_cast<uint8_t>(block >> 8),
                     0,
                     0,
                     0,
                     0,
                     0,
                     0};
  rec[10] = static_cast<uint8_t>(x.dx);
  m.mem().CopyIn(0x5000, 0x100, rec, sizeof rec);
  Regs mv;
  mv.ax = 0x0B00, mv.ds = 0x5000, mv.si = 0x100;
  m.CallFar(xms, mv);
  m.Out(0x3C8, 7);
  r = {};
  r.ax = 0x4C00;
  m.Int(0x21, r);
}

std::vector<std::string> Lines(const std::string& filter) {
  RunOptions opt;
  opt.machine.data_dir = QUAVEL_BINARY_DIR "/data";
  opt.program = Program;
  opt.trace = true;
  auto result = RunHeadless(opt);
  EXPECT_EQ(result.exit_code, 0);
  TraceFilter f;
  std::string error;
  EXPECT_TRUE(f.Parse(filter, &error)) << error;
  std::vector<std::string> lines;
  for (const auto& e : result.trace)
    if (f.Keeps(e)) lines.push_back(TraceText(e));
  return lines;
}

TEST(TraceText, DecodesTheCallsWithTheirResults) {
  auto lines = Lines("dos,xms");
  // One retrace has begun (at 13.09 ms in mode 13h) before the first open.
  const std::vector<std::string> want = {
      "0.000000 r0 int 21 4a00 resize ",
      "0.013092 r1 int 21 3d00 open \"quavel.017\" -> handle 5",
      "0.013092 r1 int 21 3d00 open \"nothere\" -> error 2",
      "0.013092 r1 int 21 5900 get extended error -> 2 class 8 action 3 locus 2",
      "0.013092 r1 int 21 3f00 read handle 5 100 bytes to 6000:0000 -> 100 bytes",
      "0.013092 r1 int 21 4800 alloc 4000 paras -> ",  // the segment, checked below
      "0.013092 r1 int 21 4800 alloc 65535 paras -> error 8 (largest ",
      "0.013092 r1 int 2f 4310 xms entry -> 0350:",
      "0.013092 r1 xms 09 alloc 64 kB -> handle 1",
      "0.013092 r1 xms 0b move 64000 bytes 0:",
      "0.013092 r1 int 21 4c00 exit 0",
  };
  ASSERT_EQ(lines.size(), want.size()) << ::testing::PrintToString(lines);
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(lines[i].substr(0, want[i].size()), want[i]) << lines[i];
  std::string block = lines[5].substr(want[5].size());
  EXPECT_EQ(lines[9], want[9] + block + ":0000 -> 1:00000000 -> ok");
}

TEST(TraceText, FilterKeepsPortsOrClasses) {
  auto ports = Lines("3c8,3da");
  ASSERT_FALSE(ports.empty());
  for (const auto& l : ports)
    EXPECT_TRUE(l.find(" out 3c8 ") != std::string::npos || l.find(" in 3da ") != std::string::npos)
        << l;
  EXPECT_EQ(ports.back(), "0.013092 r1 out 3c8 07");
  auto bios = Lines("bios");
  EXPECT_EQ(bios, (std::vector<std::string>{"0.000000 r0 int 10 0013 set mode 13"}));
  TraceFilter f;
  std::string error;
  EXPECT_FALSE(f.Parse("3c8,dma", &error));
  EXPECT_NE(error.find("'dma'"), std::string::npos);
  EXPECT_FALSE(f.Parse("10000", &error)) << "past the 64K ports";
}

}  // namespace
}  // namespace quavel::host
