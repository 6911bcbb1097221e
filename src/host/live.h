#pragma once
// The show in a window: the same machine as the headless runner, paced by what the audio
// device has played (host/live_pace.h), or by the wall clock when there is no audio device.
// The program runs a little ahead of what is heard; each retrace's frame is shown when the
// sound made with it comes out, and keys from the window enter the machine at the virtual
// time at which they arrive.
#include <functional>
#include <string>
#include <vector>

#include "host/window.h"
#include "host_core/key_script.h"
#include "platform/machine.h"

namespace quavel::host {

struct LiveOptions {
  platform::MachineConfig machine;
  WindowOptions window;
  // How far the machine may run ahead of the sound the device has taken (what its queue
  // holds): more than one device buffer, with room for the host's hiccups.
  double lead_seconds = 0.06;
  // Key presses played into the machine as well as the window's (demos, tests).
  std::vector<KeyPress> keys;
  // The show ends after this much of it has played, as if the window were closed (0: never).
  double seconds = 0;
  // Told once, as the show starts, of what the user should know (no sound device).
  std::function<void(const std::string&)> on_notice;
};

struct LiveResult {
  int exit_code = -1;
  bool closed = false;      // the user closed the window
  bool timed_out = false;   // the show reached LiveOptions::seconds
  std::string printed;      // what DOS printed
  std::string error;        // the window could not be opened
  std::string warning;      // the show ran without sound: why
  double show_seconds = 0;  // virtual time at the end
  // How far the machine was ahead of the sound the device had taken: at the end, and the
  // most at any moment it ran on.
  platform::Time latency = 0, max_latency = 0;
  // Times the audio device's queue was found empty after the sound had begun.
  uint64_t dry_queue = 0;
};

LiveResult RunInWindow(const LiveOptions& options);

}  // namespace quavel::host
