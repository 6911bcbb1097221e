// `cmake --install` into a temporary prefix, and the installed programs run from there as a
// user would run them: no --data, the data found beside the executables, and a folder given
// with --data or QUAVEL_DATA still taking precedence.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/machine_fixture.h"
#include "tools/run_tool.h"

namespace quavel::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kBuiltData = fs::path(QUAVEL_BINARY_DIR) / "data";

std::string DataName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "quavel.%03d", n);
  return name;
}

// Installs the build tree into `prefix`; false (with the tool's words) when it fails.
::testing::AssertionResult Install(const fs::path& prefix) {
  auto run =
      RunTool({QUAVEL_CMAKE_COMMAND, "--install", QUAVEL_BINARY_DIR, "--prefix", prefix.string()});
  if (run.exit_code == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cmake --install: " << run.out << run.err;
}

TEST(Install, PutsProgramsDataDocsAndManPagesUnderThePrefix) {
  TempDir prefix;
  ASSERT_TRUE(Install(prefix.path()));
  const fs::path& p = prefix.path();
  for (const char* program : {"quavel", "quavel-record", "quavel-play", "quavel-assets"}) {
    SCOPED_TRACE(program);
    auto perms = fs::status(p / "bin" / program).permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    // A man page made from the program's own --help, gzipped as man reads it.
    std::string page = Slurp(p / "share/man/man1" / (std::string(program) + ".1.gz"));
    ASSERT_GT(page.size(), 2u);
    EXPECT_EQ(page.substr(0, 2), "\x1f\x8b");
    // No path into the build tree's data: an installed program reads only what was
    // installed with it, or the folder it is given.
    EXPECT_EQ(Slurp(p / "bin" / program).find(kBuiltData.string()), std::string::npos);
  }
  for (int n = 1; n <= 30; ++n) {
    SCOPED_TRACE(DataName(n));
    std::string installed = Slurp(p / "share/quavel" / DataName(n));
    EXPECT_FALSE(installed.empty());
    EXPECT_EQ(installed, Slurp(kBuiltData / DataName(n))) << "the built file, byte for byte";
  }
  EXPECT_FALSE(fs::exists(p / "share/quavel" / DataName(31)));
  EXPECT_EQ(Slurp(p / "share/doc/quavel/copyright"),
            Slurp(fs::path(QUAVEL_SOURCE_DIR) / "LICENSE"));
  EXPECT_TRUE(fs::exists(p / "share/doc/quavel/licenses.md"));
  EXPECT_TRUE(fs::exists(p / "share/doc/quavel/README.md"));
  EXPECT_FALSE(fs::exists(p / "share/doc/quavel/LICENSE")) << "once, as copyright";
  // Debian's changelog of a native package, gzipped.
  EXPECT_EQ(Slurp(p / "share/doc/quavel/changelog.gz").substr(0, 2), "\x1f\x8b");
  for (const auto& e : fs::recursive_directory_iterator(p))
    EXPECT_FALSE(e.is_directory() && fs::is_empty(e.path())) << "an empty folder " << e.path();
}

TEST(Install, InstalledRecorderFindsTheInstalledDataAndAGivenFolderWins) {
  TempDir prefix, work;
  ASSERT_TRUE(Install(prefix.path()));
  const fs::path recorder = prefix.path() / "bin/quavel-record";
  // Enter on the setup screen, then the intro loads its picture, quavel.017, at about 1.9 s.
  const std::vector<std::string> show = {
      recorder.string(), "--key", "1s Enter", "--seconds", "4", "--frame-trace", "frames.txt"};
  ToolOptions plain;
  plain.cwd = work.path();
  plain.env["QUAVEL_DATA"] = "";  // not set
  {
    SCOPED_TRACE("from the installed tree, in a folder of its own, without --data");
    auto run = RunTool(show, plain);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("stopped after 4.0 s of virtual time"), std::string::npos) << run.err;
    std::string trace = Slurp(work.path() / "frames.txt");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 280) << "70 retraces a second";
  }
  // Without the installed picture the installed data shows that it is the one read (the
  // build tree still has it), and a folder given either way is read instead.
  fs::remove(prefix.path() / "share/quavel/quavel.017");
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    std::string env;
    int exit_code;
  } cases[] = {
      {"the installed data, one file missing", {}, "", 1},
      {"--data", {"--data", kBuiltData.string()}, "", 0},
      {"QUAVEL_DATA", {}, kBuiltData.string(), 0},
      {"--data over QUAVEL_DATA", {"--data", kBuiltData.string()}, "/nonexistent", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto args = show;
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ToolOptions o = plain;
    o.env["QUAVEL_DATA"] = c.env;
    auto run = RunTool(args, o);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    bool missing = run.err.find("quavel.017: file not found") != std::string::npos;
    EXPECT_EQ(missing, c.exit_code == 1) << run.err;
  }
}

TEST(Install, InstalledAssetToolBuildsTheDataFromTheInstalledSongs) {
  TempDir prefix, out;
  ASSERT_TRUE(Install(prefix.path()));
  auto run = RunTool({(prefix.path() / "bin/quavel-assets").string(), out.path().string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  for (int n = 1; n <= 30; ++n)
    EXPECT_EQ(Slurp(out.path() / DataName(n)), Slurp(kBuiltData / DataName(n))) << DataName(n);
  run = RunTool({(prefix.path() / "bin/quavel-assets").string(), "--check",
                 (prefix.path() / "share/quavel").string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
}

TEST(Install, DebianPackageHoldsTheTreeAndNamesWhatItLoadsAtRunTime) {
  TempDir out;
  const fs::path cpack = fs::path(QUAVEL_CMAKE_COMMAND).parent_path() / "cpack";
  auto run = RunTool({cpack.string(), "--config", QUAVEL_BINARY_DIR "/CPackConfig.cmake", "-G",
                      "DEB", "-B", out.path().string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  fs::path deb;
  for (const auto& e : fs::directory_iterator(out.path()))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << run.out;
  EXPECT_EQ(deb.filename().string().rfind("quavel_", 0), 0u) << deb;

  auto control = RunTool({"dpkg-deb", "--field", deb.string(), "Package", "Depends"});
  ASSERT_EQ(control.exit_code, 0) << control.err;
  EXPECT_NE(control.out.find("Package: quavel"), std::string::npos) << control.out;
  // Opened with dlopen or read as data, so no library scan finds them; and what the
  // programs link, found by dpkg-shlibdeps.
  for (const char* dep : {"libsdl2-2.0-0", "libsamplerate0", "unifont", "fonts-dejavu-core",
                          "libc6", "libpng16-16", "libsndfile1"})
    EXPECT_NE(control.out.find(dep), std::string::npos) << dep << " in " << control.out;

  auto files = RunTool({"dpkg-deb", "--contents", deb.string()});
  ASSERT_EQ(files.exit_code, 0) << files.err;
  for (const char* path :
       {"./usr/bin/quavel", "./usr/bin/quavel-record", "./usr/bin/quavel-play",
        "./usr/bin/quavel-assets", "./usr/share/quavel/quavel.001", "./usr/share/quavel/quavel.030",
        "./usr/share/doc/quavel/copyright", "./usr/share/man/man1/quavel-record.1.gz"})
    EXPECT_NE(files.out.find(std::string(path) + "\n"), std::string::npos) << path;

  // Debian's own checks: no error and no warning (the informational notes, such as the
  // compiler's .comment section, are not held against it).
  auto lint = RunTool({"lintian", "--fail-on", "error,warning", deb.string()});
  EXPECT_EQ(lint.exit_code, 0) << lint.out << lint.err;
  const std::string lines = "\n" + lint.out;
  EXPECT_EQ(lines.find("\nE: "), std::string::npos) << lint.out;
  EXPECT_EQ(lines.find("\nW: "), std::string::npos) << lint.out;
}

}  // namespace
}  // namespace quavel::testing
