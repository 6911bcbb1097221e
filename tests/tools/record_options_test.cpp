// quavel-record's options by what they change in its outputs: the card model each --card
// gives (the formats the program can then play), what each --trace-filter group keeps,
// --png alone writing frames, and --video handing the encoder the display's own frame rate
// with every frame (a stand-in encoder on PATH takes ffmpeg's place and logs what it got).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "tools/run_tool.h"

namespace quavel::testing {
namespace {

namespace fs = std::filesystem;

std::string DataDir() {
  return QUAVEL_BINARY_DIR "/data";
}

ToolRun Record(const std::vector<std::string>& args, const ToolOptions& options = {}) {
  std::vector<std::string> argv = {BuiltTool("quavel-record").string(), "--data", DataDir()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv, options);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

struct WavFormat {
  int channels = 0, rate = 0, bits = 0;
  bool operator==(const WavFormat&) const = default;
};
std::ostream& operator<<(std::ostream& o, const WavFormat& f) {
  return o << f.channels << " channel(s), " << f.rate << " Hz, " << f.bits << " bits";
}

WavFormat ReadWavFormat(const fs::path& p) {
  std::string b = Slurp(p);
  auto u16 = [&](size_t at) {
    return static_cast<int>(static_cast<uint8_t>(b.at(at)) | static_cast<uint8_t>(b.at(at + 1))
                                                                 << 8);
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  return {u16(22), u32(24), u16(34)};
}

// The setup screen's cursor starts on device 0; each Down moves it one device on.
std::string ChooseDevice(int device) {
  std::string keys;
  for (int i = 0; i < device; ++i) keys += std::to_string(0.5 + 0.05 * i) + "s Down;";
  return keys + "1s Enter";
}

TEST(RecordOptions, EachCardIsTheModelItNames) {
  // Device 1 is the Pro's stereo mode: an 8-bit card has no stereo and plays it as mono at
  // the doubled frame rate it is given; the Pro and the 16-bit card play two channels.
  // Device 0, the Pro's mono mode, is mono on every card.
  struct Case {
    const char* card;
    int device;
    WavFormat want;
  } cases[] = {
      {"sb", 1, {1, 20000, 8}}, {"sbpro", 1, {2, 10000, 8}}, {"sb16", 1, {2, 10000, 8}},
      {"sb", 0, {1, 10000, 8}}, {"sbpro", 0, {1, 10000, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.card) + " device " + std::to_string(c.device));
    TempDir dir;
    ToolRun r = Record({"--card", c.card, "--key", ChooseDevice(c.device), "--seconds", "4",
                        "--wav", (dir.path() / "s.wav").string()});
    ASSERT_TRUE(fs::exists(dir.path() / "s.wav")) << r.err;
    EXPECT_EQ(ReadWavFormat(dir.path() / "s.wav"), c.want);
  }
}

TEST(RecordOptions, EachTraceFilterKeepsItsGroupAndNothingElse) {
  // Three seconds: the setup screen, then the intro's playback with its timer interrupts.
  struct Case {
    const char* filter;
    bool (*keeps)(const std::string& what, const std::string& number);
  } cases[] = {
      {"irq", [](const std::string& w, const std::string&) { return w == "irq"; }},
      {"dos", [](const std::string& w, const std::string& n) { return w == "int" && n == "21"; }},
      {"bios", [](const std::string& w,
                  const std::string& n) { return w == "int" && n != "21" && n != "2f"; }},
      {"3c8", [](const std::string& w, const std::string& n) { return w == "out" && n == "3c8"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    ToolRun r = Record({"--key", "1s Enter", "--seconds", "3", "--trace-filter", c.filter});
    int kept = 0;
    for (const std::string& line : Lines(r.out + r.err)) {
      if (line.rfind("quavel-record:", 0) == 0) continue;
      // time, retrace, what (in, out, irq, int, xms) and the port, line or vector in hex
      std::istringstream in(line);
      std::string time, retrace, what, number;
      in >> time >> retrace >> what >> number;
      EXPECT_TRUE(c.keeps(what, number)) << line;
      ++kept;
    }
    EXPECT_GT(kept, 0) << "the filter alone turns the trace on";
  }
}

TEST(RecordOptions, PngAloneWritesAFrameEverySecond) {
  TempDir dir;
  ToolRun r = Record({"--key", "1s Enter", "--seconds", "3", "--png", dir.path().string()});
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  // Retraces 70, 140 and 210 fall inside three seconds (70.09 a second).
  ASSERT_EQ(names.size(), 3u) << r.err;
  for (const auto& n : names) EXPECT_EQ(fs::path(n).extension(), ".png") << n;
}

TEST(RecordOptions, VideoGetsTheDisplaysFrameRateAndEveryFrame) {
  TempDir dir;
  fs::path bin = dir.path() / "bin", log = dir.path() / "ffmpeg.log";
  fs::create_directories(bin);
  // The stand-in: logs its arguments and the bytes it was given, and writes its output file.
  {
    std::ofstream f(bin / "ffmpeg");
    f << "#!/bin/sh\n"
         "echo \"args $*\" >> '"
      << log.string()
      << "'\n"
         "for a; do out=$a; done\n"
         "case \" $* \" in *' -i - '*) echo \"bytes $(wc -c | tr -d ' ')\" >> '"
      << log.string()
      << "' ;; esac\n"
         ": > \"$out\"\n";
  }
  fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
  ToolOptions o;
  o.env["PATH"] = bin.string() + ":" + std::getenv("PATH");
  ToolRun r =
      Record({"--key", "1s Enter", "--seconds", "2", "--video", (dir.path() / "show.mp4").string(),
              "--frame-trace", (dir.path() / "trace.txt").string()},
             o);
  std::vector<std::string> log_lines = Lines(Slurp(log));
  ASSERT_EQ(log_lines.size(), 3u) << r.err << Slurp(log);
  // The 400-line modes' timing: 25.175 MHz, 800 dots by 449 lines.
  EXPECT_NE(log_lines[0].find(" -r 70.086303 "), std::string::npos) << log_lines[0];
  EXPECT_NE(log_lines[0].find(" -s 640x480 "), std::string::npos) << log_lines[0];
  size_t frames = Lines(Slurp(dir.path() / "trace.txt")).size();
  EXPECT_EQ(log_lines[1], "bytes " + std::to_string(frames * 640 * 480 * 3));
  // The second call puts the sound beside the picture.
  EXPECT_NE(log_lines[2].find(".wav"), std::string::npos) << log_lines[2];
  EXPECT_TRUE(fs::exists(dir.path() / "show.mp4"));
}

}  // namespace
}  // namespace quavel::testing
