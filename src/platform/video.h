#pragma once
// The VGA: video memory in four planes behind the A000h window, the sequencer, CRT
// controller, attribute controller, DAC and input status registers, the video BIOS
// (interrupt 10h) and the scan-out that turns registers and memory into a frame at every
// vertical retrace.
#include "platform/types.h"

namespace quavel::platform {

class Machine;

class Vga {
 public:
  explicit Vga(Machine& m);
};

}  // namespace quavel::platform
