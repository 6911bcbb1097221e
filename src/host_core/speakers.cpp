#include "host_core/speakers.h"

#include "platform/parallel_port.h"
#include "platform/sound_card.h"

namespace quavel::host {

std::vector<platform::PcmChunk> Speakers::Take(platform::Machine& m) {
  using platform::ParallelPorts;
  std::vector<platform::PcmChunk> out = m.sound_card().TakeOutput();
  auto& lpt = m.parallel_ports();
  // A latch that nobody writes holds 0 from power-on; one that the program drives holds at
  // least the silence value 0x80 from its first write on.
  wired_[0] = wired_[0] || lpt.latch(ParallelPorts::kLpt1) != 0;
  wired_[1] = wired_[1] || lpt.latch(ParallelPorts::kLpt2) != 0;
  std::vector<platform::PcmChunk> dac;
  if (wired_[0] && wired_[1]) {
    dac = lpt.TakeStereo();
  } else {
    dac = lpt.TakeOutput(wired_[1] ? ParallelPorts::kLpt2 : ParallelPorts::kLpt1);
    lpt.TakeOutput(wired_[1] ? ParallelPorts::kLpt1 : ParallelPorts::kLpt2);
  }
  for (auto& c : dac)
    if (c.frames()) out.push_back(std::move(c));
  return out;
}

}  // namespace quavel::host
