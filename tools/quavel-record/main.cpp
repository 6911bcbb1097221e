// quavel-record: runs the show headless in virtual time, driven by a key script, and reports
// what the machine ended with.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/headless.h"
#include "host/paths.h"

int main(int argc, char** argv) {
  CLI::App app{"Runs the quavel show headless, driven by a key script"};
  std::string keys_file, data_dir = quavel::host::DefaultDataDir(), keys_inline;
  double seconds = 3600;
  bool trace = false, screen = false;
  app.add_option("--keys", keys_file, "Key script file (one press a line)");
  app.add_option("--key", keys_inline, "Key script lines, ';' between lines");
  app.add_option("--data", data_dir, "Folder holding quavel.001 .. quavel.030");
  app.add_option("--seconds", seconds, "Stop after this much virtual time");
  app.add_flag("--trace", trace, "Print every port access");
  app.add_flag("--screen", screen, "Print the text screen at the end");
  CLI11_PARSE(app, argc, argv);

  std::string script;
  if (!keys_file.empty()) {
    std::ifstream in(keys_file);
    if (!in) {
      std::fprintf(stderr, "quavel-record: cannot read %s\n", keys_file.c_str());
      return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    script = ss.str();
  }
  for (char c : keys_inline) script.push_back(c == ';' ? '\n' : c);
  std::string error;
  auto keys = quavel::host::ParseKeyScript(script, &error);
  if (!keys) {
    std::fprintf(stderr, "quavel-record: %s\n", error.c_str());
    return 2;
  }
  quavel::host::RunOptions opt;
  opt.machine.data_dir = data_dir;
  opt.machine.exe_dir = quavel::host::ExecutableDir();
  opt.keys = *keys;
  opt.trace = trace;
  opt.time_limit = static_cast<quavel::platform::Time>(seconds * 1e12);
  auto result = quavel::host::RunHeadless(opt);
  if (trace)
    for (const auto& e : result.trace) std::printf("%s\n", e.ToString().c_str());
  if (screen)
    for (const auto& row : result.text_screen) std::printf("%s\n", row.c_str());
  if (result.timed_out) {
    std::fprintf(stderr, "quavel-record: stopped after %.1f s of virtual time\n", seconds);
    return 3;
  }
  if (result.exit_code != 0) std::fputs(result.printed.c_str(), stderr);
  std::fprintf(stderr, "quavel-record: the program ended with exit code %d after %.3f s\n",
               result.exit_code, static_cast<double>(result.ended_at) / 1e12);
  return result.exit_code;
}
