// quavel-soak: the show headless for hours of virtual time, watching for anything that grows.
//   quavel-soak [--data DIR] [--minutes N]
// The show runs to the song menu, which then cycles through the nine songs (F1 .. F9, one
// every 20 seconds) for about N virtual minutes; Escape, the finale, and the end credits run
// for N minutes more. In each of the two stretches the host's resident memory, the DOS memory
// control blocks that are free and the XMS driver's free kilobytes are taken after the first
// minute (in the menu: after its first round of songs) and again at the end, at the same
// point of the song cycle; the program fails when the free blocks or the XMS free size
// differ, or the resident memory grew by more than a small slack (--resident-slack).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/paths.h"
#include "host_core/headless.h"
#include "host_core/key_script.h"
#include "host_core/speakers.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/xms.h"

namespace {

using quavel::platform::kPicosPerSecond;
using quavel::platform::Time;

struct Sample {
  Sample(std::string w, double t) : what(std::move(w)), at(t) {}
  std::string what;
  double at = 0;  // virtual seconds
  bool taken = false;
  uint64_t resident_kb = 0;                                // the host process
  std::vector<std::pair<uint16_t, uint32_t>> free_blocks;  // segment, paragraphs (merged)
  uint32_t xms_free_kb = 0;
};

uint64_t ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

// The free blocks as DOS would see them after joining neighbours.
std::vector<std::pair<uint16_t, uint32_t>> FreeBlocks(quavel::platform::Machine& m) {
  std::vector<std::pair<uint16_t, uint32_t>> out;
  uint32_t next = 0;
  for (const auto& b : m.dos().Chain()) {
    if (b.owner == 0) {
      if (!out.empty() && next == b.seg)
        out.back().second += 1u + b.size;
      else
        out.emplace_back(b.seg, b.size);
      next = b.seg + 1u + b.size;
    }
  }
  return out;
}

std::string Describe(const Sample& s) {
  uint32_t paras = 0;
  for (const auto& b : s.free_blocks) paras += b.second;
  return s.what + " at " + std::to_string(static_cast<int>(s.at)) + " s: resident " +
         std::to_string(s.resident_kb) + " KB, " + std::to_string(s.free_blocks.size()) +
         " free blocks of " + std::to_string(paras) + " paragraphs, XMS free " +
         std::to_string(s.xms_free_kb) + " KB";
}

// When the soak does what, in virtual seconds. No Escape before the menu's own: the animation
// scene leaves Escape's code waiting, and the menu would take it at once. The animation's 721
// passes bring the menu at about 70 s. Its songs change every 20 s from 100 s, so the cycle of
// nine lasts 180 s; each sample falls 10 s after a change, and the stretch's end a whole number
// of cycles after its first minute, with the same song playing.
struct SoakPlan {
  static constexpr double kFirstPress = 100, kCycle = 180, kFinale = 120;
  explicit SoakPlan(double minutes) {
    const double stretch = minutes * 60;
    // The menu's first sample comes after its first minute and after one round of the nine
    // songs: a song not yet played may need more of the mixer's host buffers once, which is a
    // high-water mark and not growth.
    menu_first = kFirstPress + 2 * kCycle + 70;
    const double cycles = std::max(1.0, std::floor((stretch - 60) / kCycle));
    menu_end = menu_first + cycles * kCycle;
    credits_start = menu_end + 5 + kFinale;
    credits_first = credits_start + 60;
    credits_end = credits_start + stretch;
  }
  double menu_first, menu_end, credits_start, credits_first, credits_end;
};

// The key script: into the menu, a song every 20 s until the menu's stretch ends, then Escape
// to the finale and, after the credits' stretch, Escape out of the show.
std::string SoakKeys(const SoakPlan& plan) {
  std::string keys = "1.5s Enter\n4s 5\n";
  char line[64];
  int song = 0;
  for (double t = SoakPlan::kFirstPress; t < plan.menu_end; t += 20, ++song) {
    std::snprintf(line, sizeof line, "%.1fs F%d\n", t, song % 9 + 1);
    keys += line;
  }
  std::snprintf(line, sizeof line, "%.1fs Escape\n%.1fs Escape\n", plan.menu_end + 5,
                plan.credits_end + 1);
  keys += line;
  return keys;
}

// Runs the show until it ends or `limit` virtual seconds, taking each sample as its time
// comes; the program's exit code (-2 when the host stopped it).
int RunTakingSamples(quavel::platform::Machine& m, const quavel::platform::EntryRegs& entry,
                     std::vector<Sample>& samples, double limit_seconds) {
  size_t next = 0;
  // The sound goes nowhere, but it is taken from the devices each second of virtual time as
  // a front end takes it, so that the streams' own buffers do not count as growth.
  Time drained = 0;
  const Time limit = static_cast<Time>(limit_seconds * kPicosPerSecond);
  quavel::host::Speakers listener;
  auto drain = [&] { listener.Take(m); };
  m.SetPacer([&](Time now) {
    if (now - drained >= kPicosPerSecond) {
      drained = now;
      drain();
    }
    while (next < samples.size() && now >= static_cast<Time>(samples[next].at * kPicosPerSecond)) {
      // Right after a drain, so that the streams' buffers stand the same at every sample.
      drain();
      Sample& s = samples[next++];
      s.taken = true;
      s.resident_kb = ResidentKb();
      s.free_blocks = FreeBlocks(m);
      s.xms_free_kb = m.xms().free_kb();
    }
    if (now > limit) m.RequestQuit();
  });
  const quavel::host::ProgramEnd end = quavel::host::RunProgram(m, entry);
  return end.host_quit ? -2 : end.exit_code;
}

// Prints every sample taken; 1 for a sample the show ended before.
int PrintSamples(const std::vector<Sample>& samples, int code) {
  int status = 0;
  for (const Sample& s : samples) {
    if (!s.taken) {
      std::fprintf(stderr, "quavel-soak: %s: the show ended before it (exit %d)\n", s.what.c_str(),
                   code);
      status = 1;
      continue;
    }
    std::printf("%s\n", Describe(s).c_str());
  }
  std::fflush(stdout);
  return status;
}

// GCC says it builds with AddressSanitizer by __SANITIZE_ADDRESS__, clang by its feature test.
#if defined(__SANITIZE_ADDRESS__)
#define QUAVEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUAVEL_ADDRESS_SANITIZER 1
#endif
#endif

// Each stretch's two samples side by side: 1 when anything grew.
int CompareStretches(const std::vector<Sample>& samples, uint64_t resident_slack_kb) {
  // Under AddressSanitizer freed memory waits in its quarantine, so the resident size grows
  // with every allocation; its leak check at exit stands in for the comparison there.
#if defined(QUAVEL_ADDRESS_SANITIZER)
  const bool compare_resident = false;
  std::printf("quavel-soak: resident memory not compared under AddressSanitizer\n");
#else
  const bool compare_resident = true;
#endif
  int status = 0;
  for (size_t i = 0; status == 0 && i < samples.size(); i += 2) {
    const Sample &a = samples[i], &b = samples[i + 1];
    uint64_t grew = b.resident_kb > a.resident_kb ? b.resident_kb - a.resident_kb : 0;
    if (compare_resident && grew > resident_slack_kb) {
      std::fprintf(stderr, "quavel-soak: resident memory grew by %llu KB from %s to %s\n",
                   static_cast<unsigned long long>(grew), a.what.c_str(), b.what.c_str());
      status = 1;
    }
    if (a.free_blocks != b.free_blocks) {
      std::fprintf(stderr, "quavel-soak: the free conventional memory differs: %s / %s\n",
                   Describe(a).c_str(), Describe(b).c_str());
      status = 1;
    }
    if (a.xms_free_kb != b.xms_free_kb) {
      std::fprintf(stderr, "quavel-soak: the free extended memory differs: %s / %s\n",
                   Describe(a).c_str(), Describe(b).c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs the quavel show for hours of virtual time and checks that nothing grows"};
  std::string data_dir = quavel::host::DefaultDataDir();
  double minutes = 60;
  // Buffers of 128 KB and more (the mixer's, the streams' chunks) are mapped when made and
  // unmapped when freed, so the resident size moves by some tens of kilobytes from one moment
  // to the next without anything growing; a leak of even a few bytes a frame or a song would
  // pass this slack within the hour.
  uint64_t resident_slack_kb = 256;
  app.add_option("--data", data_dir, "Folder holding quavel.001 .. quavel.030");
  app.add_option("--minutes", minutes, "Virtual minutes in the song menu and in the credits");
  app.add_option("--resident-slack", resident_slack_kb,
                 "Kilobytes the host's resident memory may grow by (default 256)");
  if (auto code = quavel::host::ParseCommandLine(app, "quavel-soak", argc, argv)) return *code;

  const SoakPlan plan(minutes);
  std::string error;
  auto presses = quavel::host::ParseKeyScript(SoakKeys(plan), &error);
  if (!presses) {
    std::fprintf(stderr, "quavel-soak: %s\n", error.c_str());
    return 2;
  }
  std::vector<Sample> samples = {{"menu, first minute", plan.menu_first},
                                 {"menu, end", plan.menu_end},
                                 {"credits, first minute", plan.credits_first},
                                 {"credits, end", plan.credits_end}};
  quavel::platform::MachineConfig config;
  config.data_dir = data_dir;
  config.exe_dir = quavel::host::ExecutableDir();
  config.scan_out = false;
  quavel::platform::Machine m(config);
  const quavel::platform::EntryRegs entry = m.dos().LoadProgram();
  quavel::host::QueueKeys(m, *presses);
  const int code = RunTakingSamples(m, entry, samples, plan.credits_end + 120);
  int status = PrintSamples(samples, code);
  if (code != 0) {
    std::fprintf(stderr, "quavel-soak: the show ended with exit code %d: %s\n", code,
                 m.dos().printed().c_str());
    status = 1;
  }
  if (status == 0) status = CompareStretches(samples, resident_slack_kb);
  std::printf("quavel-soak: %s\n", status == 0 ? "nothing grew" : "FAILED");
  return status;
}
