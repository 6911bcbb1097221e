// Modules written by people, from Debian's game data packages, played to their end or loop:
// the length the player gives is compared with openmpt123's, and every voice must stay
// inside the blocks of its module on every tick.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/song_length.h"

namespace quavel::testing {
namespace {

namespace fs = std::filesystem;

const char* const kModuleDirs[] = {"/usr/share/games/freedroid/sound",
                                   "/usr/share/games/circuslinux/data/music"};

bool HaveReferences() {
  for (const char* d : kModuleDirs)
    if (!fs::is_directory(d)) return false;
  return fs::exists("/usr/bin/openmpt123");
}

std::string Capture(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  return out;
}

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

// openmpt123's duration of the song that starts at order position 0 (its first subsong; the
// default would add up every subsong that unreachable positions form).
double OpenMptSeconds(const fs::path& file) {
  std::string info =
      Capture("/usr/bin/openmpt123 --info --subsong 0 " + Quote(file.string()) + " 2>&1");
  auto at = info.find("Duration...: ");
  if (at == std::string::npos) return -1;
  std::string d = info.substr(at + 13, info.find('\n', at) - at - 13);
  double seconds = 0;
  size_t start = 0;
  for (;;) {  // [h:]mm:ss.sss
    size_t colon = d.find(':', start);
    if (colon == std::string::npos) return seconds * 60 + std::stod(d.substr(start));
    seconds = seconds * 60 + std::stod(d.substr(start, colon - start));
    start = colon + 1;
  }
}

bool FourVoiceTag(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char tag[4] = {};
  in.seekg(1080);
  in.read(tag, 4);
  return in && (std::string(tag, 4) == "M.K." || std::string(tag, 4) == "FLT4");
}

// Every voice's read window lies in one sample block of the module: the mixer reads only
// below the voice's end, or from the loop start below the loop end.
bool VoicesInsideTheModule(player::Player& p, std::string* why) {
  const player::Sequencer seq = p.sequencer();
  for (int n = 1; n <= 4; ++n) {
    const player::Voice v = p.voice(n);
    if (v.volume_row > 64 || v.volume > 64) {
      *why = "volume outside the table on voice " + std::to_string(n);
      return false;
    }
    if (v.end == 0 && v.loop_end == 0) continue;
    bool found = false;
    for (int sample = 1; sample <= 31; ++sample) {
      const player::SampleEntry e = p.sample_entry(seq.module, sample);
      if (e.data == v.data && e.data != 0 && v.end <= e.length && v.loop_end <= e.length &&
          (v.loop_end == 0 || v.loop_start < v.loop_end))
        found = true;
    }
    if (!found) {
      *why = "voice " + std::to_string(n) + " reads outside its sample (end " +
             std::to_string(v.end) + ", loop " + std::to_string(v.loop_start) + ".." +
             std::to_string(v.loop_end) + ")";
      return false;
    }
  }
  return true;
}

TEST(Conformance, RealModulesAgainstOpenMpt) {
  // ./run installs them (scripts/packages.txt); a test never installs anything itself.
  if (!HaveReferences())
    GTEST_SKIP() << "freedroid-data, circuslinux-data or openmpt123 is not installed";
  std::vector<fs::path> modules;
  for (const char* d : kModuleDirs)
    for (const auto& e : fs::directory_iterator(d))
      if (e.path().extension() == ".mod" && FourVoiceTag(e.path())) modules.push_back(e.path());
  std::sort(modules.begin(), modules.end());
  ASSERT_GE(modules.size(), 10u);
  const std::string tool = std::string(QUAVEL_BINARY_DIR) + "/tools/quavel-play/quavel-play";

  for (const auto& file : modules) {
    SCOPED_TRACE(file.string());
    std::string why;
    uint64_t bad_ticks = 0;
    host::SongLengthOptions opt;  // device 0, rate level 7, as the tool's default
    opt.on_tick = [&](player::Player& p) {
      if (!VoicesInsideTheModule(p, &why)) ++bad_ticks;
    };
    host::SongLength len = host::MeasureSongLength(file, opt);
    ASSERT_TRUE(len.loaded) << len.error;
    EXPECT_EQ(bad_ticks, 0u) << why;

    // The player reads its first row on the sixth tick after the start: six ticks of silence
    // that openmpt does not have.
    double lead_in = 6.0 * len.timing.base_samples_per_tick / len.timing.mix_rate;
    double ours = (len.ends ? len.seconds
                            : len.samples_to_jump_back / static_cast<double>(len.timing.mix_rate)) -
                  lead_in;
    double theirs = OpenMptSeconds(file);
    ASSERT_GT(theirs, 0);
    std::printf("%-32s %-6s openmpt %9.3f s  quavel %9.3f s (%+.3f%%)\n", file.filename().c_str(),
                len.ends ? "ends" : "loops", theirs, ours + lead_in,
                100 * (ours - theirs) / theirs);
    if (!len.ends) {
      EXPECT_GT(len.samples_to_jump_back, 0u) << "a song that loops jumps back";
    }
    EXPECT_NEAR(ours, theirs, theirs * 0.01);

    // The tool reports the same.
    if (fs::exists(tool)) {
      std::string out = Capture(Quote(tool) + " " + Quote(file.string()) + " --length");
      auto last = out.substr(out.rfind("length:"));
      char want[160];
      if (len.ends)
        std::snprintf(want, sizeof want, "length: %.3f s, %llu samples, %llu ticks\n", len.seconds,
                      static_cast<unsigned long long>(len.samples),
                      static_cast<unsigned long long>(len.ticks));
      else
        std::snprintf(want, sizeof want, "length: loops at order %d\n", len.loop_order);
      EXPECT_EQ(last, want);
    }
  }
}

}  // namespace
}  // namespace quavel::testing
