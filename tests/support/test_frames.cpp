/*
 * Writes a frame as a PNG into a folder it creates when needed, reporting a failed write without
 * stopping the calling test.
 */
#include "support/test_frames.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/png.h"

namespace quavel::testing {

void SaveTestFrame(const platform::Frame& frame, const std::string& name) {
  auto dir = std::filesystem::path(QUAVEL_BINARY_DIR) / "test-frames";
  std::filesystem::create_directories(dir);
  std::string error;
  EXPECT_TRUE(host::WritePng(dir / (name + ".png"), frame, &error)) << error;
}

}  // namespace quavel::testing
