#pragma once
// Frames for the page's canvas: the VGA's 0x00RRGGBB pixels as the RGBA bytes a canvas takes,
// handed over only when the card rebuilt them (most retraces of a still screen do not: the
// frame keeps its pixels' version number).
#include <cstdint>
#include <vector>

#include "platform/video.h"

namespace quavel::web {

class FramePoster {
 public:
  // Posts f unless it is the same picture as the last one posted (or `always`); seconds < 0
  // marks a frame to show at once rather than at its moment.
  void Post(const platform::Frame& f, bool always, double seconds);
  uint64_t posted() const { return posted_; }

 private:
  uint64_t last_version_ = 0;
  std::vector<uint8_t> rgba_;
  uint64_t posted_ = 0;
};

}  // namespace quavel::web
