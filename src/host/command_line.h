#pragma once
// The programs' command lines as Unix tools treat theirs: --help and --version print to the
// standard output and exit 0; an option the program does not take, a missing argument or a
// value out of range prints one message and exits 2 (as getopt tools do), not CLI11's own
// numbers (104 to 109), which scripts would read as a program's failure.
#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "host/play_module.h"

namespace quavel::host {

inline constexpr int kUsageError = 2;

// The check of a --seconds value (WhyNotSeconds): NaN, infinity, negative values and times
// past what the machine's clock holds are refused.
inline CLI::Validator SecondsCheck() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        double v = 0;
        if (!CLI::detail::lexical_cast(s, v)) return "not a number: " + s;
        std::string why = WhyNotSeconds(v);
        return why.empty() ? "" : why + ", not " + s;
      },
      "SECONDS");
}

// Adds --version, parses; nullopt when the program goes on, else the code to exit with.
inline std::optional<int> ParseCommandLine(CLI::App& app, const std::string& program, int argc,
                                           const char* const* argv) {
  app.set_version_flag("--version", program + " " QUAVEL_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : kUsageError;
  }
  return std::nullopt;
}

}  // namespace quavel::host
