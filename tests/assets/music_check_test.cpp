// The music check on the built set: it passes on the songs as compiled (the writing checks
// included), and each broken rule (a changed title, a finale that loops, a sample below full
// range, missing sync cues, an animation song that no longer loops, a module too large, a
// sample off centre, a looped note left ringing into a silent pattern, a station or the intro
// at the wrong level, a song on one side, half a song a copy of its first half, a note held
// to the finale's end) makes it fail by name; a loop off centre fails just past the bound and
// not short of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "musicgen/song.h"
#include "tool/assets.h"

namespace quavel::music {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Load(const fs::path& f) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(f, text)) << f;
  return {text.begin(), text.end()};
}

void Save(const fs::path& f, const std::vector<uint8_t>& b) {
  std::ofstream(f, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

size_t CellAt(int pattern, int row, int voice) {
  return 1084 + 1024 * static_cast<size_t>(pattern) + 16 * row + 4 * voice;
}

// Calls fn(at, voice) with the offset of every cell of every pattern the module has.
template <class Fn>
void ForEachCell(std::vector<uint8_t>& b, Fn fn) {
  ModInfo info;
  std::string err;
  ASSERT_TRUE(ReadMod(b, info, err));
  for (int p = 0; p < info.pattern_count; ++p)
    for (int r = 0; r < 64; ++r)
      for (int v = 0; v < 4; ++v) fn(CellAt(p, r, v), v);
}

// The song turned down: every sample's default volume (the header byte at 45 + 30 * i) and
// every set-volume command (Cxx) scaled.
void ScaleVolumes(std::vector<uint8_t>& b, double by) {
  for (int i = 0; i < 31; ++i) b[45 + 30 * i] = static_cast<uint8_t>(b[45 + 30 * i] * by);
  ForEachCell(b, [&](size_t at, int) {
    if ((b[at + 2] & 0x0F) == 0xC) b[at + 3] = static_cast<uint8_t>(b[at + 3] * by);
  });
}

// Every cell of a voice emptied in every pattern.
void SilenceVoice(std::vector<uint8_t>& b, int voice) {
  ForEachCell(b, [&](size_t at, int v) {
    if (v != voice) return;
    // Keep the speed, tempo, break and jump commands: the song keeps its form.
    int effect = b[at + 2] & 0x0F;
    bool form = effect == 0xF || effect == 0xB || effect == 0xD;
    b[at] = b[at + 1] = 0;
    b[at + 2] = form ? static_cast<uint8_t>(effect) : 0;
    if (!form) b[at + 3] = 0;
  });
}

// A C-2 of the first looped sample (a held pad) written into the cell at `at`, with its
// effect and parameter.
void StrikeLoopedSample(std::vector<uint8_t>& b, const ModInfo& info, size_t at, uint8_t effect,
                        uint8_t parameter) {
  int pad = 0;
  while (pad < 31 && info.samples[pad].loop_length < 4) ++pad;
  ASSERT_LT(pad, 31);
  const uint16_t period = 428;  // C-2
  b[at] = static_cast<uint8_t>(((pad + 1) & 0xF0) | (period >> 8));
  b[at + 1] = period & 0xFF;
  b[at + 2] = static_cast<uint8_t>(((pad + 1) & 0x0F) << 4 | effect);
  b[at + 3] = parameter;
}

class MusicCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    good_ = fs::temp_directory_path() / ("quavel_music_check_good-" + std::to_string(::getpid()));
    fs::remove_all(good_);
    fs::create_directories(good_);
    // The art files come from the build's data folder; the songs are compiled afresh.
    fs::path data = fs::path(QUAVEL_BINARY_DIR) / "data";
    for (int n = 1; n <= 30; ++n) {
      if (n >= 4 && n <= 15) continue;
      char name[16];
      std::snprintf(name, sizeof name, "quavel.%03d", n);
      std::error_code ec;
      fs::copy_file(data / name, good_ / name, ec);
    }
    built_ = assets::BuildMusic(good_);
  }
  static void TearDownTestSuite() { fs::remove_all(good_); }

  static fs::path good_;
  static bool built_;
};
fs::path MusicCheck::good_;
bool MusicCheck::built_ = false;

TEST_F(MusicCheck, PassesOnTheBuiltSet) {
  ASSERT_TRUE(built_);
  auto rep = CheckModules(good_);
  for (const auto& f : rep.failures) ADD_FAILURE() << f;
  EXPECT_EQ(rep.lines.size(), 15u);  // twelve modules, the levels, the effects and the memory
  // The writing checks read every song text beside its module and give each a line.
  ASSERT_EQ(rep.writing.size(), 12u);
  for (const auto& l : rep.writing)
    EXPECT_NE(l.find(" writing: verbatim "), std::string::npos) << l;
}

TEST_F(MusicCheck, FailsOnEachBrokenRule) {
  ASSERT_TRUE(built_);
  struct Case {
    const char* file;
    std::function<void(std::vector<uint8_t>&)> mutate;
    const char* want;
  };
  const Case cases[] = {
      {"quavel.004", [](auto& b) { b[0] = 'X'; }, "quavel.004: title 'Xeon Arrival'"},
      {"quavel.015",
       [](auto& b) {
         ModInfo info;
         std::string err;
         ASSERT_TRUE(ReadMod(b, info, err));
         size_t at = CellAt(info.order[info.song_length - 1], 63, 0);
         b[at + 2] = static_cast<uint8_t>((b[at + 2] & 0xF0) | 0xB);
         b[at + 3] = 0;
       },
       "quavel.015: the finale must end"},
      {"quavel.005",
       [](auto& b) {
         ModInfo info;
         std::string err;
         ASSERT_TRUE(ReadMod(b, info, err));
         size_t at = 1084 + 1024 * static_cast<size_t>(info.pattern_count);
         for (size_t i = 0; i < info.samples[0].length; ++i) {
           b[at + i] = static_cast<uint8_t>(static_cast<int8_t>(b[at + i]) / 2);
         }
       },
       "quavel.005 sample 1: not normalised"},
      {"quavel.007",
       [](auto& b) {
         ForEachCell(b, [&](size_t at, int) {
           if ((b[at + 2] & 0x0F) == 8 && b[at + 3] == 2) b[at + 2] &= 0xF0, b[at + 3] = 0;
         });
       },
       "quavel.007: sync cues 801 and 802 not both sent"},
      {"quavel.013", [](auto& b) { b[950] = 1; }, "quavel.013: must loop"},
      {"quavel.012",
       [](auto& b) {
         // Patterns up to the last number a module holds (the order list names pattern 63
         // after the song's end): more than 40 KB on top of the song.
         ModInfo info;
         std::string err;
         ASSERT_TRUE(ReadMod(b, info, err));
         b[952 + 127] = 63;
         b.insert(b.begin() + static_cast<long>(CellAt(info.pattern_count, 0, 0)),
                  (64 - info.pattern_count) * 1024, 0);
       },
       "bytes, not under 200 KB"},
      {"quavel.009",
       [](auto& b) {
         ModInfo info;
         std::string err;
         ASSERT_TRUE(ReadMod(b, info, err));
         size_t at = 1084 + 1024 * static_cast<size_t>(info.pattern_count);
         for (size_t i = 0; i < info.samples[0].length; ++i) {
           int v = static_cast<int8_t>(b[at + i]) / 2 + 20;
           b[at + i] = static_cast<uint8_t>(static_cast<int8_t>(v));
         }
       },
       "quavel.009 sample 1: off centre"},
      {"quavel.006",
       [](auto& b) {
         // A held pad (the first looped sample) struck on the first pattern's last row, and
         // the next pattern's first voice emptied.
         ModInfo info;
         std::string err;
         ASSERT_TRUE(ReadMod(b, info, err));
         int first = info.order[0], next = info.order[1];
         ASSERT_NE(first, next);
         StrikeLoopedSample(b, info, CellAt(first, 63, 0), 0, 0);
         for (int r = 0; r < 64; ++r) {
           size_t c = CellAt(next, r, 0);
           if ((b[c + 2] & 0x0F) != 0xF && (b[c + 2] & 0x0F) != 0xD)
             b[c] = b[c + 1] = b[c + 2] = b[c + 3] = 0;
         }
       },
       "rings on through bar 1 of position 1"},
      {"quavel.010", [](auto& b) { ScaleVolumes(b, 0.5); }, "the stations' loudness spreads"},
      {"quavel.014", [](auto& b) { ScaleVolumes(b, 0.4); }, "quavel.014: -"},
      {"quavel.012", [](auto& b) { ScaleVolumes(b, 0.7); }, "quavel.012: its loudest moment"},
      // Still the loudest of the disk, but by less than the margin.
      {"quavel.012", [](auto& b) { ScaleVolumes(b, 0.9); }, "quavel.012: its loudest moment"},
      {"quavel.011",
       [](auto& b) {
         SilenceVoice(b, 1);
         SilenceVoice(b, 2);
       },
       "quavel.011: voices 1 + 4 at"},
      // The writing: the second half of the order list a copy of the first (but for the
      // position of the highest pattern, which keeps the module's pattern count).
      {"quavel.004",
       [](auto& b) {
         int length = b[950];
         auto top = std::max_element(b.begin() + 952, b.begin() + 952 + length) - b.begin();
         for (int i = length / 2; i < length; ++i)
           if (952 + i != top) b[952 + i] = b[952 + i - length / 2];
       },
       "quavel.004 verbatim:"},
      // A looped note struck on the finale's last row.
      {"quavel.015",
       [](auto& b) {
         ModInfo info;
         std::string err;
         ASSERT_TRUE(ReadMod(b, info, err));
         StrikeLoopedSample(b, info, CellAt(info.order[info.song_length - 1], 63, 0), 0xC, 0x40);
       },
       "quavel.015 ending:"},
  };
  for (const auto& c : cases) {
    fs::path dir =
        fs::temp_directory_path() / ("quavel_music_check_bad-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(good_, dir);
    auto bytes = Load(dir / c.file);
    c.mutate(bytes);
    Save(dir / c.file, bytes);
    auto rep = CheckModules(dir);
    bool found = false;
    for (const auto& f : rep.failures) found = found || f.find(c.want) != std::string::npos;
    EXPECT_TRUE(found) << "wanted a failure with '" << c.want << "'";
    fs::remove_all(dir);
  }
}

// The off-centre rule at its bound, on both sides, for a sample whose loop alone is moved: a
// long looped sample's loop becomes a square wave of full scale whose mean is just under or
// just over the bound of 0.02 of full scale, up or down, while the rest of the sample stays
// as it was (so the whole sample's mean is well within it).
TEST_F(MusicCheck, ALoopOffCentreAloneFailsJustPastTheBoundOnEitherSide) {
  ASSERT_TRUE(built_);
  // The first station with a looped sample of 2000 bytes or more.
  std::string file;
  int sample = -1;
  for (int n = 4; n <= 12 && sample < 0; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "quavel.%03d", n);
    auto b = Load(good_ / name);
    ModInfo info;
    std::string err;
    ASSERT_TRUE(ReadMod(b, info, err)) << err;
    for (int i = 0; i < 31 && sample < 0; ++i)
      if (info.samples[i].loop_length >= 2000) file = name, sample = i;
  }
  ASSERT_GE(sample, 0) << "no station has a long looped sample";
  const std::string off_centre = file + " sample " + std::to_string(sample + 1) + ": off centre";
  for (double mean : {0.0195, 0.0205, -0.0195, -0.0205}) {
    SCOPED_TRACE(::testing::Message() << "the loop's mean " << mean);
    fs::path dir =
        fs::temp_directory_path() / ("quavel_music_check_dc-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(good_, dir);
    auto b = Load(dir / file);
    ModInfo info;
    std::string err;
    ASSERT_TRUE(ReadMod(b, info, err)) << err;
    size_t at = 1084 + 1024 * static_cast<size_t>(info.pattern_count);
    for (int i = 0; i < sample; ++i) at += info.samples[i].length;
    const auto& s = info.samples[sample];
    // A square wave of full scale whose high part is longer or shorter than its low part by
    // as much as the mean asks for.
    const size_t len = s.loop_length;
    const auto high = static_cast<size_t>(std::lround(len * (1 + mean * 128 / 127) / 2));
    double sum = 0;
    for (size_t i = 0; i < len; ++i) {
      const int v = i < high ? 127 : -127;
      b[at + s.loop_start + i] = static_cast<uint8_t>(static_cast<int8_t>(v));
      sum += v;
    }
    ASSERT_NEAR(sum / len / 128, mean, 0.0002);
    Save(dir / file, b);
    auto rep = CheckModules(dir);
    bool found = false;
    for (const auto& f : rep.failures) found = found || f.find(off_centre) != std::string::npos;
    EXPECT_EQ(found, std::abs(mean) > 0.02) << "a failure with '" << off_centre << "'";
    fs::remove_all(dir);
  }
}

// The stations' loudness spread at its bound: the softest station turned down until the
// spread is about 1.2 dB and about 1.8 dB (the turn-down's rounding of volumes makes it about);
// the check fails on the spread exactly when the spread it measured is past 1.5 dB.
TEST_F(MusicCheck, StationsSpreadFailsJustPastTheBound) {
  ASSERT_TRUE(built_);
  // "quavel.004 "Neon Arrival": ...; -17.3 dB(A), loudest ..."
  auto loudness = [](const CheckReport& rep) {
    std::map<std::string, double> out;
    for (const auto& l : rep.lines) {
      const size_t at = l.find(" dB(A), loudest");
      if (l.rfind("quavel.0", 0) != 0 || at == std::string::npos) continue;
      out[l.substr(0, 10)] = std::stod(l.substr(l.rfind("; ", at) + 2));
    }
    return out;
  };
  auto spread = [](const CheckReport& rep) {
    for (const auto& l : rep.lines)
      if (l.rfind("stations' loudness ", 0) == 0) {
        const double low = std::stod(l.substr(19));
        return std::stod(l.substr(l.find(" to ") + 4)) - low;
      }
    return -1.0;
  };
  const auto good = CheckModules(good_);
  const auto levels = loudness(good);
  std::string softest;
  double low = 1e9, high = -1e9;
  for (int n = 4; n <= 12; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "quavel.%03d", n);
    ASSERT_EQ(levels.count(name), 1u) << name;
    if (levels.at(name) < low) low = levels.at(name), softest = name;
    high = std::max(high, levels.at(name));
  }
  for (double target : {1.2, 1.8}) {
    if (high - low >= target) continue;  // the set as built is past it already
    SCOPED_TRACE(::testing::Message() << softest << " turned down to a spread of " << target);
    fs::path dir =
        fs::temp_directory_path() / ("quavel_music_check_spread-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(good_, dir);
    auto b = Load(dir / softest);
    ScaleVolumes(b, std::pow(10.0, -(target - (high - low)) / 20));
    Save(dir / softest, b);
    const auto rep = CheckModules(dir);
    const double measured = spread(rep);
    ASSERT_GT(measured, 0) << "no stations' loudness line";
    // Near the bound, on the side that was aimed at.
    EXPECT_NEAR(measured, target, 0.2);
    bool failed = false;
    for (const auto& f : rep.failures)
      failed = failed || f.find("the stations' loudness spreads") != std::string::npos;
    EXPECT_EQ(failed, measured > 1.5) << "measured " << measured << " dB";
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace quavel::music
