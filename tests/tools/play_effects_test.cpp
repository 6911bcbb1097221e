// quavel-play's options by what they do to the output: muted voices gone from the frames,
// --start beginning at the named position's first row, --separation 0 giving both sides the
// same, several files giving a WAV each (a refused one skipped and named), --wav - through a
// pipe giving the samples of a file, and the options it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/record.h"
#include "support/machine_fixture.h"
#include "support/mod_writer.h"
#include "tools/run_tool.h"

namespace quavel::testing {
namespace {

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Four voices of four different looping waves and three positions of different notes, so
// that every voice and every position leaves its own trace in the frames.
ModWriter FourVoices(const std::vector<uint8_t>& orders = {0, 1, 2}) {
  ModWriter w;
  for (int v = 1; v <= 4; ++v) {
    ModSample s;
    s.length_words = 100;
    s.loop_length = 100;
    for (int i = 0; i < 200; ++i)
      s.data.push_back(static_cast<uint8_t>((i * (v * 7 + 3)) ^ (v * 40)));
    w.Sample(v, s);
  }
  const uint16_t notes[] = {856, 640, 508, 428, 381, 320, 254, 214};
  for (int p = 0; p < 3; ++p)
    for (int r = 0; r < 64; r += 16)
      for (int v = 1; v <= 4; ++v)
        w.Cell(p, r, v, {notes[(p * 3 + r / 16 + v) % 8], static_cast<uint8_t>(v)});
  w.Orders(orders);
  return w;
}

struct Files {
  TempDir dir;
  std::string Put(const std::string& name, const ModWriter& w) const {
    dir.Write(name, w.Bytes());
    return (dir.path() / name).string();
  }
  std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
};

// Plays with the arguments and gives what the output file holds.
std::string Render(const Files& f, std::vector<std::string> args, const std::string& out) {
  args.insert(args.begin(), BuiltTool("quavel-play").string());
  auto run = RunTool(args);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return Slurp(f.Path(out));
}

// The Sound Blaster 16's frames: two 16-bit words, voices 2 + 3 then 1 + 4, each the pair's
// sum less its silence, times 128 (exact, so that sums of voices can be compared).
struct Sides {
  std::vector<int> left, right;
};
Sides Sb16Sides(const std::string& frames) {
  Sides s;
  for (size_t i = 0; i + 4 <= frames.size(); i += 4) {
    auto at = reinterpret_cast<const uint8_t*>(frames.data() + i);
    s.left.push_back(platform::LoadLittle<int16_t>(at));
    s.right.push_back(platform::LoadLittle<int16_t>(at + 2));
  }
  return s;
}

TEST(PlayEffects, MutedVoicesAreGoneAndTheOthersUnchanged) {
  Files f;
  const std::string mod = f.Put("four.mod", FourVoices());
  auto frames = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {mod,        "--device",     "6", "--seconds", "4",
                                     "--frames", f.Path("f.raw")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Sb16Sides(Render(f, args, "f.raw"));
  };
  const Sides all = frames({}), no2 = frames({"--mute", "2"}), no3 = frames({"--mute", "3"}),
              no23 = frames({"--mute", "2,3"}), solo14 = frames({"--solo", "1,4"});
  ASSERT_GT(all.left.size(), 100000u);
  ASSERT_EQ(no2.left.size(), all.left.size());
  size_t differs = 0;
  for (size_t i = 0; i < all.left.size(); ++i) {
    ASSERT_EQ(no2.right[i], all.right[i]) << i;
    ASSERT_EQ(no23.right[i], all.right[i]) << i;
    ASSERT_EQ(no23.left[i], 0) << "voices 2 and 3 gone: silence on their side, " << i;
    // Each of voices 2 and 3 alone, added, is what both give: nothing of voice 2 is left
    // when it is muted, and voice 3 plays as it did.
    ASSERT_EQ(no2.left[i] + no3.left[i], all.left[i]) << i;
    differs += no2.left[i] != all.left[i];
  }
  EXPECT_GT(differs, all.left.size() / 4) << "voice 2 is heard in the fixture";
  EXPECT_EQ(solo14.left, no23.left);
  EXPECT_EQ(solo14.right, no23.right);
}

TEST(PlayEffects, StartBeginsAtThePositionsFirstRow) {
  // From position 1 the song is the one whose order list begins there: the same frames from
  // the first to the last, the first row on the sixth tick in both.
  Files f;
  const std::string whole = f.Put("whole.mod", FourVoices({0, 1, 2}));
  const std::string tail = f.Put("tail.mod", FourVoices({1, 2}));
  const std::string started =
      Render(f, {whole, "--device", "2", "--start", "1", "--frames", f.Path("a.raw")}, "a.raw");
  const std::string wanted =
      Render(f, {tail, "--device", "2", "--frames", f.Path("b.raw")}, "b.raw");
  ASSERT_GT(wanted.size(), 500000u);
  EXPECT_EQ(started.size(), wanted.size());
  EXPECT_TRUE(started == wanted) << "the frames differ";
  const std::string from0 =
      Render(f, {whole, "--device", "2", "--start", "0", "--frames", f.Path("c.raw")}, "c.raw");
  EXPECT_TRUE(from0 == Render(f, {whole, "--device", "2", "--frames", f.Path("d.raw")}, "d.raw"));
  auto past =
      RunTool({BuiltTool("quavel-play").string(), whole, "--start", "3", "--wav", f.Path("e.wav")});
  EXPECT_EQ(past.exit_code, 1);
  EXPECT_NE(past.err.find("no order position 3 (the song has 3 order positions)"),
            std::string::npos)
      << past.err;
}

// The 16-bit frames of a WAV file's data chunk (the header is 44 bytes).
std::vector<int> WavSamples(const std::string& wav) {
  std::vector<int> out;
  for (size_t i = 44; i + 2 <= wav.size(); i += 2)
    out.push_back(platform::LoadLittle<int16_t>(reinterpret_cast<const uint8_t*>(wav.data() + i)));
  return out;
}

TEST(PlayEffects, SeparationZeroGivesBothSidesTheSameAndLeavesTheFrames) {
  Files f;
  const std::string mod = f.Put("four.mod", FourVoices());
  for (const char* device : {"1", "4", "6"}) {  // the card's 8 and 16 bits, the DAC pair
    SCOPED_TRACE(::testing::Message() << "device " << device);
    auto wav = WavSamples(Render(f,
                                 {mod, "--device", device, "--seconds", "2", "--separation", "0",
                                  "--wav", f.Path("s.wav"), "--frames", f.Path("s.raw")},
                                 "s.wav"));
    ASSERT_GT(wav.size(), 40000u);
    size_t sounding = 0;
    for (size_t i = 0; i + 1 < wav.size(); i += 2) {
      ASSERT_EQ(wav[i], wav[i + 1]) << "frame " << i / 2;
      sounding += wav[i] != 0;
    }
    EXPECT_GT(sounding, wav.size() / 4);
    auto wide = WavSamples(Render(f,
                                  {mod, "--device", device, "--seconds", "2", "--separation", "100",
                                   "--gain", "0.5", "--wav", f.Path("w.wav")},
                                  "w.wav"));
    size_t apart = 0;
    for (size_t i = 0; i + 1 < wide.size(); i += 2) apart += wide[i] != wide[i + 1];
    EXPECT_GT(apart, wide.size() / 4) << "the fixture is stereo";
    EXPECT_TRUE(Slurp(f.Path("s.raw")) ==
                Render(f, {mod, "--device", device, "--seconds", "2", "--frames", f.Path("p.raw")},
                       "p.raw"))
        << "the frames stay the device's own";
  }
}

TEST(PlayEffects, SeveralFilesGiveAWavEachAndARefusedOneIsSkipped) {
  Files f;
  const std::string a = f.Put("a.mod", FourVoices({0, 1}));
  const std::string b = f.Put("b.mod", FourVoices({2}));
  const std::string six = f.Put("six.mod", ModWriter("6CHN").Orders({0}));
  std::filesystem::create_directories(f.dir.path() / "out");
  auto run = RunTool({BuiltTool("quavel-play").string(), a, six, b, "--device", "2", "--wav",
                      f.Path("out/%n.wav")});
  EXPECT_EQ(run.exit_code, 1) << "one file was refused";
  EXPECT_NE(run.err.find(six + ": not a layout the player plays"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("1 of 3 files not played"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(f.Path("out/six.wav")));
  for (const std::string& m : {a, b}) {
    const std::string name = std::filesystem::path(m).stem().string();
    const std::string alone =
        Render(f, {m, "--device", "2", "--wav", f.Path(name + "-alone.wav")}, name + "-alone.wav");
    ASSERT_GT(alone.size(), 10000u);
    EXPECT_TRUE(Slurp(f.Path("out/" + name + ".wav")) == alone) << name;
  }
  EXPECT_NE(Slurp(f.Path("out/a.wav")), Slurp(f.Path("out/b.wav")));
}

TEST(PlayEffects, WavToStandardOutputThroughAPipe) {
  Files f;
  const std::string mod = f.Put("four.mod", FourVoices());
  const std::string play = BuiltTool("quavel-play").string();
  for (std::vector<std::string> extra :
       {std::vector<std::string>{"--device", "2"}, {"--device", "6", "--wav-rate", "48000"}}) {
    std::string opts;
    for (const auto& e : extra) opts += " " + e;
    SCOPED_TRACE(opts);
    auto piped = RunTool({"sh", "-c",
                          "'" + play + "' '" + mod + "' --seconds 3" + opts + " --wav - | cat > '" +
                              f.Path("pipe.wav") + "'"});
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_NE(piped.err.find("quavel-play: played 3.000 s"), std::string::npos)
        << "the messages stay on standard error";
    std::vector<std::string> args = {mod, "--seconds", "3", "--wav", f.Path("file.wav")};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string file = Render(f, args, "file.wav");
    const std::string pipe = Slurp(f.Path("pipe.wav"));
    ASSERT_EQ(pipe.size(), file.size());
    EXPECT_TRUE(pipe.substr(44) == file.substr(44)) << "the same samples";
    EXPECT_EQ(pipe.substr(8, 32), file.substr(8, 32)) << "the same format";
    // The sizes of a stream of unknown length, as streaming writers leave them.
    auto u32 = [&pipe](size_t at) {
      return platform::LoadLittle<uint32_t>(reinterpret_cast<const uint8_t*>(pipe.data() + at));
    };
    EXPECT_EQ(u32(4), 0x7FFFF000u + 36);
    EXPECT_EQ(u32(40), 0x7FFFF000u);
    // Sent to a file instead, the stream's sizes are put right: the file's bytes.
    auto redirected = RunTool({"sh", "-c",
                               "'" + play + "' '" + mod + "' --seconds 3" + opts + " --wav - > '" +
                                   f.Path("redirect.wav") + "'"});
    ASSERT_EQ(redirected.exit_code, 0) << redirected.err;
    EXPECT_TRUE(Slurp(f.Path("redirect.wav")) == file);
  }
}

TEST(PlayEffects, RefusedOptions) {
  Files f;
  const std::string a = f.Put("a.mod", FourVoices()), b = f.Put("b.mod", FourVoices({1}));
  // The same name as a.mod's but for its extension: %n gives both the same output.
  const std::string a2 = f.Put("a.nst", FourVoices({2}));
  const std::string play = BuiltTool("quavel-play").string();
  // A usage error exits 2, whether the command-line parser refuses it (the last four) or
  // quavel-play's own checks do, as getopt tools do.
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{a, b, "--wav", f.Path("one.wav")}, "several files need %n"},
      {{a, b, "--wav", "-"}, "standard output holds the output of one file"},
      {{a, b, a2, "--wav", f.Path("%n.wav")}, "would both write"},
      {{a, b, a, "--frames", f.Path("%n.raw")}, "would both write"},
      {{a, "--mute", "5"}, "voices 1 to 4"},
      {{a, "--mute", "1,,2"}, "voices 1 to 4"},
      {{a, "--mute", "1", "--solo", "2"}, "excludes"},
      {{a, "--separation", "101"}, "--separation"},
      {{a, "--gain", "40"}, "--gain"},
      {{a, "--json"}, "--json"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {play};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto run = RunTool(argv);
    EXPECT_EQ(run.exit_code, 2) << c.says << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(f.Path("one.wav")));
    EXPECT_FALSE(std::filesystem::exists(f.Path("a.wav"))) << "nothing is written when refused";
  }
}

TEST(PlayEffects, InfoDescribesEachFile) {
  Files f;
  const std::string a = f.Put("a.mod", FourVoices());
  const std::string six = f.Put("six.mod", ModWriter("6CHN").Orders({0}));
  auto run = RunTool({BuiltTool("quavel-play").string(), a, "--info", "--json"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out.rfind("{\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\"orders\": [0, 1, 2]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"ends\": true"), std::string::npos) << run.out;
  auto both = RunTool({BuiltTool("quavel-play").string(), a, six, "--info"});
  EXPECT_EQ(both.exit_code, 1);
  EXPECT_NE(both.out.find("orders:   3 positions: 0 1 2"), std::string::npos) << both.out;
  EXPECT_NE(both.err.find(six + ": not a layout"), std::string::npos) << both.err;
}

}  // namespace
}  // namespace quavel::testing
