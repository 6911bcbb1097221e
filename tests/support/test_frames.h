#pragma once
// Pictures that tests saw, kept for a person to look at: PNG files in the build tree's
// test-frames folder.
#include <string>

#include "platform/video.h"

namespace quavel::testing {

// Writes the frame as test-frames/NAME.png; a file that cannot be written fails the test.
void SaveTestFrame(const platform::Frame& frame, const std::string& name);

}  // namespace quavel::testing
