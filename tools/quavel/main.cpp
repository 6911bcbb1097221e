// quavel: the show in a window with sound. Its options belong to the host, like a PC
// emulator's; the program itself takes no arguments.
#include <cstdio>

#include "host/command_line.h"
#include "host/live.h"
#include "host/paths.h"

int main(int argc, char** argv) {
  CLI::App app{"quavel, a music disk: one night, nine stations"};
  // CLI11 writes to a bound variable only when its option is given, so the values set up here are
  // the defaults for a run without arguments.
  quavel::host::LiveOptions opt;
  std::string data_dir = quavel::host::DefaultDataDir();
  std::string keys;
  app.add_option("--data", data_dir, "Folder holding quavel.001 .. quavel.030");
  app.add_option("--scale", opt.window.scale, "Window size: 320 x 240 times this")
      ->check(CLI::Range(1, 8));
  app.add_flag("--fullscreen", opt.window.fullscreen, "Fill the screen");
  app.add_option("--key", keys,
                 "Key presses to play into the show as well, as quavel-record takes them "
                 "(';' between lines)");
  app.add_option("--seconds", opt.seconds, "End the show after this many seconds of it")
      ->check(quavel::host::SecondsCheck());
  // The option is in milliseconds but LiveOptions keeps seconds, so the default is converted here
  // and the result converted back after parsing: --sound-lead 250 ends up as 0.25. The range check
  // applies to the milliseconds.
  double lead_ms = opt.lead_seconds * 1000;
  app.add_option("--sound-lead", lead_ms,
                 "Milliseconds of sound kept queued ahead of the speakers (more if it stutters)")
      ->check(CLI::Range(10.0, 1000.0));
  app.add_flag("--verbose", opt.window.verbose,
               "Let SDL's, the sound system's and the display's own messages through");
  // The bound locals hold the user's values only after this call, so they are copied into opt
  // below it. The test is for the presence of a code, not its value, so a code of 0 also ends the
  // program here.
  if (auto code = quavel::host::ParseCommandLine(app, "quavel", argc, argv)) return *code;
  opt.machine.data_dir = data_dir;
  opt.lead_seconds = lead_ms / 1000;
  opt.machine.exe_dir = quavel::host::ExecutableDir();
  std::string error;
  auto presses = quavel::host::ParseKeyScript(quavel::host::InlineKeyScript(keys), &error);
  // A key script that does not parse ends the run with status 2 before RunInWindow is called.
  if (!presses) {
    std::fprintf(stderr, "quavel: %s\n", error.c_str());
    return 2;
  }
  opt.keys = *presses;
  opt.on_notice = [](const std::string& notice) {
    std::fprintf(stderr, "quavel: %s\n", notice.c_str());
  };

  auto result = quavel::host::RunInWindow(opt);
  if (!result.error.empty()) {
    std::fprintf(stderr,
                 "quavel: cannot open the window: %s; quavel-record plays the show without a "
                 "display, and the web page in a browser\n",
                 result.error.c_str());
    return 1;
  }
  if (opt.window.verbose)
    std::fprintf(stderr,
                 "quavel: %.1f s of show; the machine ran ahead of the sound taken by %.1f ms at "
                 "the end, %.1f ms at most; the sound queue ran dry %llu times\n",
                 result.show_seconds, static_cast<double>(result.latency) / 1e9,
                 static_cast<double>(result.max_latency) / 1e9,
                 static_cast<unsigned long long>(result.dry_queue));
  // Closing the window or reaching the time limit counts as success, so the program's own exit
  // code and printed text are ignored.
  if (result.closed || result.timed_out) return 0;
  if (result.exit_code != 0) std::fputs(result.printed.c_str(), stderr);
  // A negative code becomes 1, while others pass through: -1 gives 1, 3 stays 3.
  return result.exit_code < 0 ? 1 : result.exit_code;
}
