/*
 * Runs a program on an emulated machine without a display and collects what it left behind.
 * RunHeadless sets up the machine, key script and pacer before handing over to RunProgram, which
 * turns the exceptions that end a run into a plain result.
 */
#include "host_core/headless.h"

#include <cctype>

#include "platform/dos.h"
#include "platform/video.h"
#include "show/quavel.h"

namespace quavel::host {

// Ignores case and accepts short forms, so "SB16" and "16" name the same card; an unknown name
// gives nothing, which differs from "none".
std::optional<platform::CardModel> ParseCard(std::string_view name) {
  std::string l;
  for (char c : name) l.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (l == "none") return platform::CardModel::kNone;
  if (l == "sb" || l == "sb8" || l == "sb2") return platform::CardModel::kSb8;
  if (l == "sbpro" || l == "pro") return platform::CardModel::kSbPro;
  if (l == "sb16" || l == "16") return platform::CardModel::kSb16;
  return std::nullopt;
}

ProgramEnd RunProgram(platform::Machine& m, const platform::EntryRegs& entry,
                      const ProgramEntry& program) {
  ProgramEnd end;
  try {
    if (program)
      program(m, entry);
    else
      show::ProgramMain(m.pc(), entry);
  } catch (const platform::ProgramExit& e) {
    end.exit_code = e.code;
  } catch (const platform::HostQuit&) {
    end.host_quit = true;
  }
  return end;
}

RunResult RunHeadless(const RunOptions& options) {
  RunResult result;
  platform::Machine m(options.machine);
  m.trace().Enable(options.trace);
  const platform::EntryRegs entry = m.dos().LoadProgram();
  QueueKeys(m, options.keys);
  platform::Time limit = options.time_limit;
  // The limit is checked as virtual time moves, before the caller's own pacer runs. The lambda
  // refers to options and m, which both outlast the run.
  m.SetPacer([&m, limit, &options](platform::Time now) {
    if (now > limit) m.RequestQuit();
    if (options.pacer) options.pacer(m, now);
  });
  if (options.on_start) options.on_start(m);
  const ProgramEnd end = RunProgram(m, entry, options.program);
  result.exit_code = end.exit_code;
  result.timed_out = end.host_quit;
  // The hook runs before the results are copied, so whatever it changes on the machine shows up in
  // them.
  if (options.on_end) options.on_end(m);
  result.ended_at = m.Now();
  result.printed = m.dos().printed();
  result.text_screen = m.vga().TextScreen();
  result.trace = m.trace().entries();
  return result;
}

}  // namespace quavel::host
