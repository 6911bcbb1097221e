#pragma once
// Frames as PNG files (8-bit RGB), for tests and for people.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/video.h"

namespace quavel::host {

// Writes 0x00RRGGBB pixels, row after row. False (with a reason) when the file cannot be
// written.
bool WritePng(const std::filesystem::path& path, const uint32_t* pixels, int width, int height,
              std::string* error = nullptr);
bool WritePng(const std::filesystem::path& path, const platform::Frame& frame,
              std::string* error = nullptr);

// Reads an 8-bit RGB or RGBA PNG back into 0x00RRGGBB pixels (for tests that compare).
bool ReadPng(const std::filesystem::path& path, std::vector<uint32_t>* pixels, int* width,
             int* height, std::string* error = nullptr);

}  // namespace quavel::host
