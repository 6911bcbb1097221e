#pragma once
// Sound as a listener hears it: without a break in time. The devices put out nothing while
// playback is stopped (before the first song, between scenes, in the fake exit), yet time
// goes on for whoever is listening. A recording and the live speakers both fill every such
// stretch with silence, so that a second of show is a second of sound in both.
#include <vector>

#include "platform/pcm_stream.h"
#include "platform/types.h"

namespace quavel::host {

class SoundTimeline {
 public:
  // The chunks with silence before each one that starts after where the sound had got to
  // (in that chunk's format, more than one frame of it).
  std::vector<platform::PcmChunk> Fill(std::vector<platform::PcmChunk> chunks);
  // Silence from where the sound has got to up to t, in the format last heard (unsigned
  // 8-bit mono at 48 kHz before any), when at least `min` of it is missing; else nothing.
  std::vector<platform::PcmChunk> SilenceUntil(platform::Time t, platform::Time min);
  // The virtual time up to which sound (or silence) has been handed on.
  platform::Time until() const { return until_; }

 private:
  platform::PcmChunk Silence(const platform::PcmFormat& f, size_t frames) const;
  platform::Time until_ = 0;
  platform::PcmFormat last_{48000, 1, 1, 8};
};

}  // namespace quavel::host
