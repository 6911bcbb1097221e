// quavel-play --length as a user reads it: the lines it prints for a song that ends and for
// songs that jump back, one of them to the very position that is playing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "support/mod_writer.h"
#include "tools/run_tool.h"

namespace quavel::testing {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(PlayLength, PrintsThePassAndWhereTheSongLoops) {
  ModSample tone;
  tone.length_words = 500;
  tone.loop_length = 500;
  struct Case {
    const char* what;
    std::vector<uint8_t> orders;
    int jump_pattern, jump_row;
    ModCell jump;
    std::vector<std::string> tail;  // the lines after the mixing rate's
  } cases[] = {
      // 6 ticks before row 0 and 6 a row, 869 samples a tick at 43478 Hz: 128 rows to the
      // end, 74 and 138 rows to the jumps (the jump's own row included).
      {"ends",
       {0, 1},
       1,
       63,
       {},
       {"positions: 0 1 (2 pattern starts)", "ticks: 774", "samples: 672606", "seconds: 15.470",
        "length: 15.470 s, 672606 samples, 774 ticks"}},
      {"jumps back to its own position",
       {0, 1},
       1,
       9,
       {0, 0, 0xB, 1},
       {"first jump back after 8.994 s", "length: loops at order 1"}},
      {"jumps back to an earlier position",
       {0, 1, 2},
       2,
       9,
       {0, 0, 0xB, 1},
       {"first jump back after 16.669 s", "length: loops at order 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ModWriter w;
    w.Sample(1, tone).Orders(c.orders);
    w.Cell(0, 0, 1, {428, 1}).Cell(c.jump_pattern, c.jump_row, 1, c.jump);
    dir.Write("song.mod", w.Bytes());
    auto file = (dir.path() / "song.mod").string();
    auto run = RunTool({BuiltTool("quavel-play").string(), file, "--length"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    auto lines = Lines(run.out);
    ASSERT_GE(lines.size(), 2u + c.tail.size()) << run.out;
    EXPECT_EQ(lines[0], std::string("module: ").append(file));
    EXPECT_EQ(lines[1], "device 0, rate level 7: mixing rate 43478 Hz, 869 samples per tick");
    std::vector<std::string> tail(lines.end() - static_cast<long>(c.tail.size()), lines.end());
    EXPECT_EQ(tail, c.tail) << run.out;
    if (c.jump.effect == 0xB) {
      // The positions up to the first jump back, each once, then the repeats only counted.
      ASSERT_GE(lines.size(), 3u);
      std::string listed = lines[2].substr(0, lines[2].find(" ("));
      std::string want = "positions:";
      for (size_t p = 0; p < c.orders.size(); ++p) {
        want += ' ';
        want += std::to_string(p);
      }
      EXPECT_EQ(listed, want);
      EXPECT_LT(lines[2].size(), 64u) << "one line, not the repeats";
    }
  }
}

}  // namespace
}  // namespace quavel::testing
