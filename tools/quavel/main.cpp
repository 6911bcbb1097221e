// quavel: the show in a window with sound. Its options belong to the host, like a PC
// emulator's; the program itself takes no arguments.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "host/live.h"
#include "host/paths.h"

int main(int argc, char** argv) {
  CLI::App app{"quavel, a music disk: one night, nine stations"};
  quavel::host::LiveOptions opt;
  std::string data_dir = quavel::host::DefaultDataDir();
  app.add_option("--data", data_dir, "Folder holding quavel.001 .. quavel.030");
  app.add_option("--scale", opt.window.scale, "Window size: 320 x 240 times this")
      ->check(CLI::Range(1, 8));
  app.add_flag("--fullscreen", opt.window.fullscreen, "Fill the screen");
  CLI11_PARSE(app, argc, argv);
  opt.machine.data_dir = data_dir;
  opt.machine.exe_dir = quavel::host::ExecutableDir();

  auto result = quavel::host::RunInWindow(opt);
  if (!result.error.empty()) {
    std::fprintf(stderr, "quavel: cannot open the window: %s\n", result.error.c_str());
    std::fprintf(stderr, "quavel: quavel-record runs the show without a display\n");
    return 1;
  }
  if (!result.warning.empty()) std::fprintf(stderr, "quavel: %s\n", result.warning.c_str());
  if (result.closed) return 0;
  if (result.exit_code != 0) std::fputs(result.printed.c_str(), stderr);
  return result.exit_code < 0 ? 1 : result.exit_code;
}
