// The synthesiser, the MOD writer and reader, and the compiled songs: the module read
// back equals what was written, the program's own player plays it for the length its rows
// promise, recipes fail with their line, and the same text always gives the same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/song_length.h"
#include "musicgen/song.h"

namespace quavel::music {
namespace {

namespace fs = std::filesystem;

Recipe MakeRecipe(int number, const std::string& params) {
  Recipe r;
  r.number = number;
  r.name = "s" + std::to_string(number);
  r.line = 10 + number;
  size_t at = 0;
  while (at < params.size()) {
    size_t sp = params.find(' ', at);
    std::string w = params.substr(at, sp == std::string::npos ? std::string::npos : sp - at);
    size_t eq = w.find('=');
    r.params[w.substr(0, eq)] = w.substr(eq + 1);
    if (sp == std::string::npos) break;
    at = sp + 1;
  }
  return r;
}

TEST(MusicSynth, SamplesAreNormalisedEvenAndLoopCleanly) {
  const std::string recipes[] = {
      "wave=saw root=261.63 len=1.0 loop=0.3 voices=3 detune=10 filter=lp cutoff=1500",
      "wave=sine root=52 len=0.4 pitch_from=5 pitch_time=0.02 decay=0.1 sustain=0",
      "wave=noise len=0.3 noise_hp=2000 decay=0.05 sustain=0",
      "wave=pluck root=130.81 len=0.8 damp=0.5",
      "wave=fm root=130.81 fm_ratio=3.5 fm_index=3 fm_index_end=0.2 len=1.5 loop=0.7",
      "wave=saw root=130.81 chord=0,3,7 voices=2 detune=8 len=7.9 loop=1.0",
  };
  for (const auto& text : recipes) {
    SampleData s;
    std::string err;
    ASSERT_TRUE(Synthesise(MakeRecipe(1, text), {}, s, err)) << text << ": " << err;
    ASSERT_FALSE(s.bytes.empty());
    EXPECT_EQ(s.bytes.size() % 2, 0u) << text;
    EXPECT_LT(s.bytes.size(), 65536u) << text;
    int peak = 0;
    for (int8_t b : s.bytes) peak = std::max(peak, std::abs(static_cast<int>(b)));
    EXPECT_GE(peak, 127) << text;
    if (s.loop_length) {
      EXPECT_EQ(s.loop_start % 2, 0u);
      EXPECT_EQ(s.loop_start + s.loop_length, s.bytes.size()) << text;
      // The jump from the loop end back to its start continues the waveform: the last
      // byte and the first byte of the loop are neighbours in the sound before the loop.
      int last = s.bytes.back(), before_start = s.bytes[s.loop_start - 1];
      EXPECT_LE(std::abs(last - before_start), 24) << text;
    }
  }
}

TEST(MusicSynth, PitchFollowsTheRootAtC2) {
  // A sine with root 512 Hz, rendered at the C-2 rate of 8192 points a second, has 16
  // points per cycle: count the rising zero crossings over the loop.
  SampleData s;
  std::string err;
  ASSERT_TRUE(Synthesise(MakeRecipe(1, "wave=sine root=512 len=1.0 loop=0.5"), {}, s, err));
  int crossings = 0;
  for (size_t i = s.loop_start + 1; i < s.bytes.size() - 600; ++i) {
    if (s.bytes[i - 1] < 0 && s.bytes[i] >= 0) ++crossings;
  }
  double seconds = (s.bytes.size() - 600 - s.loop_start) / 8192.0;
  EXPECT_NEAR(crossings / seconds, 512, 4);
}

TEST(MusicSynth, BadRecipesNameLineAndKey) {
  const std::pair<std::string, std::string> cases[] = {
      {"wave=sine len=abc", "line 11: sample 1 \"s1\": len=abc is not a number"},
      {"wave=sine len=9", "line 11: sample 1 \"s1\": len=9 is not a number in 0.01..7.9"},
      {"wave=sine colour=red", "line 11: sample 1 \"s1\": unknown key 'colour'"},
      {"wave=organ", "line 11: sample 1 \"s1\": wave=organ is not a known wave"},
      {"wave=sine len=0.1 loop=0.1", "line 11: sample 1 \"s1\": loop must start"},
      {"wave=break seq=0,5 step=768", "line 11: sample 1 \"s1\": seq names sample 5"},
      {"wave=sine filter=notch", "line 11: sample 1 \"s1\": filter=notch is not"},
  };
  for (const auto& [text, want] : cases) {
    SampleData s;
    std::string err;
    EXPECT_FALSE(Synthesise(MakeRecipe(1, text), {}, s, err)) << text;
    EXPECT_EQ(err.substr(0, want.size()), want) << err;
  }
}

TEST(MusicSynth, BreakLaysEarlierSamplesOnItsGrid) {
  SampleData kick;
  std::string err;
  ASSERT_TRUE(Synthesise(MakeRecipe(1, "wave=sine root=60 len=0.05"), {}, kick, err));
  std::map<int, SampleData> earlier{{1, kick}};
  SampleData brk;
  ASSERT_TRUE(Synthesise(MakeRecipe(2, "wave=break seq=1,0,1 step=768 len=0.4"), earlier, brk, err))
      << err;
  // Hits at 0 and 1536; silence on the empty step between them.
  EXPECT_NE(brk.bytes[10], 0);
  EXPECT_EQ(brk.bytes[1000], 0);
  EXPECT_EQ(brk.bytes[1536 + 10], brk.bytes[10]);
}

Song TinySong() {
  Song song;
  song.title = "Round Trip";
  song.file = "quavel.099";
  song.order = {0, 1, 0};
  Pattern p0, p1;
  p0.rows[0][0] = {428, 1, 0xF, 0x7D};
  p0.rows[0][1] = {254, 2, 0xC, 0x20};
  p0.rows[17][3] = {0, 2, 0xE, 0x93};
  p1.rows[63][2] = {113, 1, 0x8, 0x02};
  song.patterns[0] = p0;
  song.patterns[1] = p1;
  return song;
}

TEST(MusicModFile, WriterAndReaderRoundTrip) {
  Song song = TinySong();
  std::map<int, SampleData> samples;
  SampleData a;
  a.name = "first";
  a.bytes = std::vector<int8_t>(1000, 5);
  a.bytes[0] = -128;
  a.volume = 40;
  a.finetune = -3;
  SampleData b;
  b.name = "second";
  b.bytes = std::vector<int8_t>(4096, -7);
  b.loop_start = 1024;
  b.loop_length = 3072;
  samples[1] = a;
  samples[2] = b;
  auto bytes = WriteMod(song, samples);
  EXPECT_EQ(bytes.size(), 1084u + 2 * 1024 + 1000 + 4096);
  ModInfo info;
  std::string err;
  ASSERT_TRUE(ReadMod(bytes, info, err)) << err;
  EXPECT_EQ(info.title, "Round Trip");
  EXPECT_EQ(info.tag, "M.K.");
  EXPECT_EQ(info.song_length, 3);
  EXPECT_EQ(info.pattern_count, 2);
  EXPECT_EQ(info.order[1], 1);
  EXPECT_EQ(info.samples[0].name, "first");
  EXPECT_EQ(info.samples[0].length, 1000u);
  EXPECT_EQ(info.samples[0].volume, 40);
  EXPECT_EQ(info.samples[0].finetune, 13);  // -3 as the low nibble
  EXPECT_EQ(info.samples[0].loop_length, 0u);
  EXPECT_EQ(info.samples[1].loop_start, 1024u);
  EXPECT_EQ(info.samples[1].loop_length, 3072u);
  EXPECT_EQ(info.samples[2].length, 0u);
  EXPECT_EQ(info.sample_data[0], a.bytes);
  EXPECT_EQ(info.sample_data[1], b.bytes);
  for (int p = 0; p < 2; ++p) {
    for (int r = 0; r < 64; ++r) {
      for (int v = 0; v < 4; ++v) {
        const Cell& w = song.patterns[p].rows[r][v];
        const Cell& got = info.patterns[p].rows[r][v];
        EXPECT_EQ(got.period, w.period);
        EXPECT_EQ(got.sample, w.sample);
        EXPECT_EQ(got.effect, w.effect);
        EXPECT_EQ(got.param, w.param);
      }
    }
  }
  // A short file is refused.
  bytes.pop_back();
  EXPECT_FALSE(ReadMod(bytes, info, err));
}

TEST(MusicModFile, TheProgramsPlayerPlaysTheWrittenModule) {
  // Three positions of 64 rows at speed 6 and tempo 125 (F7D), ticks of 890 samples at
  // 44500 Hz: the first row is read on the sixth tick and the song ends on the row tick
  // after its last row, so 5 + 3 * 64 * 6 + 1 ticks.
  Song song = TinySong();
  std::map<int, SampleData> samples;
  SampleData a;
  a.bytes = std::vector<int8_t>(512, 100);
  samples[1] = a;
  samples[2] = a;
  auto bytes = WriteMod(song, samples);
  fs::path dir =
      fs::temp_directory_path() / ("quavel_music_roundtrip-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "quavel.099";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  host::SongLengthOptions opt;
  opt.device = 6;
  opt.rate_level = 7;
  auto len = host::MeasureSongLength(file, opt);
  ASSERT_TRUE(len.loaded) << len.error;
  EXPECT_TRUE(len.ends);
  EXPECT_EQ(len.positions, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(len.samples, (5u + 3 * 64 * 6 + 1) * 890);
  fs::remove_all(dir);
}

TEST(MusicCompile, SameTextSameBytes) {
  fs::path src = fs::path(QUAVEL_SOURCE_DIR) / "assets" / "music";
  int compiled = 0;
  for (const auto& e : fs::directory_iterator(src)) {
    if (e.path().extension() != ".song") continue;
    Song s1, s2;
    std::vector<uint8_t> m1, m2;
    std::string err;
    ASSERT_TRUE(CompileSongFile(e.path(), s1, m1, err)) << err;
    ASSERT_TRUE(CompileSongFile(e.path(), s2, m2, err)) << err;
    EXPECT_EQ(m1, m2) << e.path();
    ++compiled;
  }
  EXPECT_EQ(compiled, 12);
}

}  // namespace
}  // namespace quavel::music
