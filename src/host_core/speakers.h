#pragma once
// What a listener hears from the machine: the sound card's output and the DACs on the
// parallel ports, whichever is playing. A single DAC (one latch written) is heard as one
// channel; both latches as the stereo pair, 0x278 left.
#include <vector>

#include "platform/machine.h"
#include "platform/pcm_stream.h"

namespace quavel::host {

class Speakers {
 public:
  // Everything the devices put out since the last call, in the devices' own formats.
  std::vector<platform::PcmChunk> Take(platform::Machine& m);

 private:
  bool wired_[2] = {false, false};  // which latches have been written (hold a value)
};

}  // namespace quavel::host
