#include "host/speakers.h"

#include "platform/parallel_port.h"
#include "platform/sound_card.h"

namespace quavel::host {

std::vector<platform::PcmChunk> Speakers::Take(platform::Machine& m) {
  std::vector<platform::PcmChunk> out = m.sound_card().TakeOutput();
  for (auto& c : m.parallel_ports().TakeOutput()) {
    // A latch that nobody writes holds 0 from power-on; one that the program drives holds
    // at least the silence value 0x80 from its first write on.
    size_t n = c.frames();
    for (size_t i = 0; i < n && !(wired_[0] && wired_[1]); ++i) {
      wired_[0] = wired_[0] || c.data[2 * i] != 0;
      wired_[1] = wired_[1] || c.data[2 * i + 1] != 0;
    }
    if (wired_[0] != wired_[1]) {
      int ch = wired_[0] ? 0 : 1;
      for (size_t i = 0; i < n; ++i) c.data[i] = c.data[2 * i + ch];
      c.data.resize(n);
      c.format.channels = 1;
    }
    if (n) out.push_back(std::move(c));
  }
  return out;
}

}  // namespace quavel::host
