// A data file that cannot be opened, end to end through quavel-record: the program's one
// line names the file, says what stood in its place and names the folder it looked in; the
// run exits 1 with the machine given back (the BIOS's keyboard handler back in its vector,
// text mode with the line on the screen). A FIFO is neither read nor waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "tools/run_tool.h"

namespace quavel::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kBuiltData = QUAVEL_BINARY_DIR "/data";

enum class Put { kNothing, kFolder, kLinkToAGoodFile, kDanglingLink, kFifo, kGoodFile };

// The thirty data files in `dir`, with `what` standing in place of `name`.
void MakeDataFolder(const fs::path& dir, const std::string& name, Put what,
                    const fs::path& elsewhere) {
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(kBuiltData))
    if (e.path().filename() != name || what == Put::kGoodFile)
      fs::copy_file(e.path(), dir / e.path().filename());
  const fs::path at = dir / name;
  switch (what) {
    case Put::kNothing:
    case Put::kGoodFile:
      break;
    case Put::kFolder:
      fs::create_directory(at);
      break;
    case Put::kLinkToAGoodFile:
      fs::copy_file(kBuiltData / name, elsewhere / name);
      fs::create_symlink(elsewhere / name, at);
      break;
    case Put::kDanglingLink:
      fs::create_symlink(elsewhere / "not-there", at);
      break;
    case Put::kFifo:
      ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
      break;
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // DOS ends its lines in CR LF
    out.push_back(line);
  }
  return out;
}

// What the program printed: the lines of standard error that are not quavel-record's own.
std::vector<std::string> ProgramLines(const std::string& err) {
  std::vector<std::string> said;
  for (const auto& l : Lines(err))
    if (l.rfind("quavel-record:", 0) != 0) said.push_back(l);
  return said;
}

TEST(RecordFailure, TheOneLineSaysWhatStoodWhereTheFileShouldBeAndWhere) {
  struct Case {
    const char* name;  // quavel.016 and .002: the setup screen's picture and figure;
    Put what;          // .014 the intro's music; .001 the animation
    const char* reason;
  } cases[] = {
      {"quavel.016", Put::kNothing, "file not found"},
      {"quavel.016", Put::kFolder, "is a folder, not a file"},
      {"quavel.016", Put::kLinkToAGoodFile, "a link, not followed"},
      {"quavel.016", Put::kDanglingLink, "a link, not followed"},
      {"quavel.016", Put::kFifo, "is a FIFO, not a file"},
      {"quavel.016", Put::kGoodFile, nullptr},
      {"quavel.002", Put::kFolder, "is a folder, not a file"},
      {"quavel.014", Put::kFolder, "is a folder, not a file"},
      {"quavel.014", Put::kNothing, "file not found"},
      {"quavel.001", Put::kFolder, "is a folder, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(c.what)));
    TempDir top, elsewhere;
    const fs::path data = top.path() / "data";
    MakeDataFolder(data, c.name, c.what, elsewhere.path());
    ToolRun run = RunTool({BuiltTool("quavel-record").string(), "--data", data.string(), "--key",
                           "1.5s Enter;4s 5;8s Escape;110s Escape", "--seconds", "200",
                           "--trace-filter", "dos", "--screen"});
    const std::vector<std::string> said = ProgramLines(run.err);
    if (!c.reason) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_TRUE(said.empty()) << run.err;
      continue;
    }
    const std::string want =
        std::string(c.name) + ": " + c.reason + " (in " + fs::canonical(data).string() + ")";
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(said, std::vector<std::string>{want});
    // The machine given back: after the open that failed, the keyboard's vector goes back to
    // the BIOS's handler, the line is printed in text mode, and the program exits with 1.
    const std::vector<std::string> out = Lines(run.out);
    size_t failed = out.size(), exit = out.size();
    for (size_t i = 0; i < out.size(); ++i) {
      if (out[i].find(" open \"" + std::string(c.name) + "\" -> error") != std::string::npos)
        failed = i;
      if (out[i].find(" int 21 4c01 exit 1") != std::string::npos) exit = i;
    }
    ASSERT_LT(failed, exit) << run.out;
    bool keyboard_back = false;
    for (size_t i = failed; i < exit; ++i)
      keyboard_back = keyboard_back || out[i].find("set vector 09 to f000:") != std::string::npos;
    EXPECT_TRUE(keyboard_back) << run.out;
    ASSERT_LT(exit + 1, out.size()) << "the text screen follows the trace";
    EXPECT_EQ(out[exit + 1], want.substr(0, 80)) << "the line on the text screen";
  }
}

TEST(RecordFailure, AFolderTooLongForTheLineKeepsItsEndAndTheReasonWhole) {
  TempDir top, elsewhere;
  const fs::path data = top.path() / std::string(100, 'd') / std::string(60, 'e') / "data";
  MakeDataFolder(data, "quavel.016", Put::kFolder, elsewhere.path());
  ToolRun run =
      RunTool({BuiltTool("quavel-record").string(), "--data", data.string(), "--seconds", "5"});
  EXPECT_EQ(run.exit_code, 1);
  const std::vector<std::string> lines = ProgramLines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  const std::string& line = lines[0];
  EXPECT_EQ(line.size(), 157u) << line;
  EXPECT_EQ(line.rfind("quavel.016: is a folder, not a file (in ...", 0), 0u) << line;
  EXPECT_EQ(line.substr(line.size() - 11), "eeeee/data)") << line;
}

}  // namespace
}  // namespace quavel::testing
