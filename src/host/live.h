#pragma once
// The show in a window: the same machine as the headless runner, paced to the wall clock.
// The program runs a little ahead of real time; each retrace's frame is shown when its
// moment comes round on the wall clock, and keys from the window enter the machine at the
// virtual time at which they arrive.
#include <functional>
#include <string>

#include "host/window.h"
#include "platform/machine.h"

namespace quavel::host {

struct LiveOptions {
  platform::MachineConfig machine;
  WindowOptions window;
  // How far the machine may run ahead of the wall clock (what the audio ring buffer holds).
  double lead_seconds = 0.06;
};

struct LiveResult {
  int exit_code = -1;
  bool closed = false;  // the user closed the window
  std::string printed;  // what DOS printed
  std::string error;    // the window could not be opened
  std::string warning;  // the show ran without sound: why
};

LiveResult RunInWindow(const LiveOptions& options);

}  // namespace quavel::host
