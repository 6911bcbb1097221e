/*
 * Runs the show headless with a recorder attached, then reads the frame trace it wrote back into
 * key-value maps. The other helpers supply expected values to hold against those fields: pictures
 * decoded straight from their files, and checksums as fixed-width hex text.
 */
#include "show_trace.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "host/recorder.h"
#include "host_core/headless.h"
#include "host_core/key_script.h"
#include "support/machine_fixture.h"

namespace quavel::host::testing {

// Words pair up in order; a repeated key keeps its last value and a final key without a value is
// dropped.
Line Parse(const std::string& text) {
  Line l;
  std::istringstream in(text);
  std::string k, v;
  while (in >> k >> v) l[k] = v;
  return l;
}

std::string Hex(uint32_t v) {
  char b[9];
  std::snprintf(b, sizeof b, "%08x", v);
  return b;
}

uint32_t ZlibCrc(const std::vector<uint8_t>& bytes) {
  return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

Picture ReadPicture(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string s = ss.str();
  const std::vector<uint8_t> f(s.begin(), s.end());
  auto find = [&](const char* id) {
    auto it = std::search(f.begin(), f.end(), id, id + 4);
    EXPECT_NE(it, f.end()) << id;
    return static_cast<size_t>(it - f.begin());
  };
  Picture p;
  // The chunk's data follows its 4-byte id and big-endian length, of which the low two bytes are
  // read.
  size_t body = find("BODY"), end = body + 8 + ((f[body + 6] << 8) | f[body + 7]);
  for (size_t at = body + 8; at < end;) {
    // A control byte of 2 copies the next three bytes, 0xFD (-3) repeats the next byte four times,
    // and -128 is skipped alone.
    auto k = static_cast<int8_t>(f[at++]);
    if (k >= 0)
      for (int i = 0; i <= k; ++i) p.pixels.push_back(f[at++]);
    else if (k != -128)
      p.pixels.insert(p.pixels.end(), 1 - k, f[at++]);
  }
  p.pixels.resize(64000);
  size_t cmap = find("CMAP");
  for (size_t i = 0; i < 768; ++i) p.palette.push_back(f[cmap + 8 + i] >> 2);
  return p;
}

std::vector<Line> RecordShow(const std::string& keys, int* exit_code) {
  quavel::testing::TempDir out;
  RecordOptions rec;
  rec.frame_trace = (out.path() / "frames.txt").string();
  Recorder recorder(rec);
  RunOptions opt;
  opt.machine.data_dir = QUAVEL_BINARY_DIR "/data";
  std::string error;
  opt.keys = *ParseKeyScript(keys, &error);
  opt.on_start = [&](platform::Machine& m) { recorder.Attach(m, &error); };
  // Finishing here, inside the run, comes before the trace is opened for reading below.
  opt.on_end = [&](platform::Machine&) { recorder.Finish(&error); };
  *exit_code = RunHeadless(opt).exit_code;
  std::vector<Line> lines;
  std::ifstream in(rec.frame_trace);
  for (std::string l; std::getline(in, l);) lines.push_back(Parse(l));
  return lines;
}

}  // namespace quavel::host::testing
