// quavel: the show. Until the window front end lands this runs the program headless on the
// emulated PC and reports how it ended.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "host/headless.h"
#include "host/paths.h"
#include "platform/dos.h"

int main(int argc, char** argv) {
  CLI::App app{"quavel, a music disk"};
  std::string data_dir = quavel::host::DefaultDataDir();
  app.add_option("--data", data_dir, "Folder holding quavel.001 .. quavel.030");
  CLI11_PARSE(app, argc, argv);
  quavel::host::RunOptions opt;
  opt.machine.data_dir = data_dir;
  opt.machine.exe_dir = quavel::host::ExecutableDir();
  auto result = quavel::host::RunHeadless(opt);
  if (result.exit_code != 0) std::fputs(result.printed.c_str(), stderr);
  std::printf("quavel ran on the emulated PC as %s and ended with exit code %d after %.3f s.\n",
              quavel::platform::Dos::DosPathFor(opt.machine.exe_dir).c_str(), result.exit_code,
              static_cast<double>(result.ended_at) / 1e12);
  return result.exit_code < 0 ? 1 : result.exit_code;
}
