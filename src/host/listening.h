#pragma once
// What a listener may change in what the devices put out before it reaches the speakers or a
// WAV file (never the frames the output step delivered): the stereo devices' separation,
// which put voices hard left and right as the cards did and which headphones make tiring,
// and a gain in decibels. Untouched (separation 100, gain 0) the chunks pass as they are,
// byte for byte; changed, they become 16-bit chunks on the same clock, clipped at full scale.
#include <vector>

#include "platform/pcm_stream.h"

namespace quavel::host {

class ListeningMix {
 public:
  // separation: 0..100 percent of the device's own stereo width (0: both sides the same);
  // gain_db: added to every channel.
  ListeningMix(int separation = 100, double gain_db = 0);
  // False when the chunks pass unchanged.
  bool active() const { return active_; }
  std::vector<platform::PcmChunk> Apply(std::vector<platform::PcmChunk> chunks) const;

 private:
  platform::PcmChunk Mix(const platform::PcmChunk& c) const;
  double side_;  // share of each side's difference from the middle that is kept
  double gain_;  // linear
  bool active_;
};

}  // namespace quavel::host
