#pragma once
// The sound card (DSP and Pro mixer) and the two 8237 DMA controllers that feed it.
#include "platform/types.h"

namespace quavel::platform {

class Machine;

class Dma8237 {
 public:
  explicit Dma8237(Machine& m);
};

class SoundCard {
 public:
  explicit SoundCard(Machine& m);
};

}  // namespace quavel::platform
