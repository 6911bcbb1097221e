// quavel-play's own reading of a module: any path the user names, and one line saying why
// when it refuses the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/play_module.h"
#include "host/song_length.h"
#include "host_core/module_file.h"
#include "support/machine_fixture.h"
#include "support/mod_writer.h"

namespace quavel::host {
namespace {

using quavel::testing::ModSample;
using quavel::testing::ModWriter;

// With a four-letter tag the file is 1084 bytes of header, two patterns of 1024 and 200 bytes of
// sample: 3332 in all. The cuts in the tests below rely on these sizes.
std::vector<uint8_t> Song(const std::string& tag = "M.K.", bool fifteen = false) {
  ModWriter w(tag, fifteen);
  w.Sample(1, ModSample{100, 0, 64, 0, 0, {}, 0x20});
  w.Orders({0, 1});
  w.Cell(0, 0, 1, {428, 1, 0, 0});
  return w.Bytes();
}

TEST(WhyNotPlayable, SaysWhyInAFewWords) {
  const std::vector<uint8_t> good = Song(), old = Song("", true);
  auto with_tag = [&](const char* tag) {
    auto b = good;
    // The tag is the four bytes at 1080, copied without the literal's closing zero. Working on a
    // copy of good keeps the cases apart.
    std::copy(tag, tag + 4, b.begin() + 1080);
    return b;
  };
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  // Long enough to get past the size check, so that the missing tag is what refuses it.
  std::vector<uint8_t> garbage(5000, 0xC3);
  // "M!K!" marks a module of more than 64 patterns only when its order list names one.
  auto many = with_tag("M!K!");
  // The order list starts at byte 952. Entry 5 lies beyond the two positions given to Orders but
  // still counts, and pattern 70 is above 63, the last of 64. The file holds only two patterns, so
  // this also shows that the layout is judged before the length.
  many[952 + 5] = 70;
  // The cuts follow from the layout. Losing 50 bytes leaves 150 of the sample's 200, and the
  // module still plays. Cutting at 1084 + 2048 = 3132 leaves none of them, which is refused. 2500
  // falls inside the second pattern, which runs from 2108 to 3132.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* why;  // the start of the reason; "" when it plays
  } cases[] = {
      {"a 31-sample module", good, ""},
      {"a 15-sample module", old, ""},
      {"its last sample cut short", cut(good, good.size() - 50), ""},
      {"empty", {}, "too short for a module (0 bytes"},
      {"a few bytes", cut(good, 100), "too short for a module (100 bytes"},
      {"six voices", with_tag("6CHN"), "not a layout the player plays: a 6-voice module"},
      {"twelve voices", with_tag("12CH"), "not a layout the player plays: a 12-voice module"},
      {"eight voices", with_tag("FLT8"), "not a layout the player plays: a 8-voice module"},
      {"four voices, \"M!K!\", fewer than 64 patterns", with_tag("M!K!"), ""},
      {"four voices, \"FLT4\"", with_tag("FLT4"), ""},
      {"four voices, \"4CHN\"", with_tag("4CHN"), ""},
      {"more patterns", many, "not a layout the player plays: a module of more than 64 patterns"},
      {"no module at all", garbage, "not a layout the player plays: no 4-voice tag"},
      {"patterns past the end", cut(good, 2500), "too short: its 2 patterns end at byte 3132"},
      {"a sample wholly past the end", cut(good, 1084 + 2048), "sample 1's data (200 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why = WhyNotPlayable(c.bytes);
    // An empty reason needs an exact comparison: as a prefix it would match every string, and a
    // wrong refusal would pass.
    if (*c.why == 0)
      EXPECT_EQ(why, "");
    else
      EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
}

TEST(PlayModule, OpensAnyPathTheUserNames) {
  // Links, long names, names DOS could not hold: the player opens the file the user names.
  quavel::testing::TempDir dir;
  const auto song = Song();
  dir.Write("real.mod", song);
  std::filesystem::create_directory(dir.path() / "deeper folder");
  const std::string long_name = "a module with a long name: and \\ back-slashes.mod";
  dir.Write("deeper folder/" + long_name, song);
  quavel::testing::TempDir elsewhere;
  // A relative link target would be resolved from the link's own folder, so this relies on
  // dir.path() being absolute.
  std::filesystem::create_symlink(dir.path() / "real.mod", elsewhere.path() / "link.mod");
  // The last path climbs out of one temporary folder and into the other, which works because both
  // have the same parent.
  for (const auto& path : {dir.path() / "deeper folder" / long_name, elsewhere.path() / "link.mod",
                           elsewhere.path() / ".." / dir.path().filename() / "real.mod"}) {
    SCOPED_TRACE(path.string());
    PlayOptions o;
    o.file = path;
    o.device = 2;
    o.seconds = 0.5;
    PlayResult r = PlayModule(o);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_GT(r.frames_delivered, 0u);
    // The length measure has to open the same paths as the player, so each one goes through both.
    SongLength len = MeasureSongLength(path, {});
    EXPECT_TRUE(len.loaded) << len.error;
  }
}

TEST(PlayModule, PlaysEveryFourVoiceTag) {
  // The program's loader reads the 31-sample layout under each of its tags: the same song
  // gives the same frames under every one.
  std::vector<uint8_t> first;
  for (const char* tag : {"M.K.", "M!K!", "FLT4", "4CHN"}) {
    SCOPED_TRACE(tag);
    // A new folder for each tag, so frames left by an earlier pass cannot be read by mistake.
    quavel::testing::TempDir dir;
    dir.Write("song.mod", Song(tag));
    PlayOptions o;
    o.file = dir.path() / "song.mod";
    o.device = 2;
    o.seconds = 0.5;
    o.frames = (dir.path() / "frames.raw").string();
    PlayResult r = PlayModule(o);
    ASSERT_TRUE(r.ok) << r.error;
    std::ifstream in(dir.path() / "frames.raw", std::ios::binary);
    std::vector<uint8_t> frames{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(frames.empty());
    // Silence would be one byte value repeated throughout. Without this check, four silent renders
    // would compare equal and the test would pass.
    EXPECT_NE(std::count(frames.begin(), frames.end(), frames[0]), std::ssize(frames))
        << "the note plays";
    // The first tag's frames become the reference for the other three. They were checked to be
    // non-empty above, so an empty vector can only mean the first pass.
    if (first.empty()) first = frames;
    EXPECT_EQ(frames, first);
  }
}

TEST(PlayModule, RefusesInOneLineNamingThePath) {
  quavel::testing::TempDir dir;
  auto six = Song();
  // Only the tag changes, so the voice count is the one reason left to refuse the file.
  std::copy_n("6CHN", 4, six.begin() + 1080);
  dir.Write("six.mod", six);
  ASSERT_EQ(mkfifo((dir.path() / "fifo.mod").c_str(), 0600), 0);
  // The refusal must depend on what the link leads to, while the message names the link, as the
  // user did.
  std::filesystem::create_symlink(dir.path() / "fifo.mod", dir.path() / "link.mod");
  // Larger than any module can be: a sparse file, no disk used.
  { std::ofstream(dir.path() / "huge.mod"); }
  // One byte over the limit, the smallest size that is refused; the expected message gives both
  // numbers.
  std::filesystem::resize_file(dir.path() / "huge.mod", kMaxModuleBytes + 1);
  // Each error is the expected start of the message, beginning with the path as it was given, so
  // more detail may follow it.
  struct Case {
    std::filesystem::path path;
    std::string error;
  } cases[] = {
      {dir.path() / "six.mod",
       (dir.path() / "six.mod").string() + ": not a layout the player plays: a 6-voice module"},
      {dir.path() / "none.mod",
       (dir.path() / "none.mod").string() + ": cannot be read (No such file or directory)"},
      {dir.path(), dir.path().string() + ": a folder, not a module file"},
      // A FIFO with no writer would block the read for ever; /dev/zero never ends.
      {dir.path() / "fifo.mod", (dir.path() / "fifo.mod").string() + ": a FIFO, not a module file"},
      {dir.path() / "link.mod", (dir.path() / "link.mod").string() + ": a FIFO, not a module file"},
      {"/dev/zero", "/dev/zero: a character device, not a module file"},
      {dir.path() / "huge.mod", (dir.path() / "huge.mod").string() +
                                    ": too large for a module file (4195327 bytes; at most "
                                    "4195326)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    PlayOptions o;
    o.file = c.path;
    // The kind of file has to be found out before any read: if the FIFO were opened for reading
    // here, the test would hang instead of failing.
    PlayResult r = PlayModule(o);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    // Measuring the length must refuse the same files with the same words, so both callers report
    // a bad path alike.
    EXPECT_EQ(MeasureSongLength(c.path, {}).error.rfind(c.error, 0), 0u);
  }
}

}  // namespace
}  // namespace quavel::host
