// The tools as a user meets them from a shell: the exit codes (2 for a command line they do
// not take, 1 for a failure), --version everywhere, values out of range refused before
// anything runs, every output checked to the close (a full disk is a message and exit 1),
// inputs that are not what they should be refused with the reason, and outputs that would
// write over an input refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/machine_fixture.h"
#include "support/mod_writer.h"
#include "tools/run_tool.h"

namespace quavel::testing {
namespace {

namespace fs = std::filesystem;

// The data files made by the build. Tests that only read them pass this folder directly; the
// overwrite test works on copies.
const fs::path kData = fs::path(QUAVEL_BINARY_DIR) / "data";

// Reads in binary mode so the bytes come back unchanged. A file that cannot be opened gives an
// empty string, not an error.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The smallest song the tests need: one sample of 100 words (200 bytes, all 0x20) without a loop,
// started once by voice 1 at period 428. The orders 0 and 1 make the writer produce two patterns,
// the second one empty.
std::vector<uint8_t> Song() {
  ModWriter w;
  w.Sample(1, ModSample{100, 0, 64, 0, 0, {}, 0x20});
  w.Orders({0, 1});
  w.Cell(0, 0, 1, {428, 1, 0, 0});
  return w.Bytes();
}

std::string Tool(const char* name) {
  return BuiltTool(name).string();
}

TEST(Conventions, VersionAndUsageErrorsInEveryProgram) {
  for (const char* name :
       {"quavel", "quavel-play", "quavel-record", "quavel-soak", "quavel-assets"}) {
    SCOPED_TRACE(name);
    auto version = RunTool({Tool(name), "--version"});
    EXPECT_EQ(version.exit_code, 0) << version.err;
    // Searching backwards from position 0 can match only at the start, so the output must begin
    // with the program's name and a space.
    EXPECT_EQ(version.out.rfind(std::string(name) + " ", 0), 0u) << version.out;
    // No song.mod is created here. Exit code 2 therefore also shows that the options are checked
    // before the file is opened, as a missing input would be a failure.
    auto wrong = RunTool({Tool(name), "song.mod", "--no-such-option"});
    EXPECT_EQ(wrong.exit_code, 2) << wrong.err;
    EXPECT_NE(wrong.err.find("--no-such-option"), std::string::npos) << wrong.err;
  }
}

TEST(Conventions, ValuesOutOfRangeAreUsageErrors) {
  TempDir dir;
  // A song that plays, so that only the option under test can be the cause of a refusal.
  dir.Write("song.mod", Song());
  const std::string play = Tool("quavel-play"), record = Tool("quavel-record");
  const std::string song = (dir.path() / "song.mod").string(),
                    wav = (dir.path() / "o.wav").string();
  struct Case {
    // NaN needs a case of its own, since it compares false with both ends of a range. The last two
    // cases hold no bad value: they give a PNG option without the --png it depends on.
    std::vector<std::string> argv;
    const char* message;  // in what it prints
  } cases[] = {
      {{play, song, "--seconds", "1e7"}, "--seconds"},
      {{play, song, "--seconds", "-1"}, "--seconds"},
      {{play, song, "--seconds", "nan"}, "--seconds"},
      {{play, song, "--seconds", "inf"}, "--seconds"},
      {{play, song, "--seconds", "0"}, "--seconds"},
      {{record, "--seconds", "1e7"}, "--seconds"},
      {{record, "--seconds", "nan"}, "--seconds"},
      {{Tool("quavel"), "--seconds", "1e300"}, "--seconds"},
      {{play, song, "--wav", wav, "--wav-rate", "1"}, "--wav-rate"},
      {{play, song, "--wav", wav, "--wav-rate", "2147483647"}, "--wav-rate"},
      {{record, "--wav", wav, "--wav-rate", "1"}, "--wav-rate"},
      {{play, song, "--loop", "0"}, "--loop"},
      {{play, song, "--loop", "forever"}, "--loop"},
      {{record, "--png-at", "5"}, "--png"},
      {{record, "--png-every", "5"}, "--png"},
  };
  for (const auto& c : cases) {
    std::string line;
    // Only the last part of each path goes into the trace, which keeps temporary folder names out
    // of it; plain options come through unchanged.
    for (const auto& a : c.argv) line += fs::path(a).filename().string() + " ";
    SCOPED_TRACE(line);
    auto run = RunTool(c.argv);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Refused before the output is opened: not even an empty WAV may be left behind.
    EXPECT_FALSE(fs::exists(wav));
  }
}

TEST(Conventions, EveryOutputFailsLoudlyOnAFullDisk) {
  TempDir dir;
  dir.Write("song.mod", Song());
  const std::string play = Tool("quavel-play"), record = Tool("quavel-record");
  const std::string song = (dir.path() / "song.mod").string();
  // A PNG is written into a folder: one of its frames' names leads to the full device.
  fs::create_directory(dir.path() / "png");
  // /dev/full opens normally and fails each write with "no space left", so the error may show only
  // when buffered data is flushed. The frame number matches --png-at 35 below, which falls inside
  // the one-second run.
  fs::create_symlink("/dev/full", dir.path() / "png/frame-000035.png");
  const std::vector<std::string> show = {record, "--data", kData.string(), "--seconds", "1"};
  // Takes the argument list by value, so each case extends its own copy and the shared one stays
  // as it was.
  auto with = [](std::vector<std::string> a, std::initializer_list<std::string> more) {
    a.insert(a.end(), more);
    return a;
  };
  // The video goes through ffmpeg: a stand-in on PATH writes as ffmpeg does, the frames from
  // its standard input to the picture file, then the muxed result to the name it is given,
  // which leads to the full device.
  const fs::path bin = dir.path() / "bin";
  fs::create_directory(bin);
  {
    // The inner scope closes the script before it is run: its text is then on disk, and Linux does
    // not execute a file that is still open for writing.
    std::ofstream f(bin / "ffmpeg");
    // The script takes its last argument as the output. With "-i -" it copies standard input
    // there; otherwise it skips to the first -i and copies the file named after it.
    f << "#!/bin/sh\n"
         "for a; do out=$a; done\n"
         "case \" $* \" in *' -i - '*) exec cat > \"$out\" ;; esac\n"
         "while [ \"$1\" != -i ]; do shift; done\n"
         "exec cat -- \"$2\" > \"$out\"\n";
  }
  // Without the execute bit the search along PATH would pass the script over.
  fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
  fs::create_symlink("/dev/full", dir.path() / "show.mp4");
  ToolOptions encoder;
  encoder.env["PATH"] = bin.string() + ":" + std::getenv("PATH");
  struct Case {
    std::vector<std::string> argv;
    std::string names;  // the file the message names
    ToolOptions options = {};
  } cases[] = {
      {{play, song, "--seconds", "2", "--wav", "/dev/full"}, "/dev/full"},
      {{play, song, "--seconds", "2", "--frames", "/dev/full"}, "/dev/full"},  // a card's DMA
      {{play, song, "--seconds", "2", "--device", "2", "--frames", "/dev/full"}, "/dev/full"},
      {with(show, {"--wav", "/dev/full"}), "/dev/full"},
      {with(show, {"--wav", "/dev/full", "--wav-rate", "44100"}), "/dev/full"},
      {with(show, {"--frame-trace", "/dev/full"}), "/dev/full"},
      {with(show, {"--png", (dir.path() / "png").string(), "--png-at", "35"}), "frame-000035.png"},
      {with(show, {"--video", (dir.path() / "show.mp4").string()}), "show.mp4: ffmpeg", encoder},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.argv) line += fs::path(a).filename().string() + " ";
    SCOPED_TRACE(line);
    auto run = RunTool(c.argv, c.options);
    // Code 1 and not 2: the command line is valid and the run fails while writing.
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
  }
}

TEST(Conventions, InputsThatAreNotFilesOfTheirKindAreRefused) {
  TempDir dir;
  // Nothing ever writes to this FIFO, so a tool that simply opened it for reading would wait
  // forever. It has to look at the kind of file first; /dev/zero, which never ends, needs the
  // same.
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  { std::ofstream(dir.path() / "huge.txt"); }
  // Makes the file 1048577 bytes long, one more than 1 MiB, without writing that much data.
  fs::resize_file(dir.path() / "huge.txt", (1 << 20) + 1);
  const std::string play = Tool("quavel-play"), record = Tool("quavel-record");
  const std::string fifo = (dir.path() / "fifo").string(),
                    huge = (dir.path() / "huge.txt").string();
  struct Case {
    std::vector<std::string> argv;
    std::string message;
  } cases[] = {
      {{play, "/dev/zero"}, "/dev/zero: a character device, not a module file"},
      {{play, fifo}, fifo + ": a FIFO, not a module file"},
      {{play, dir.path().string()}, dir.path().string() + ": a folder, not a module file"},
      {{record, "--keys", "/dev/zero"}, "/dev/zero: a character device, not a key script"},
      {{record, "--keys", fifo}, fifo + ": a FIFO, not a key script"},
      {{record, "--keys", dir.path().string()},
       dir.path().string() + ": a folder, not a key script"},
      {{record, "--keys", huge}, huge + ": too large for a key script (1048577 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto run = RunTool(c.argv);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(Conventions, OutputsNeverOverwriteInputs) {
  TempDir dir, data;
  dir.Write("song.mod", Song());
  // A second name for the same file, which comparing paths would miss; the tool has to see that
  // both names lead to one file.
  fs::create_hard_link(dir.path() / "song.mod", dir.path() / "same.mod");
  dir.Write("keys.txt", std::string("1s Enter\n"));
  // The data files are copied, so a tool that did overwrite one would not damage the build tree
  // that other tests read.
  for (const auto& e : fs::directory_iterator(kData))
    if (e.path().filename().string().rfind("quavel.0", 0) == 0)
      fs::copy_file(e.path(), data.path() / e.path().filename());
  // The output's name looks harmless, but opening it for writing would follow the link into the
  // data folder.
  fs::create_symlink(data.path() / "quavel.014", dir.path() / "music.wav");
  const std::string play = Tool("quavel-play"), record = Tool("quavel-record");
  const std::string song = (dir.path() / "song.mod").string();
  const std::vector<std::string> show = {record, "--data", data.path().string(), "--seconds", "1"};
  auto with = [](std::vector<std::string> a, std::initializer_list<std::string> more) {
    a.insert(a.end(), more);
    return a;
  };
  // Read before any tool runs, for the comparison at the end.
  const std::string before_song = Slurp(song), before_data = Slurp(data.path() / "quavel.014");
  struct Case {
    std::vector<std::string> argv;
    std::string message;
  } cases[] = {
      {{play, song, "--wav", song}, "is the module being played"},
      {{play, song, "--frames", (dir.path() / "same.mod").string()}, "is the module being played"},
      {with(show, {"--wav", (data.path() / "quavel.014").string()}), "of the data folder"},
      {with(show, {"--frame-trace", (data.path() / "quavel.031").string()}), "of the data folder"},
      {with(show, {"--wav", (dir.path() / "music.wav").string()}), "of the data folder"},
      {with(show, {"--keys", (dir.path() / "keys.txt").string(), "--frame-trace",
                   (dir.path() / "keys.txt").string()}),
       "is the key script"},
  };
  for (const auto& c : cases) {
    // The output path is the last argument in every case, so it tells the cases apart.
    SCOPED_TRACE(c.argv.back());
    auto run = RunTool(c.argv);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // The exit code alone would not show this: a tool could empty the file on opening it and fail
  // afterwards. Equal contents mean that the refusal came first.
  EXPECT_EQ(Slurp(song), before_song);
  EXPECT_EQ(Slurp(data.path() / "quavel.014"), before_data);
  EXPECT_EQ(Slurp(dir.path() / "keys.txt"), "1s Enter\n");
}

TEST(Conventions, ARecordingThatRanItsTimeSucceedsWithSoundOrSilence) {
  TempDir dir;
  const std::string wav = (dir.path() / "show.wav").string();
  struct Case {
    const char* card;
  } cases[] = {{"sb16"}, {"none"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    // Removed so that the recording of the previous card cannot satisfy the checks for this one.
    fs::remove(wav);
    auto run = RunTool({Tool("quavel-record"), "--data", kData.string(), "--seconds", "3", "--card",
                        c.card, "--wav", wav});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("stopped after 3.0 s of virtual time"), std::string::npos) << run.err;
    // A WAV as long as the run, sound or silence; 44 bytes of header and maybe a few more.
    ASSERT_TRUE(fs::exists(wav));
    std::string bytes = Slurp(wav);
    ASSERT_GT(bytes.size(), 44u);
    // WAV numbers are little-endian, with the sample rate at byte 24 and the bytes per second at
    // 28. 44100 is 0xAC44, stored as 44 AC. The casts to uint8_t keep a byte such as AC from
    // turning negative where char is signed.
    const uint32_t rate = static_cast<uint8_t>(bytes[24]) | static_cast<uint8_t>(bytes[25]) << 8 |
                          static_cast<uint8_t>(bytes[26]) << 16;
    const uint32_t per_second = static_cast<uint8_t>(bytes[28]) |
                                static_cast<uint8_t>(bytes[29]) << 8 |
                                static_cast<uint8_t>(bytes[30]) << 16;
    ASSERT_GT(rate, 0u);
    // The 44 header bytes are taken off first: at 176400 bytes a second, 529200 bytes of sound are
    // 3 seconds.
    const double seconds = static_cast<double>(bytes.size() - 44) / per_second;
    // Without a card the silence must fill the whole run to within 0.05 s. With one, only the
    // upper limit below applies.
    if (std::string(c.card) == "none") {
      EXPECT_NEAR(seconds, 3.0, 0.05);
    }
    EXPECT_LE(seconds, 3.05);
  }
}

}  // namespace
}  // namespace quavel::testing
