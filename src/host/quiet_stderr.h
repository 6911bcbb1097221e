#pragma once
// The libraries under the window and the speakers (SDL2, ALSA, the display's client
// libraries) write their own notes straight to the standard error while they start and stop
// ("ALSA lib ...: Unknown PCM default", "XDG_RUNTIME_DIR is invalid"). quavel reports what
// matters in its own words, so around those calls the standard error goes to /dev/null
// unless the user asked to see it (--verbose).
namespace quavel::host {

class QuietStderr {
 public:
  // Quiet while it lives, unless `shown`.
  explicit QuietStderr(bool shown = false);
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace quavel::host
