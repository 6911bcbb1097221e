#pragma once
// The one status line that a long render keeps rewriting in place on a terminal, as video
// encoders show theirs: the virtual time reached, a count, the speed against the wall clock
// and the sizes of the files being written. A stream that is not a terminal (a pipe, a log
// file) gets nothing, so scripts see only the tools' ordinary messages.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace quavel::host {

class ProgressLine {
 public:
  // Shows on `out` only when it is a terminal.
  explicit ProgressLine(FILE* out);
  bool active() const { return active_; }
  // Rewrites the line, at most ten times a second of wall time (`force` for the last time).
  void Show(double virtual_seconds, const std::string& count, const std::vector<std::string>& files,
            bool force = false);
  // Leaves the last line standing and moves on to the next (once, if it was shown).
  void End();

  // The line's text: a carriage return, the fields, and an erase to the end of the line.
  // Files that do not exist (yet) are left out. With a terminal `width` (0: unknown) the
  // fields are cut to one column less, so that the line never wraps onto a second one and
  // the carriage return still reaches its start.
  static std::string Format(double virtual_seconds, double wall_seconds, const std::string& count,
                            const std::vector<std::string>& files, int width = 0);

 private:
  using Clock = std::chrono::steady_clock;
  FILE* out_;
  bool active_;
  bool shown_ = false;
  Clock::time_point start_ = Clock::now(), last_{};
};

}  // namespace quavel::host
