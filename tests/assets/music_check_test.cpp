// The music check on the built set: it passes on the songs as compiled, and each broken
// rule (a changed title, a finale that loops, a sample below full range, missing sync cues,
// an animation song that no longer loops, a module too large) makes it fail by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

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
  EXPECT_EQ(rep.lines.size(), 14u);  // twelve modules, the effects and the memory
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
         ModInfo info;
         std::string err;
         ASSERT_TRUE(ReadMod(b, info, err));
         for (int p = 0; p < info.pattern_count; ++p) {
           for (int r = 0; r < 64; ++r) {
             for (int v = 0; v < 4; ++v) {
               size_t at = CellAt(p, r, v);
               if ((b[at + 2] & 0x0F) == 8 && b[at + 3] == 2) b[at + 2] &= 0xF0, b[at + 3] = 0;
             }
           }
         }
       },
       "quavel.007: sync cues 801 and 802 not both sent"},
      {"quavel.013", [](auto& b) { b[950] = 1; }, "quavel.013: must loop"},
      {"quavel.012",
       [](auto& b) {
         // Forty more patterns (the order list names pattern 48 after the song's end).
         ModInfo info;
         std::string err;
         ASSERT_TRUE(ReadMod(b, info, err));
         b[952 + 127] = 48;
         b.insert(b.begin() + static_cast<long>(CellAt(info.pattern_count, 0, 0)),
                  (49 - info.pattern_count) * 1024, 0);
       },
       "bytes, not under 200 KB"},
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

}  // namespace
}  // namespace quavel::music
