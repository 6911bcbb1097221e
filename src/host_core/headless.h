#pragma once
// The headless runner: builds a machine, loads the program on it, feeds it a key script and
// runs it in virtual time, as fast as the host allows, until it terminates. What it gives
// back is what a user of the real machine would have seen: the exit code, the text screen,
// what was printed, and (when asked) the trace of every port access.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_core/key_script.h"
#include "platform/machine.h"

namespace quavel::host {

struct RunOptions {
  platform::MachineConfig machine;
  std::vector<KeyPress> keys;
  // A run that has not ended after this much virtual time is stopped (timed_out is set).
  platform::Time time_limit = 3600 * platform::kPicosPerSecond;
  bool trace = false;
  // Called once the machine exists and before the program starts (recorders attach here).
  std::function<void(platform::Machine&)> on_start;
  // Called when the program has ended, while the machine still exists (recorders finish here).
  std::function<void(platform::Machine&)> on_end;
  // Called whenever virtual time has moved: a front end that paces the machine (waits for its
  // listener, takes its keys) does it here.
  std::function<void(platform::Machine&, platform::Time now)> pacer;
  // The program to run, entered with the registers DOS's loader gave it; the show's entry
  // unless a tool or a test gives another.
  std::function<void(platform::Machine&, const platform::EntryRegs&)> program;
};

struct RunResult {
  int exit_code = -1;
  bool timed_out = false;
  platform::Time ended_at = 0;
  std::string printed;                   // everything DOS printed
  std::vector<std::string> text_screen;  // the 25 rows of the colour text screen
  std::vector<platform::TraceEntry> trace;
};

// A sound card named as the command lines and the page take it: sb16, sbpro, sb, none.
std::optional<platform::CardModel> ParseCard(std::string_view name);

RunResult RunHeadless(const RunOptions& options);

}  // namespace quavel::host
