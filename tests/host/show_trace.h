#pragma once
// A recorded show's frame trace as the tests read it: each line's key-value pairs, the
// pictures and palettes of the data files as the show decodes them, and zlib's crc32 as the
// reference hash of the trace's fields.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quavel::host::testing {

// One trace line as its key-value pairs (the retrace number under "retrace").
using Line = std::map<std::string, std::string>;
Line Parse(const std::string& text);

std::string Hex(uint32_t v);
uint32_t ZlibCrc(const std::vector<uint8_t>& bytes);

// The picture and the palette of an IFF picture file as the show decodes them: the first
// "BODY" with its ByteRun1 packets expanded to 64000 bytes, the first "CMAP"'s 768 bytes
// shifted down to the DAC's six bits.
struct Picture {
  std::vector<uint8_t> pixels, palette;
};
Picture ReadPicture(const std::string& path);

// The show from the setup screen on, driven by a key script (lines separated by '\n'),
// recorded as quavel-record does, as parsed lines; the exit code in *exit_code.
std::vector<Line> RecordShow(const std::string& keys, int* exit_code);

}  // namespace quavel::host::testing
