#pragma once
// Files the tools read whole (a module, a key script): opened without waiting (a FIFO with no
// writer does not block), checked to be a regular file no larger than what such a file can
// be, then read. Outputs are checked against the inputs so that a run never writes over the
// file it reads.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quavel::host {

struct InputFile {
  std::vector<uint8_t> bytes;
  std::string error;  // "PATH: why", empty when read
};

// The file's bytes, or why not: missing or unreadable, a folder, something other than a
// regular file (a FIFO, a device, a socket), or more than max_bytes ("what" names what the
// file should be, for the message: "a module").
InputFile ReadInputFile(const std::filesystem::path& path, uint64_t max_bytes,
                        const std::string& what);

// Whether `output` (which may not exist yet) is the same file as `input`: the same device and
// inode, so that links and other spellings of a path count too.
bool SameFile(const std::filesystem::path& output, const std::filesystem::path& input);

}  // namespace quavel::host
