// quavel-soak's verdict as its own report gives it: whatever grew between the two samples of a
// stretch (by the figures it printed) is named in a line, fails the run and ends it with a
// non-zero code, and a run that grew nothing past the slack passes; a show that ends before
// its samples fails too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "tools/run_tool.h"

namespace quavel::testing {
namespace {

namespace fs = std::filesystem;

struct Reading {
  std::string what;
  long resident_kb = 0;
  std::string memory;  // the free blocks and the XMS figure, as printed
};

// "menu, end at 710 s: resident 5148 KB, 2 free blocks of 13693 paragraphs, XMS free 15360 KB"
std::vector<Reading> Readings(const std::string& out) {
  std::vector<Reading> r;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" s: resident ");
    if (at == std::string::npos) continue;
    Reading x;
    x.what = line.substr(0, line.rfind(" at ", at));
    x.resident_kb = std::strtol(line.c_str() + at + 13, nullptr, 10);
    x.memory = line.substr(line.find(", ", at) + 2);
    r.push_back(x);
  }
  return r;
}

TEST(Soak, WhatItsReportShowsGrowingFailsTheRun) {
  // No slack: the resident figures' smallest rise (a page) is growth, and the buffers the
  // mixer maps and unmaps make such a rise between two samples the usual case.
  for (const char* slack : {"0", "100000"}) {
    SCOPED_TRACE(::testing::Message() << "--resident-slack " << slack);
    auto run = RunTool({BuiltTool("quavel-soak").string(), "--data", QUAVEL_DATA_DIR, "--minutes",
                        "2", "--resident-slack", slack});
    ASSERT_NE(run.exit_code, -1) << run.err;
    const auto readings = Readings(run.out);
    ASSERT_EQ(readings.size(), 4u) << run.out;
    const bool resident_compared = run.out.find("not compared") == std::string::npos;
    bool grew = false;
    for (size_t i = 0; i < 4; i += 2) {
      const Reading &a = readings[i], &b = readings[i + 1];
      const long rise = b.resident_kb - a.resident_kb;
      if (resident_compared && rise > std::strtol(slack, nullptr, 10)) {
        grew = true;
        EXPECT_NE(run.err.find("resident memory grew by " + std::to_string(rise) + " KB from " +
                               a.what + " to " + b.what),
                  std::string::npos)
            << run.err;
        break;  // the first stretch that grew ends the comparison
      }
      EXPECT_EQ(a.memory, b.memory) << "the show's own memory stands still over a stretch";
    }
    if (std::string(slack) == "100000") {
      EXPECT_FALSE(grew);
    }
    EXPECT_EQ(run.exit_code, grew ? 1 : 0) << run.out << run.err;
    const std::string last = run.out.substr(run.out.rfind("quavel-soak: "));
    EXPECT_EQ(last, grew ? "quavel-soak: FAILED\n" : "quavel-soak: nothing grew\n");
  }
}

TEST(Soak, AShowThatEndsBeforeItsSamplesFails) {
  // A data folder without the song menu's first song: the show ends with the file's name.
  TempDir data;
  for (const auto& e : fs::directory_iterator(QUAVEL_DATA_DIR))
    if (e.path().filename() != "quavel.001")
      fs::copy_file(e.path(), data.path() / e.path().filename());
  auto run = RunTool(
      {BuiltTool("quavel-soak").string(), "--data", data.path().string(), "--minutes", "2"});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_NE(run.err.find("menu, first minute: the show ended before it"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("quavel.001"), std::string::npos) << "why it ended: " << run.err;
  EXPECT_NE(run.out.find("quavel-soak: FAILED"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("nothing grew"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace quavel::testing
