// The whole show headless over one mutated data file at a time: the input's first byte picks
// the file (0 for quavel.001 .. 29 for quavel.030), the rest of it is the file; the other 29
// are the built ones, all served from memory. A key script takes the show through every
// scene, and the run ends at the program's exit or after a fixed count of retraces. The show
// must end with exit code 0, or 1 with one line that names the file that was changed, and
// leave the chain of memory control blocks whole.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host_core/headless.h"
#include "host_core/key_script.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "rig.h"

namespace {
using quavel::fuzz::Require;

// No Escape during the animation: the song menu would take its waiting code at once. The
// show with these keys takes about 177 s: the menu plays every song (F1 .. F9, so that each
// song's file is read and played) and stops the last.
constexpr uint64_t kRetraceLimit = 70 * 200;
constexpr const char* kKeys =
    "1.5s Enter\n4s 5\n80s F1\n81s F2\n82s F3\n83s F4\n84s F5\n85s F6\n86s F7\n87s F8\n88s F9\n"
    "89s Space\n90s Escape\n175s Escape\n";

std::vector<std::vector<uint8_t>>* g_files;
std::vector<quavel::host::KeyPress>* g_keys;

std::string FileName(int n) {
  char name[24];  // room for any int, which is what the format has to allow
  std::snprintf(name, sizeof name, "quavel.%03d", n);
  return name;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("QUAVEL_FUZZ_DATA");
  std::filesystem::path data = dir ? dir : QUAVEL_DATA_DIR;
  g_files = new std::vector<std::vector<uint8_t>>(30);
  for (int n = 1; n <= 30; ++n) {
    (*g_files)[n - 1] = quavel::fuzz::ReadWholeFile((data / FileName(n)).string());
    Require(!(*g_files)[n - 1].empty(),
            (data / FileName(n)).string() + ": the built data files are needed");
  }
  std::string error;
  auto keys = quavel::host::ParseKeyScript(kKeys, &error);
  Require(keys.has_value(), error);
  g_keys = new std::vector<quavel::host::KeyPress>(*keys);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int changed = data[0] % 30 + 1;
  quavel::platform::MachineConfig config;
  config.scan_out = false;
  config.data_dir = "/nonexistent";
  quavel::platform::Machine m(config);
  for (int n = 1; n <= 30; ++n) {
    const auto& f = (*g_files)[n - 1];
    if (n == changed)
      m.dos().ServeFromMemory(FileName(n), data + 1, size - 1);
    else
      m.dos().ServeFromMemory(FileName(n), f.data(), f.size());
  }
  const quavel::platform::EntryRegs entry = m.dos().LoadProgram();
  quavel::host::QueueKeys(m, *g_keys);
  m.AddRetraceListener([&m](uint64_t retrace) {
    if (retrace > kRetraceLimit) m.RequestQuit();
  });
  const quavel::host::ProgramEnd end = quavel::host::RunProgram(m, entry);
  const int code = end.host_quit ? -2 : end.exit_code;
  const std::string& printed = m.dos().printed();
  if (std::getenv("QUAVEL_FUZZ_VERBOSE"))
    std::fprintf(stderr, "%s changed: exit %d after %llu retraces: %s\n", FileName(changed).c_str(),
                 code, static_cast<unsigned long long>(m.retrace_count()), printed.c_str());
  if (code == 1) {
    // One line, naming the changed file (or a want of memory the file's size may cause).
    Require(printed.size() >= 2 && printed.find("\r\n") == printed.size() - 2,
            "the failure message is not one line: " + printed);
    Require(printed.rfind(FileName(changed) + ":", 0) == 0,
            "the failure names another file than " + FileName(changed) + ": " + printed);
  } else {
    Require(code == 0 || code == -2, "exit code " + std::to_string(code));
  }
  auto chain = m.dos().Chain();
  Require(!chain.empty() && chain.back().type == 'Z' &&
              chain.back().seg + 1u + chain.back().size == quavel::platform::Dos::kMemoryTop,
          "the chain of memory control blocks is broken after the show");
  return 0;
}
