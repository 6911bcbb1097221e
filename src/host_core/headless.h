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

// A program entered with the registers DOS's loader gave it.
using ProgramEntry = std::function<void(platform::Machine&, const platform::EntryRegs&)>;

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
  ProgramEntry program;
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

// How a program's run ended: DOS 4Ch with its exit code, or the host's stop (a time limit, a
// closed window: Machine::RequestQuit), or neither when the entry returned by itself.
struct ProgramEnd {
  int exit_code = -1;  // -1 unless it terminated through DOS
  bool host_quit = false;
};
// Runs the program (the show's entry unless another is given) on a machine that DOS loaded it
// on, until it ends; the one place where the exceptions of DOS 4Ch and of the host's stop are
// caught.
ProgramEnd RunProgram(platform::Machine& m, const platform::EntryRegs& entry,
                      const ProgramEntry& program = {});

RunResult RunHeadless(const RunOptions& options);

}  // namespace quavel::host
