/*
 * Builds one text line per frame from the frame itself, the video card's registers and the files
 * DOS has opened. Line keeps hashes between calls, so an unchanged picture is not hashed again,
 * and remembers how many opened names it has reported. Use one writer for a whole run and call it
 * in frame order.
 */
#include "host_core/frame_trace.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/crc32.h"
#include "platform/dos.h"

namespace quavel::host {

uint32_t FrameCrc(const uint32_t* pixels, size_t n) {
  // The pixels go through the CRC as R, G, B bytes a block at a time.
  constexpr size_t kBlock = 1024;
  std::array<uint8_t, kBlock * 3> rgb;
  uint32_t crc = 0;
  for (size_t i = 0; i < n; i += kBlock) {
    size_t m = std::min(kBlock, n - i);
    for (size_t k = 0; k < m; ++k) {
      uint32_t p = pixels[i + k];
      rgb[k * 3] = static_cast<uint8_t>(p >> 16);
      rgb[k * 3 + 1] = static_cast<uint8_t>(p >> 8);
      rgb[k * 3 + 2] = static_cast<uint8_t>(p);
    }
    // Passing the previous value back in continues the same CRC, so the block size does not affect
    // the result.
    crc = platform::Crc32(rgb.data(), m * 3, crc);
  }
  return crc;
}

std::string FrameTraceWriter::Line(const platform::Frame& f, platform::Machine& m) {
  const platform::Vga& vga = m.vga();
  // Version 0 identifies no particular picture, so such a frame is hashed afresh even when the
  // stored version is also 0.
  if (f.pixels_version == 0 || f.pixels_version != crc_version_) {
    crc_ = FrameCrc(f.pixels.data(), f.pixels.size());
    crc_version_ = f.pixels_version;
  }
  char pix[9] = "-";
  if (!f.indices.empty()) {
    if (f.indices_version == 0 || f.indices_version != pix_version_) {
      pix_ = platform::Crc32(f.indices.data(), f.indices.size());
      pix_version_ = f.indices_version;
    }
    std::snprintf(pix, sizeof pix, "%08x", pix_);
  }
  const auto& dac = vga.dac_bytes();
  char buf[192];
  std::snprintf(buf, sizeof buf,
                "retrace %llu time %.6f size %dx%d crc %08x mode %02x start %u pan %u dac %08x "
                "pix %s",
                static_cast<unsigned long long>(f.retrace), static_cast<double>(f.time) / 1e12,
                f.width, f.height, crc_, vga.mode(), vga.latched_start(), vga.attribute(0x13),
                platform::Crc32(dac.data(), dac.size()), pix);
  std::string line = buf;
  // DOS keeps the last names only; the first it holds is name number `first` since power-on.
  const auto& opened = m.dos().opened();
  // With 10 names opened and 4 still held, first is 6. If 8 were already reported, names 8 and 9
  // are added, from indexes 2 and 3.
  const uint64_t total = m.dos().opened_count(), first = total - opened.size();
  bool any = false;
  for (uint64_t n = std::max(opened_seen_, first); n < total; ++n) {
    line += any ? "," : " open ";
    line += opened[static_cast<size_t>(n - first)];
    any = true;
  }
  opened_seen_ = total;
  return line;
}

}  // namespace quavel::host
