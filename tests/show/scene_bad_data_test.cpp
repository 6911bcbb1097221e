// A missing or malformed data file ends the show through the failure path with a message
// naming the file, whichever scene needs it, and the machine is given back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene_rig.h"

namespace quavel::show {
namespace {

using testing::DataFolder;
using testing::ShowRig;

TEST(BadData, EndsTheShowWithAMessageNamingTheFile) {
  struct Case {
    const char* file;
    bool remove;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const std::vector<uint8_t> junk(3000, 0x5A);
  const Case cases[] = {
      {"quavel.002", true, {}, "quavel.002: file not found"},                      // setup screen
      {"quavel.017", true, {}, "quavel.017: file not found"},                      // intro picture
      {"quavel.014", false, junk, "quavel.014: not a module that can be played"},  // intro music
      {"quavel.025", true, {}, "quavel.025: file not found"},                      // caption font
      {"quavel.001", false, junk, "quavel.001: "},                                 // animation
      {"quavel.004", true, {}, "quavel.004: file not found (in "},  // song 1 in the set-up
      {"quavel.021", false, {'F', 'O', 'R', 'M'}, "quavel.021: "},  // credits picture
      {"quavel.023", false, std::vector<uint8_t>(100, 1),
       "quavel.023: 100 bytes, too short for the scroller's"},  // scroller texture
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    DataFolder data;
    if (c.remove)
      std::filesystem::remove(data.path() / c.file);
    else
      data.Replace(c.file, c.bytes);
    ShowRig rig("1.5s Enter\n4s 5\n8s Escape\n110s Escape\n", 200, data.path());
    platform::FarPtr keyboard = rig.m().Vector(0x09);
    platform::FarPtr timer = rig.m().Vector(0x08);
    int code = rig.RunShow();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(rig.m().dos().printed().rfind(c.message, 0), 0u) << rig.m().dos().printed();
    EXPECT_EQ(rig.m().vga().mode(), 0x03);
    EXPECT_EQ(rig.m().Vector(0x09), keyboard);
    EXPECT_EQ(rig.m().Vector(0x08), timer) << "the timer is given back if music was playing";
  }
}

// The caption font with its height byte at 255 would have drawn its rows far past the 64 KB
// caption layers; it is refused where it is loaded and nothing of it is drawn.
TEST(BadData, ACaptionFontTooTallForItsLayersEndsTheShowNamingIt) {
  DataFolder data;
  std::ifstream in(data.path() / "quavel.025", std::ios::binary);
  std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(font.size(), 776u);
  font[7] = 0xFF;
  data.Replace("quavel.025", font);
  ShowRig rig("1.5s Enter\n4s 5\n", 60, data.path());
  EXPECT_EQ(rig.RunShow(), 1);
  EXPECT_EQ(rig.m().dos().printed().rfind("quavel.025: glyph height 255 does not fit", 0), 0u)
      << rig.m().dos().printed();
  EXPECT_EQ(rig.m().vga().mode(), 0x03);
  // The chain of memory control blocks still runs from the first to the top of memory.
  auto chain = rig.m().dos().Chain();
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain.back().type, 'Z');
  EXPECT_EQ(chain.back().seg + 1u + chain.back().size, platform::Dos::kMemoryTop);
}

}  // namespace
}  // namespace quavel::show
