// A missing or malformed data file ends the show through the failure path with a message
// naming the file, whichever scene needs it, and the machine is given back.
#include <gtest/gtest.h>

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
      {"quavel.002", true, {}, "quavel.002: file not found"},               // setup screen
      {"quavel.017", true, {}, "quavel.017: file not found"},               // intro picture
      {"quavel.014", false, junk, "quavel.014: missing, or not a module"},  // intro music
      {"quavel.025", true, {}, "quavel.025: file not found"},               // caption font
      {"quavel.001", false, junk, "quavel.001: "},                          // animation
      {"quavel.004", true, {}, "quavel.004: missing, or not a module"},     // song 1 in the set-up
      {"quavel.021", false, {'F', 'O', 'R', 'M'}, "quavel.021: "},          // credits picture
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

}  // namespace
}  // namespace quavel::show
