#pragma once
// The two parallel ports' data latches (0x378 and 0x278), each wired to an 8-bit DAC.
#include "platform/types.h"

namespace quavel::platform {

class Machine;

class ParallelPorts {
 public:
  explicit ParallelPorts(Machine& m);
};

}  // namespace quavel::platform
