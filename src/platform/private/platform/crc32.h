#pragma once
// CRC-32 as zip, PNG and zlib compute it (reflected polynomial EDB88320h, the register
// preset to all ones and inverted at the end), so a hash the front ends print can be checked
// with any zlib. Used for the frame trace: a frame's pixels, its colour indices and the DAC.
#include <cstddef>
#include <cstdint>

namespace quavel::platform {

// The CRC of n bytes continued from crc (0 to start), as zlib's crc32(crc, data, n) gives it.
// Long stretches go through carry-less multiplication where the host has it.
uint32_t Crc32(const void* data, size_t n, uint32_t crc = 0);
// The same by tables alone, the form every build has (and the web build's only one).
uint32_t Crc32Portable(const void* data, size_t n, uint32_t crc = 0);

}  // namespace quavel::platform
