// A module described for --info: the header's fields in both layouts, the names as UTF-8,
// the length as the song-length measure gives it, and the text and JSON forms.
#include "host/module_info.h"

#include <gtest/gtest.h>

#include "host/module_file.h"

#include <cstring>

#include "support/machine_fixture.h"
#include "support/mod_writer.h"

namespace quavel::testing {
namespace {

// The module's bytes with a title and sample names put into their header fields.
std::vector<uint8_t> Named(std::vector<uint8_t> b, const std::string& title,
                           const std::vector<std::pair<int, std::string>>& names) {
  std::memset(b.data(), 0, 20);
  std::memcpy(b.data(), title.data(), std::min<size_t>(20, title.size()));
  for (const auto& [n, name] : names)
    std::memcpy(b.data() + 20 + 30 * (n - 1), name.data(), std::min<size_t>(22, name.size()));
  return b;
}

ModWriter TwoSamples(bool fifteen) {
  ModWriter w("M.K.", fifteen);
  ModSample lead;
  lead.length_words = 600;
  lead.finetune = 0x0F;  // -1
  lead.volume = 48;
  lead.loop_start = 100;
  lead.loop_length = 200;
  ModSample bass;
  bass.length_words = 300;
  bass.finetune = 0x07;
  bass.volume = 64;
  w.Sample(1, lead).Sample(3, bass);
  // Three positions in the song; the fourth entry lies past its length but still counts
  // for the patterns the file holds.
  w.Orders({0, 2, 1, 4}, 3);
  w.Cell(0, 0, 1, {428, 1});
  return w;
}

const std::vector<std::pair<int, std::string>> kNames = {
    {1, "lead \"saw\""}, {3, std::string("bass\0after the zero", 19)}};

TEST(ModuleInfo, HeaderFieldsOfBothLayouts) {
  for (bool fifteen : {false, true}) {
    SCOPED_TRACE(fifteen ? "15 samples" : "31 samples");
    // A title with a Latin-1 letter and a control byte, padded with zeros.
    auto bytes = Named(TwoSamples(fifteen).Bytes(), "Caf\xE9\x01mix", kNames);
    host::ModuleInfo info = host::ReadModuleHeader(bytes);
    EXPECT_EQ(info.title, "Caf\xC3\xA9 mix");
    EXPECT_EQ(info.tag, fifteen ? "" : "M.K.");
    EXPECT_EQ(info.sample_slots, fifteen ? 15 : 31);
    EXPECT_EQ(info.orders, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(info.patterns, 5);
    ASSERT_EQ(info.samples.size(), fifteen ? 15u : 31u);
    const host::ModuleSampleInfo& lead = info.samples[0];
    EXPECT_EQ(lead.number, 1);
    EXPECT_EQ(lead.name, "lead \"saw\"");
    EXPECT_EQ(lead.length, 1200u);
    // The older layout counts the loop in bytes, the later one in words.
    EXPECT_EQ(lead.loop_start, fifteen ? 100u : 200u);
    EXPECT_EQ(lead.loop_length, fifteen ? 200u : 400u);
    EXPECT_EQ(lead.finetune, -1);
    EXPECT_EQ(lead.volume, 48);
    EXPECT_EQ(info.samples[2].name, "bass") << "the name ends at its first zero";
    EXPECT_EQ(info.samples[2].finetune, 7);
    EXPECT_EQ(info.samples[1].length, 0u);
  }
}

TEST(ModuleInfo, LengthIsTheMeasuredOneAndBothFormsCarryIt) {
  TempDir dir;
  dir.Write("two.mod", Named(TwoSamples(false).Bytes(), "t\"\\x", kNames));
  const auto path = dir.path() / "two.mod";
  host::ModuleInfo info;
  std::string error;
  host::SongLengthOptions opt;
  opt.device = 2;  // DacLpt1 at rate level 7
  ASSERT_TRUE(host::DescribeModule(path, opt, info, error)) << error;
  const host::SongLength measured = host::MeasureSongLength(path, opt);
  ASSERT_TRUE(measured.ends);
  ASSERT_TRUE(info.PlayedSeconds());
  EXPECT_EQ(*info.PlayedSeconds(), measured.seconds);
  // 6 ticks before row 0, then 3 patterns of 64 rows of 6 ticks.
  const double want =
      (6.0 + 3 * 64 * 6) * measured.timing.base_samples_per_tick / measured.timing.mix_rate;
  EXPECT_NEAR(measured.seconds, want, 1e-9);

  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", want);
  const std::string json = host::ModuleInfoJson(info);
  EXPECT_NE(json.find("\"title\": \"t\\\"\\\\x\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"length_seconds\": " + std::string(seconds)), std::string::npos) << json;
  EXPECT_NE(json.find("\"orders\": [0, 2, 1]"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"number\": 1, \"name\": \"lead \\\"saw\\\"\", \"length\": 1200, "
                      "\"loop_start\": 200, \"loop_length\": 400, \"finetune\": -1, "
                      "\"volume\": 48}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"ends\": true"), std::string::npos);
  const std::string text = host::ModuleInfoText(info);
  EXPECT_NE(text.find("orders:   3 positions: 0 2 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("patterns: 5\n"), std::string::npos) << text;
  EXPECT_NE(text.find("(the song ends)"), std::string::npos) << text;
  EXPECT_NE(
      text.find(
          "   1  lead \"saw\"                1200          200          400        -1      48\n"),
      std::string::npos)
      << text;
}

TEST(ModuleInfo, ALoopingSongIsMeasuredToItsFirstJumpBack) {
  TempDir dir;
  ModWriter w = TwoSamples(false);
  w.Cell(1, 9, 2, {0, 0, 0xB, 1});  // position 2 (pattern 1) jumps back to position 1
  dir.Write("loop.mod", Named(w.Bytes(), "loop", kNames));
  const auto path = dir.path() / "loop.mod";
  host::ModuleInfo info;
  std::string error;
  ASSERT_TRUE(host::DescribeModule(path, {}, info, error)) << error;
  EXPECT_FALSE(info.length.ends);
  ASSERT_TRUE(info.PlayedSeconds());
  const auto& t = info.length.timing;
  EXPECT_NEAR(*info.PlayedSeconds(),
              (6.0 + (2 * 64 + 10) * 6) * t.base_samples_per_tick / t.mix_rate, 1e-9);
  EXPECT_NE(host::ModuleInfoJson(info).find("\"loops_to\": 1,"), std::string::npos);
  EXPECT_NE(host::ModuleInfoText(info).find("to the first jump back (to order position 1)"),
            std::string::npos);
}

TEST(ModuleInfo, ARefusedModuleGivesThePlayersReason) {
  TempDir dir;
  dir.Write("six.mod", ModWriter("6CHN").Orders({0}).Bytes());
  const auto path = dir.path() / "six.mod";
  host::ModuleInfo info;
  std::string error;
  EXPECT_FALSE(host::DescribeModule(path, {}, info, error));
  EXPECT_EQ(error, host::ReadModuleFile(path).error);
  EXPECT_NE(error.find("6-voice"), std::string::npos) << error;
}

}  // namespace
}  // namespace quavel::testing
